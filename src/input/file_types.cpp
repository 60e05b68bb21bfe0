/*
 * Answers questions about readable file types from one constant table, so a new row reaches the
 * kind lookup, the filter patterns, the format names and the MIME types together. InputKindOf
 * finds a row by extension and opens the file only when that row can be either a still or an
 * animation. The list functions walk the table from top to bottom and leave the joining to small
 * helpers. Nothing is kept between calls, so they may come in any order.
 */
#include "input/file_types.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

using F = FileFamily;
using D = Decoder;

// Row order is the order of the patterns, names and MIME types built below. Extensions must be
// lower case and unique, as the lookup stops at the first exact match. A kStillOrAnimation row
// needs a qtFormat, because InputKindOf counts its frames with that reader.
constexpr FileType kFileTypes[] = {
    // The original table.
    {u"jpg", F::kStill, D::kJpeg, "jpeg", "image/jpeg", u"JPEG", u"1"},
    {u"png", F::kStill, D::kPng, "png", "image/png", u"PNG", u"1"},
    {u"bmp", F::kStill, D::kBmp, "bmp", "image/bmp", u"BMP", u"1"},
    {u"avi", F::kMovie, D::kAviRiff, nullptr, "video/x-msvideo", u"AVI", u"2"},
    // Other stills.
    {u"jpeg", F::kStill, D::kQtImage, "jpeg", "image/jpeg", u"JPEG", u"4"},
    {u"jpe", F::kStill, D::kQtImage, "jpeg", "image/jpeg", u"JPEG", u"4"},
    {u"jfif", F::kStill, D::kQtImage, "jpeg", "image/jpeg", u"JPEG", u"4"},
    {u"tif", F::kStill, D::kQtImage, "tiff", "image/tiff", u"TIFF", u"4"},
    {u"tiff", F::kStill, D::kQtImage, "tiff", "image/tiff", u"TIFF", u"4"},
    {u"heic", F::kStill, D::kHeif, nullptr, "image/heif", u"HEIF", u"4"},
    {u"heif", F::kStill, D::kHeif, nullptr, "image/heif", u"HEIF", u"4"},
    {u"avif", F::kStill, D::kHeif, nullptr, "image/avif", u"AVIF", u"4"},
    {u"webp", F::kStillOrAnimation, D::kQtImage, "webp", "image/webp", u"WebP", u"4"},
    {u"gif", F::kStillOrAnimation, D::kQtImage, "gif", "image/gif", u"GIF", u"4"},
    // Other movies and animations.
    {u"mp4", F::kMovie, D::kFfmpeg, nullptr, "video/mp4", u"MP4", u"5"},
    {u"m4v", F::kMovie, D::kFfmpeg, nullptr, "video/mp4", u"MP4", u"5"},
    {u"mov", F::kMovie, D::kFfmpeg, nullptr, "video/quicktime", u"MOV", u"5"},
    {u"mkv", F::kMovie, D::kFfmpeg, nullptr, "video/x-matroska", u"MKV", u"5"},
    {u"webm", F::kMovie, D::kFfmpeg, nullptr, "video/webm", u"WebM", u"5"},
    {u"mpg", F::kMovie, D::kFfmpeg, nullptr, "video/mpeg", u"MPEG", u"5"},
    {u"mpeg", F::kMovie, D::kFfmpeg, nullptr, "video/mpeg", u"MPEG", u"5"},
    {u"ts", F::kMovie, D::kFfmpeg, nullptr, "video/mp2t", u"TS", u"5"},
    {u"wmv", F::kMovie, D::kFfmpeg, nullptr, "video/x-ms-wmv", u"WMV", u"5"},
    {u"flv", F::kMovie, D::kFfmpeg, nullptr, "video/x-flv", u"FLV", u"5"},
    {u"3gp", F::kMovie, D::kFfmpeg, nullptr, "video/3gpp", u"3GP", u"5"},
    {u"apng", F::kMovie, D::kFfmpeg, nullptr, "image/apng", u"APNG", u"5"},
    {u"ogv", F::kMovie, D::kFfmpeg, nullptr, "video/ogg", u"Ogg", u"5"},
    // Elementary streams as cameras write them.
    {u"h264", F::kMovie, D::kFfmpeg, nullptr, "video/h264", u"H.264", u"5"},
    {u"264", F::kMovie, D::kFfmpeg, nullptr, "video/h264", u"H.264", u"5"},
    {u"h265", F::kMovie, D::kFfmpeg, nullptr, "video/h265", u"HEVC", u"5"},
    {u"hevc", F::kMovie, D::kFfmpeg, nullptr, "video/h265", u"HEVC", u"5"},
};

// These keys must equal the descriptionKey of the rows they gather; a key that no row carries
// gives an empty pattern list.
constexpr const char16_t* kOtherStills = u"4";
constexpr const char16_t* kOtherMovies = u"5";

