#pragma once
// Writers of picture and movie files for tests and benchmarks, made with the same libraries the
// program reads them with (libpng, libjpeg, Qt's BMP writer, FFmpeg), plus a small writer of
// uncompressed AVI files whose stream order, priorities and timing are chosen by the test.
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pv::test {

// ---- Still pictures --------------------------------------------------------------------------
// All writers return false when the file cannot be written.

// 8-bit RGB PNG, or with withAlpha an RGBA PNG that takes the picture's alpha channel (convert
// the picture to Format_ARGB32 first); colours under fully transparent pixels are written as
// they are, not cleared.
bool WritePng(const QString& path, const QImage& picture, bool withAlpha);
// Palette PNG of the picture's colours (at most 2^bits of them; bits 1, 2, 4 or 8). With
// transparentIndex >= 0, a tRNS chunk makes that palette entry fully transparent.
bool WritePalettePng(const QString& path, const QImage& picture, int bits, int transparentIndex = -1);
// Grey PNG of bits 1, 2, 4, 8 or 16 per sample: each pixel's grey is qGray() of the picture, reduced
// to the top `bits` bits (16: the grey * 257).
bool WriteGreyPng(const QString& path, const QImage& picture, int bits);
// 16-bit RGB PNG; each 8-bit sample v is written as v * 257.
bool Write16BitPng(const QString& path, const QImage& picture);
// Baseline JPEG (libjpeg), quality 1..100, chroma not subsampled (4:4:4).
bool WriteJpeg(const QString& path, const QImage& picture, int quality);
// Grey or CMYK (Adobe-inverted, as Photoshop writes it) JPEG of the same picture.
bool WriteGreyJpeg(const QString& path, const QImage& picture, int quality);
bool WriteCmykJpeg(const QString& path, const QImage& picture, int quality);
// Windows bitmap, 24 bits per pixel (Qt's writer).
bool WriteBmp(const QString& path, const QImage& picture);

// ---- Numbered movie frames -------------------------------------------------------------------

// A colour that stands for frame `index`: 343 well separated colours (7 levels per primary, 42
// apart), repeating after that; recognisable after lossy coding within a tolerance of about 20.
QRgb FrameColour(int index);
// The frame index (0..342) whose colour lies within `tolerance` per primary of `colour`, or -1.
int FrameIndexOfColour(QRgb colour, int tolerance = 20);
// A solid 24-bit picture of FrameColour(index).
QImage NumberedFrame(int index, int width, int height);
// Frame `index` of a movie with detail everywhere (gradients, moving rings, fine stripes), so that
// decoding costs what camera footage costs rather than what flat colour does (for benchmarks).
QImage TexturedFrame(int index, int width, int height);

// ---- AVI files -------------------------------------------------------------------------------

struct AviStream {
  enum class Kind { kVideo, kAudio };
  Kind kind = Kind::kVideo;
  std::uint16_t priority = 0;
  std::uint32_t scale = 1;
  std::uint32_t rate = 15;  // video: frames per second * scale; audio: samples per second
  std::uint32_t start = 0;
  std::optional<std::uint32_t> length;  // the stream header's length; default the real one
  // Video: the frames (all of one size), written as uncompressed 24-bit bottom-up bitmaps.
  std::vector<QImage> frames;
  // Audio: 16-bit mono PCM chunks of this many samples, one chunk beside each video frame.
  int audioChunks = 0;
  int samplesPerChunk = 200;
};

struct AviLayout {
  std::vector<AviStream> streams;  // in file order
  bool writeIndex = true;              // an 'idx1' index after the movie list
};

// An audio stream of `chunks` chunks (8000 samples a second).
AviStream AudioStream(int chunks);

// Writes a RIFF AVI file with the streams in the given order, the chunks interleaved frame by frame.
bool WriteAvi(const QString& path, const AviLayout& layout);

// Writes an AVI of `frames` NumberedFrame pictures of w x h without an index, then cuts the file
// off in the middle of frame keptFrames + 1, so that its header still counts every frame but only
// frames 1 to keptFrames can be decoded.
bool WriteCutOffAvi(const QString& path, int frames, int keptFrames, int w, int h);

// Writes an AVI of `frames` NumberedFrame pictures of w x h without an index, frame `broken`
// (1-based) a chunk of 12 bytes that does not decode, the rest of its room a JUNK chunk.
bool WriteAviWithBrokenFrame(const QString& path, int frames, int broken, int w, int h);

// Writes an AVI through libavformat with a real encoder: codec "mjpeg" or "mpeg4" (key frame every
// `gop` frames; mjpeg is all key frames), `fps` frames per second, frames frameAt(0 ..
// frameCount - 1), all of one even size.
bool WriteEncodedAvi(const QString& path, const char* codec, int frameCount,
                     const std::function<QImage(int)>& frameAt, int fps, int gop);

// An MJPEG AVI of `frames` TexturedFrame pictures (width x height, 25 fps) in a temporary folder kept
// until the program ends, written on the first call for each name (for benchmarks); empty when it
// cannot be written.
const QString& TexturedMovie(const QString& name, int frames, int width, int height);

// Runs the ffmpeg command line quietly with `args` and returns its standard output; *ok is false
// (and ffmpeg's messages go to standard error) when it does not succeed.
QByteArray Ffmpeg(const QStringList& args, bool* ok);

// A movie of kFfmpegMovieWidth x kFfmpegMovieHeight written by ffmpeg with `codecArgs` (the
// encoder's options; the container follows the extension): gradients whose colours move with the
// frame number, so that every frame differs plainly from its neighbours.
inline constexpr int kFfmpegMovieWidth = 64;
inline constexpr int kFfmpegMovieHeight = 48;
bool MakeFfmpegMovie(const QString& path, int frames, const QStringList& codecArgs, int rate = 25);

}  // namespace pv::test
