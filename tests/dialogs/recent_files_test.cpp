// The window's recent lists and the desktop's recently-used.xbel, read back with GLib's bookmark
// reader (the one GTK's file dialogs and recent views use).
#include <glib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include "dialogs/recent_files.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The file as GLib reads it; null when GLib refuses it.
struct Bookmarks {
  // Loading parses the file into a fresh GLib object. A refused file frees that object and leaves
  // the pointer null, so a test has to check file before using the readers below, which pass it on
  // to GLib unchecked.
  explicit Bookmarks(const QString& path) : file(g_bookmark_file_new()) {
    if (!g_bookmark_file_load_from_file(file, QFile::encodeName(path).constData(), nullptr)) {
      g_bookmark_file_free(file);
      file = nullptr;
    }
  }
  // The struct owns a raw pointer and defines no copying of its own, so a copied Bookmarks would
  // free the same GLib object twice. Keep one object for each reading of a file.
  ~Bookmarks() {
    if (file) g_bookmark_file_free(file);
  }
  QStringList uris() const {
    QStringList out;
    gsize n = 0;
    gchar** list = g_bookmark_file_get_uris(file, &n);
    for (gsize i = 0; i < n; ++i) out.append(QString::fromUtf8(list[i]));
    // GLib hands over a new null-terminated array of new strings. g_strfreev frees the strings and
    // the array together, once they have been copied into out.
    g_strfreev(list);
    return out;
  }
  // The count of `app` on `uri`; 0 when it is not listed there.
  int count(const QString& uri, const char* app) const {
    guint count = 0;
    const QByteArray u = uri.toUtf8();
    // The lookup fails both for an address that is not listed and for a listed address without
    // this program, so 0 covers either case.
    if (!g_bookmark_file_get_application_info(file, u.constData(), app, nullptr, &count, nullptr, nullptr))
      return 0;
    return static_cast<int>(count);
  }
  // The command line, as GLib expands it for the file.
  QString exec(const QString& uri, const char* app) const {
    // Starts as null because the result of the call is not checked: after a failed lookup fromUtf8
    // makes a null string of it and g_free ignores it.
    gchar* exec = nullptr;
    const QByteArray u = uri.toUtf8();
    g_bookmark_file_get_application_info(file, u.constData(), app, &exec, nullptr, nullptr, nullptr);
    const QString out = QString::fromUtf8(exec);
    g_free(exec);
    return out;
  }
  QString mime(const QString& uri) const {
    const QByteArray u = uri.toUtf8();
    gchar* type = g_bookmark_file_get_mime_type(file, u.constData(), nullptr);
    const QString out = QString::fromUtf8(type);
    g_free(type);
    return out;
  }
  GBookmarkFile* file;
};

QString Uri(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

TEST(RecentFiles, TheWindowsListKeepsTheNewestFirstAndEachFileOnce) {
  struct Case {
    QStringList list;
    QString added;
    QStringList expected;
  };
  // With a limit of 4 the full list is f1 f2 f3 f4. Adding a new file gives new f1 f2 f3; adding
  // f3 again gives f3 f1 f2 f4, which move(2, 0) builds.
  constexpr int kept = 4;
  QStringList full;
  for (int i = 1; i <= kept; ++i) full.append(u"/f%1.qla"_s.arg(i));
  QStringList shifted = full;
  shifted.prepend(u"/new.qla"_s);
  shifted.removeLast();
  QStringList moved = full;
  moved.move(2, 0);
  const Case cases[] = {
      {{}, u"/a.qla"_s, {u"/a.qla"_s}},
      {{u"/a.qla"_s, u"/b.qla"_s}, u"/b.qla"_s, {u"/b.qla"_s, u"/a.qla"_s}},
      {full, u"/new.qla"_s, shifted},  // the oldest goes
      {full, full[2], moved},          // one already listed moves up, nothing goes
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithRecentFile(c.list, c.added, kept), c.expected) << c.added.toStdString();
}

class DesktopRecentList : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
  // A fixed time in UTC and whole seconds, so the visited time read back can be compared exactly.
  const QDateTime now = QDateTime(QDate(2027, 1, 4), QTime(10, 30), QTimeZone::utc());
};