QString Text(const char16_t* s) { return QString::fromUtf16(s); }

// A type that may be animated counts as a still too, so GIF and WebP appear in both lists of
// names.
bool IsStillFile(const FileType& type) { return type.family != F::kMovie; }

// The types the entry lists: its own, and for the other movies' entry, after them, the stills that
// may be animations.
QStringList ExtensionsOfEntry(const QString& key) {
  // Two lists keep the animations last whatever their place in the table: key "5" gives mp4 to
  // hevc, then webp and gif.
  QStringList own;
  QStringList animations;
  for (const FileType& type : kFileTypes) {
    if (Text(type.descriptionKey) == key) own << Text(type.extension);
    if (key == Text(kOtherMovies) && type.family == F::kStillOrAnimation) animations << Text(type.extension);
  }
  return own + animations;
}

QString Patterns(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& ext : extensions) patterns << u"*."_s + ext;
  return patterns.join(u';');
}

// Joins as in "AVI, MP4 and animated GIF". Fewer than two names return early, since back() needs a
// non-empty list.
QString NameList(const QStringList& names) {
  if (names.size() < 2) return names.join(QString());
  return names.mid(0, names.size() - 1).join(u", "_s) + u" and "_s + names.back();
}

}  // namespace

std::span<const FileType> FileTypes() { return kFileTypes; }

// The comparison is case-sensitive, so callers lower the case first. The pointer leads into the
// static table and stays valid.
const FileType* FileTypeOf(const QString& extension) {
  for (const FileType& type : kFileTypes)
    if (extension == Text(type.extension)) return &type;
  return nullptr;
}

InputKind InputKindOf(const QString& fileName) {
  // Only the part after the last dot counts: "a.b.MP4" is looked up as "mp4". A name without a dot
  // matches no row.
  const FileType* type = FileTypeOf(QFileInfo(fileName).suffix().toLower());
  if (type == nullptr) return InputKind::kUnsupported;
  switch (type->family) {
    case F::kStill:
      return InputKind::kStill;
    case F::kMovie:
      return type->decoder == D::kAviRiff ? InputKind::kAvi : InputKind::kMovie;
    case F::kStillOrAnimation:
      break;
  }
  // One frame is a still picture; more an animation. The reader reads only the headers here; only
  // regular files are read.
  if (QFileInfo(fileName).isFile()) {
    QImageReader reader(fileName);
    reader.setFormat(type->qtFormat);
    // Holds the reader to the row's format, whatever the content looks like.
    reader.setAutoDetectImageFormat(false);
    // Qt reports 0 or -1 when it cannot count the frames, so such a file falls through to kStill,
    // as does a missing one.
    if (reader.imageCount() > 1)
      return QByteArrayView(type->qtFormat) == "gif" ? InputKind::kMovie : InputKind::kQtAnimation;
  }
  return InputKind::kStill;
}

QString PatternsOfEntry(const QString& descriptionKey) { return Patterns(ExtensionsOfEntry(descriptionKey)); }

QString OtherStillPatterns() { return PatternsOfEntry(Text(kOtherStills)); }
QString OtherMoviePatterns() { return PatternsOfEntry(Text(kOtherMovies)); }

// Walks the table instead of joining the entries, which would list webp and gif twice.
QString AllInputPatterns() {
  QStringList extensions;
  for (const FileType& type : kFileTypes) extensions << Text(type.extension);
  return Patterns(extensions);
}

QString FilterEntry(const QString& text, const QString& patterns) {
  // replace() edits in place, so it works on a copy; the part after the bar keeps its semicolons.
  return text + u'(' + QString(patterns).replace(u';', u',') + u")|"_s + patterns;
}

QString MoreInputFileTypes(const QString& stillsText, const QString& moviesText) {
  return u'|' + FilterEntry(stillsText, OtherStillPatterns()) + u'|' +
         FilterEntry(moviesText, OtherMoviePatterns());
}

QString StillFormatNames() {
  QStringList names;
  // Several extensions share a name: jpg, jpeg, jpe and jfif give one "JPEG".
  for (const FileType& type : kFileTypes)
    if (IsStillFile(type) && !names.contains(Text(type.name))) names << Text(type.name);
  return names.join(u", "_s);
}

QString MovieFormatNames() {
  QStringList names;
  QStringList animated;
  for (const FileType& type : kFileTypes) {
    if (type.family == F::kMovie && !names.contains(Text(type.name))) names << Text(type.name);
    // Has no check for repeats, so it relies on each such name having a single row.
    if (type.family == F::kStillOrAnimation) animated << u"animated "_s + Text(type.name);
  }
  return NameList(names + animated);
}

QStringList InputMimeTypes() {
  QStringList types;
  for (const FileType& type : kFileTypes)
    if (!types.contains(QLatin1String(type.mimeType))) types << QLatin1String(type.mimeType);
  return types;
}

}  // namespace pv
