// The file-type table and the lists made from it or kept in step with it.
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>

#include "input/file_types.h"

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

QString ReadSource(const char* path) {
  // PV_SOURCE_DIR is a string literal from the build, joined to the slash at compile time. A file
  // that does not open fails the test here, and the text returned is then empty, so the checks
  // that search it fail too.
  QFile file(QStringLiteral(PV_SOURCE_DIR "/") + QLatin1String(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

QSet<QString> Extensions() {
  QSet<QString> set;
  for (const FileType& type : FileTypes()) set << QString::fromUtf16(type.extension);
  return set;
}

TEST(FileTypes, EveryExtensionOnceAndKnownToTheLoaderInAnyCase) {
  // The set drops duplicates, so equal sizes mean that no extension is listed twice.
  EXPECT_EQ(Extensions().size(), static_cast<qsizetype>(FileTypes().size()));
  for (const FileType& type : FileTypes()) {
    const QString ext = QString::fromUtf16(type.extension);
    EXPECT_EQ(ext, ext.toLower());
    // Compares addresses: FileTypeOf gives the entry in the table itself, not a copy.
    EXPECT_EQ(FileTypeOf(ext), &type);
    // The path does not exist, so the kind has to come from the name, here in upper case.
    EXPECT_NE(InputKindOf(u"/nowhere/x."_s + ext.toUpper()), InputKind::kUnsupported) << ext.toStdString();
  }
  EXPECT_EQ(FileTypeOf(u"txt"_s), nullptr);
  EXPECT_EQ(InputKindOf(u"x.txt"_s), InputKind::kUnsupported);
  EXPECT_EQ(InputKindOf(u"x.jfif"_s), InputKind::kStill);
  EXPECT_EQ(InputKindOf(u"x.AVI"_s), InputKind::kAvi);
  EXPECT_EQ(InputKindOf(u"x.mkv"_s), InputKind::kMovie);
}

TEST(FileTypes, ImportFilterListsEveryTypeUnderTheFirstEntryAndEachUnderItsOwn) {
  const QStringList all = AllInputPatterns().split(u';');
  EXPECT_EQ(all.mid(0, 4), (QStringList{u"*.jpg"_s, u"*.png"_s, u"*.bmp"_s, u"*.avi"_s}))
      << "the original four first";
  EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
  // mid(2) below strips the "*." from a pattern, so "*.jpg" becomes "jpg" and the four entries
  // together can be compared with the table.
  QSet<QString> listed;
  for (const char16_t* key : {u"1", u"2", u"4", u"5"})
    for (const QString& p : PatternsOfEntry(QString::fromUtf16(key)).split(u';')) listed << p.mid(2);
  EXPECT_EQ(listed, Extensions());
  EXPECT_EQ(PatternsOfEntry(u"1"_s), u"*.jpg;*.png;*.bmp"_s);
  EXPECT_EQ(PatternsOfEntry(u"2"_s), u"*.avi"_s);
  // An animation type is both an other still and an other movie.
  for (const QString& pattern : {u"*.gif"_s, u"*.webp"_s}) {
    EXPECT_TRUE(OtherStillPatterns().split(u';').contains(pattern));
    EXPECT_TRUE(OtherMoviePatterns().split(u';').contains(pattern));
  }
  // The label shows the patterns with commas; the part after the bar keeps the semicolons.
  EXPECT_EQ(FilterEntry(u"Movies "_s, u"*.a;*.b"_s), u"Movies (*.a,*.b)|*.a;*.b"_s);
}

// Each type's MIME name is one the shared MIME database gives its extension, where the installed
// database knows the extension (older ones lack ".jfif" and ".apng").
TEST(FileTypes, MimeTypesAreTheDatabases) {
  const QMimeDatabase db;
  for (const FileType& type : FileTypes()) {
    const QString ext = QString::fromUtf16(type.extension);
    // Aliases count as well, since databases may differ in which of two names is the main one.
    QStringList names;
    for (const QMimeType& mime : db.mimeTypesForFileName(u"x."_s + ext))
      names << mime.name() << mime.aliases();
    if (names.isEmpty()) continue;
    EXPECT_TRUE(names.contains(QLatin1String(type.mimeType)))
        << ext.toStdString() << " is " << type.mimeType << ", the database says "
        << names.join(u' ').toStdString();
  }
}

TEST(FileTypes, DesktopEntryOpensEveryMimeTypeOfTheTable) {
  const QString entry = ReadSource("data/desktop/example.picvane.Picvane.desktop");
  const QRegularExpressionMatch line =
      QRegularExpression(u"^MimeType=(.*)$"_s, QRegularExpression::MultilineOption).match(entry);
  ASSERT_TRUE(line.hasMatch());
  // The list in a desktop entry may end in a semicolon, which would otherwise give an empty last
  // part.
  QStringList types = line.captured(1).split(u';', Qt::SkipEmptyParts);
  const QStringList own{u"application/x-picvane-still"_s, u"application/x-picvane-animation"_s};
  ASSERT_EQ(types.mid(0, 2).join(u';').toStdString(), own.join(u';').toStdString());
  // Order matters here: after the two own types the entry must list the table's types in the order
  // of InputMimeTypes.
  EXPECT_EQ(types.mid(2).join(u';').toStdString(), InputMimeTypes().join(u';').toStdString());
}

TEST(FileTypes, CompletionOffersEveryExtensionInBothCases) {
  const QString script = ReadSource("data/completion/picvane-convert");
  // The inputs' completion: the last _filedir of the script.
  const QRegularExpression filedir(u"_filedir '@\\(([^)]*)\\)'"_s);
  QString inputs;
  // Each match overwrites the one before, so the last _filedir '@(a|b)' remains, with a|b as the
  // captured text.
  for (auto it = filedir.globalMatch(script); it.hasNext();) inputs = it.next().captured(1);
  const QStringList offered = inputs.split(u'|');
  QSet<QString> expected;
  for (const QString& ext : Extensions()) expected << ext << ext.toUpper();
  // Compared as sets, so the order in the script is free; jpg must be there as both jpg and JPG.
  EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()), expected) << inputs.toStdString();
}

TEST(FileTypes, FormatNamesForTheHelp) {
  EXPECT_TRUE(StillFormatNames().startsWith(u"JPEG, PNG, BMP, TIFF"_s)) << StillFormatNames().toStdString();
  EXPECT_FALSE(StillFormatNames().contains(u"MP4"_s));
  EXPECT_TRUE(MovieFormatNames().startsWith(u"AVI, MP4, MOV"_s)) << MovieFormatNames().toStdString();
  EXPECT_TRUE(MovieFormatNames().endsWith(u"animated WebP and animated GIF"_s))
      << MovieFormatNames().toStdString();
  EXPECT_EQ(MovieFormatNames().count(u"MPEG"_s), 1) << "each name once";
}

}  // namespace
}  // namespace pv