TEST_F(DesktopRecentList, ANewListIsMadeInAFolderThatDidNotExist) {
  const QString xbel = Path(u"share/deeper/recently-used.xbel"_s);
  const QString still = Path(u"a b/still.qll"_s);  // a space in the address
  const QString picture = Path(u"photo.png"_s);
  // Neither the folders above the list nor the two noted files exist. The call has to make the
  // folders, and the type image/png cannot come from a file's content.
  ASSERT_TRUE(NoteDesktopRecentFiles(xbel, {still, picture}, now));
  const Bookmarks read(xbel);
  ASSERT_NE(read.file, nullptr);
  EXPECT_EQ(read.uris(), (QStringList{Uri(still), Uri(picture)}));
  EXPECT_EQ(read.count(Uri(still), "Picvane"), 1);
  EXPECT_EQ(read.exec(Uri(picture), "Picvane"), u"picvane "_s + Uri(picture)) << "as GLib starts it";
  EXPECT_EQ(read.mime(Uri(picture)), u"image/png"_s);
  const QByteArray uri = Uri(still).toUtf8();
  GDateTime* visited = g_bookmark_file_get_visited_date_time(read.file, uri.constData(), nullptr);
  ASSERT_NE(visited, nullptr);
  EXPECT_EQ(g_date_time_to_unix(visited), now.toSecsSinceEpoch());  // owned by the file
}

// Another program's entries stay; a file used again is listed once with Picvane's count raised.
TEST_F(DesktopRecentList, OtherProgramsEntriesAreKept) {
  const QString xbel = Path(u"recently-used.xbel"_s);
  const QString theirs = Path(u"letter.txt"_s);
  const QString shared = Path(u"clip.qla"_s);
  {
    GBookmarkFile* file = g_bookmark_file_new();
    for (const QString& f : {theirs, shared}) {
      const QByteArray u = Uri(f).toUtf8();
      // Adding a program creates the entry for the address if there is none and registers the
      // program with a count of 1.
      g_bookmark_file_add_application(file, u.constData(), "gedit", "gedit %u");
      g_bookmark_file_set_mime_type(file, u.constData(), "text/plain");
    }
    g_bookmark_file_set_title(file, Uri(theirs).toUtf8().constData(), "A letter");
    ASSERT_TRUE(g_bookmark_file_to_file(file, QFile::encodeName(xbel).constData(), nullptr));
    g_bookmark_file_free(file);
  }
  ASSERT_TRUE(NoteDesktopRecentFiles(xbel, {shared}, now));
  // The second call, a minute later, has to find the entry and raise the count from 1 to 2 instead
  // of listing the file again.
  ASSERT_TRUE(NoteDesktopRecentFiles(xbel, {shared}, now.addSecs(60)));
  const Bookmarks read(xbel);
  ASSERT_NE(read.file, nullptr);
  // The shared file stays in second place although it was used last, so entries are updated where
  // they stand.
  EXPECT_EQ(read.uris(), (QStringList{Uri(theirs), Uri(shared)}));
  EXPECT_EQ(read.count(Uri(theirs), "gedit"), 1);
  EXPECT_EQ(read.count(Uri(theirs), "Picvane"), 0);
  EXPECT_EQ(read.count(Uri(shared), "gedit"), 1);
  EXPECT_EQ(read.count(Uri(shared), "Picvane"), 2);
  EXPECT_EQ(read.mime(Uri(shared)), u"text/plain"_s) << "a type another program gave stays";
  gchar* title = g_bookmark_file_get_title(read.file, Uri(theirs).toUtf8().constData(), nullptr);
  EXPECT_STREQ(title, "A letter");
  g_free(title);
}

// A file that is not a bookmark list (damaged, or something else under the name) is not replaced.
TEST_F(DesktopRecentList, AFileThatIsNotABookmarkListIsLeftAlone) {
  const QString xbel = Path(u"recently-used.xbel"_s);
  // The first content breaks off inside an attribute; the second is well-formed XML with a
  // different root element. Both have to be refused.
  for (const QByteArray& content : {QByteArray("<xbel version=\"1.0\"><bookmark href="),
                                    QByteArray("<?xml version=\"1.0\"?><html></html>")}) {
    QFile f(xbel);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    // Closing writes the buffered bytes out before the path is read by the function under test,
    // and lets the same object be opened again for reading.
    f.close();
    EXPECT_FALSE(NoteDesktopRecentFiles(xbel, {Path(u"a.qll"_s)}, now));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), content);
  }
}

}  // namespace
}  // namespace pv::test
