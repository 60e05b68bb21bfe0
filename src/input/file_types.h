#pragma once
// The file types the loader reads: one table, from which the loader chooses its decoder and the
// import filters, the converter's help, the desktop entry's MIME types and the shell completion's
// patterns are made. File types go by the lower-cased extension.
#include <QString>
#include <QStringList>

#include <span>

namespace pv {

enum class InputKind {
  kUnsupported,
  kStill,        // one picture
  kAvi,          // .avi: the stream chosen from its RIFF headers
  kMovie,        // through libavformat, animated .gif included
  kQtAnimation,  // animated .webp (FFmpeg 5 does not decode animated WebP)
};

// What decodes the type.
enum class Decoder {
  kBmp,
  kJpeg,
  kPng,
  kQtImage,  // Qt's image reader of the type's qtFormat
  kHeif,     // libheif
  kAviRiff,  // the stream chosen from the RIFF headers, then libavformat
  kFfmpeg,   // libavformat's best video stream
};

// What the import lists a type as.
enum class FileFamily {
  kStill,
  kMovie,
  kStillOrAnimation,  // one frame is a still, more an animation (.gif, .webp)
};

struct FileType {
  const char16_t* extension;  // lower case, without the dot
  FileFamily family;
  Decoder decoder;
  const char* qtFormat;  // the Qt image format of kQtImage (also counts a .gif's or .webp's frames)
  const char* mimeType;  // the shared MIME database's name
  const char16_t* name;  // the format's name in the converter's help ("JPEG")
  // The import filter's entry that lists it besides the first: the catalogue's key in section
  // "File" ("1" still pictures, "2" movies: the original table; "4", "5" the others).
  const char16_t* descriptionKey;
};

// Every type, the original table's four first (".jpg", ".png", ".bmp", ".avi").
std::span<const FileType> FileTypes();

// The type of a lower-case extension; null when the loader does not read it.
const FileType* FileTypeOf(const QString& extension);

// The kind of a file by its extension; a .gif or .webp by its number of frames as well.
InputKind InputKindOf(const QString& fileName);

// The name patterns of the types of one entry of the import filter (its description key), in the
// table's order: "*.jpeg;*.jpe;..." A type the import lists both as a still and as a movie is in the
// entries of both.
QString PatternsOfEntry(const QString& descriptionKey);

// The name patterns of the file types beyond the four of the original table, for the import
// filter: "*.jpeg;*.jpe;...".
QString OtherStillPatterns();
QString OtherMoviePatterns();

// Every name pattern the loader reads, each once: the four of the original table first
// ("*.jpg;*.png;*.bmp;*.avi;*.jpeg;...;*.mp4;...").
QString AllInputPatterns();

// One entry of a file dialog's filter: text + "(*.a,*.b)|*.a;*.b" for the patterns "*.a;*.b".
QString FilterEntry(const QString& text, const QString& patterns);

// The import filter's entries after the original three: "|" + stills + "(*.jpeg,...)|*.jpeg;...|"
// + movies + "(*.mp4,...)|*.mp4;...".
QString MoreInputFileTypes(const QString& stillsText, const QString& moviesText);

// The formats' names, each once, for the converter's help: of stills ("BMP, JPEG, ...") and of
// movies and animations ("AVI, MP4, ..., animated GIF").
QString StillFormatNames();
QString MovieFormatNames();

// The MIME types the loader reads, each once, in the table's order.
QStringList InputMimeTypes();

}  // namespace pv
