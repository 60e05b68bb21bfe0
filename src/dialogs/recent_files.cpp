/*
 * Keeps a short list of recent paths in memory and merges used files into the desktop's bookmark
 * file. The merge loads the XML into a DOM, or starts a new one when there is no file, edits it
 * through small find-or-make helpers and writes the whole document back. Because the helpers
 * return an existing element before making one, a repeated file renews its own entry and the rest
 * of the document is carried through. A list that is too large, unreadable or of another format
 * ends the merge before anything is written.
 */
#include "dialogs/recent_files.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include "storage/pending_file.h"

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcRecent, "pv.recent")

using namespace Qt::Literals::StringLiterals;

// A bookmark file beyond this is not read (nor replaced): no desktop keeps one that large.
constexpr qint64 kMaxBookmarkFileBytes = 16 << 20;

constexpr auto kBookmarkNamespace = "http://www.freedesktop.org/standards/desktop-bookmarks"_L1;
constexpr auto kMimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info"_L1;
constexpr auto kApplicationName = "Picvane"_L1;
// As the desktop's own writers quote it: the program and the placeholder of the file's address.
constexpr auto kApplicationExec = "'picvane %u'"_L1;

// The first child element named `name` (with its prefix as written), made when there is none.
QDomElement Child(QDomDocument& doc, QDomElement parent, const QString& name) {
  // The document is parsed without namespace processing, so a prefixed name such as
  // "mime:mime-type" is compared as plain text.
  QDomElement child = parent.firstChildElement(name);
  if (child.isNull()) child = parent.appendChild(doc.createElement(name)).toElement();
  // A QDomElement is a handle on shared data, so what the caller sets on the returned element
  // changes `doc` itself.
  return child;
}

// The first child element `name` whose attribute `attribute` is `value`, made with that attribute
// when there is none.
QDomElement ChildWith(QDomDocument& doc, QDomElement parent, const QString& name, const QString& attribute,
                      const QString& value, bool* made = nullptr) {
  for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name)) {
    if (e.attribute(attribute) == value) {
      if (made) *made = false;
      return e;
    }
  }
  QDomElement e = parent.appendChild(doc.createElement(name)).toElement();
  // The attribute is the search key: set here, it lets the next call with the same value find this
  // element instead of adding a second.
  e.setAttribute(attribute, value);
  if (made) *made = true;
  return e;
}

// The freedesktop.org metadata block of a bookmark, made when there is none.
QDomElement Metadata(QDomDocument& doc, QDomElement bookmark) {
  return ChildWith(doc, Child(doc, bookmark, u"info"_s), u"metadata"_s, u"owner"_s,
                   u"http://freedesktop.org"_s);
}

void Note(QDomDocument& doc, QDomElement root, const QString& file, const QString& stamp) {
  const QString href = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
  bool made = false;
  QDomElement bookmark = ChildWith(doc, root, u"bookmark"_s, u"href"_s, href, &made);
  // Only a new entry gets the time of adding; an old one keeps its first.
  if (made) bookmark.setAttribute(u"added"_s, stamp);
  bookmark.setAttribute(u"modified"_s, stamp);
  bookmark.setAttribute(u"visited"_s, stamp);
  QDomElement metadata = Metadata(doc, bookmark);
  QDomElement mime = Child(doc, metadata, u"mime:mime-type"_s);
  // MatchExtension decides by the name alone, without opening the file. A type already recorded is
  // kept.
  if (!mime.hasAttribute(u"type"_s))
    mime.setAttribute(u"type"_s, QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name());
  QDomElement applications = Child(doc, metadata, u"bookmark:applications"_s);
  QDomElement application =
      ChildWith(doc, applications, u"bookmark:application"_s, u"name"_s, kApplicationName);
  application.setAttribute(u"exec"_s, kApplicationExec);
  application.setAttribute(u"modified"_s, stamp);
  // A missing count reads as an empty string, which toInt() turns into 0, so a first use writes 1
  // and a stored 4 becomes 5.
  application.setAttribute(u"count"_s, QString::number(application.attribute(u"count"_s).toInt() + 1));
}

}  // namespace

QStringList WithRecentFile(QStringList list, const QString& path, int kept) {
  // Removing before prepending keeps the path single. With {a, b, c}, path c and `kept` 2, the
  // list goes through {c, a, b} to {c, a}.
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > kept) list.removeLast();
  return list;
}

QString DesktopRecentListPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/recently-used.xbel"_s;
}

bool NoteDesktopRecentFiles(const QString& xbelPath, const QStringList& files, const QDateTime& now) {
  // Nothing to note counts as success, and no bookmark file is made for it.
  if (files.isEmpty()) return true;
  QDomDocument doc;
  QFile existing(xbelPath);
  if (existing.exists()) {
    // The size is tested before opening, so an oversized file never reaches memory.
    if (existing.size() > kMaxBookmarkFileBytes || !existing.open(QIODevice::ReadOnly)) {
      qCWarning(lcRecent) << "the desktop's recent list is not read:" << xbelPath;
      return false;
    }
    const QByteArray bytes = existing.readAll();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const bool parsed = static_cast<bool>(doc.setContent(bytes, QDomDocument::ParseOption::Default));
#else
    const bool parsed = doc.setContent(bytes);
#endif
    if (!parsed || doc.documentElement().tagName() != u"xbel"_s) {
      qCWarning(lcRecent) << "the desktop's recent list is not a bookmark file; left as it is:" << xbelPath;
      return false;
    }
  } else {
    doc.appendChild(doc.createProcessingInstruction(u"xml"_s, u"version=\"1.0\" encoding=\"UTF-8\""_s));
    QDomElement root = doc.appendChild(doc.createElement(u"xbel"_s)).toElement();
    root.setAttribute(u"version"_s, u"1.0"_s);
  }
  QDomElement root = doc.documentElement();
  // The prefixes the entries are written with.
  if (!root.hasAttribute(u"xmlns:bookmark"_s)) root.setAttribute(u"xmlns:bookmark"_s, kBookmarkNamespace);
  if (!root.hasAttribute(u"xmlns:mime"_s)) root.setAttribute(u"xmlns:mime"_s, kMimeNamespace);

  // One UTC stamp is taken for the whole call, so files noted together carry equal times.
  const QString stamp = now.toUTC().toString(Qt::ISODateWithMs);
  for (const QString& file : files) Note(doc, root, file, stamp);

  QDir().mkpath(QFileInfo(xbelPath).absolutePath());
  PendingFile out(xbelPath);
  // The steps short-circuit: commit() runs only after the whole document was written.
  if (!out.open() || !out.write(doc.toByteArray(2)) || !out.commit()) {
    qCWarning(lcRecent) << "the desktop's recent list could not be written:" << xbelPath << out.errorText();
    return false;
  }
  return true;
}

}  // namespace pv
