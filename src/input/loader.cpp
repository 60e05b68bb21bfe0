#include "input/loader.h"

#include "imaging/error_numbers.h"
#include "imaging/picture_memory.h"

#include "input/avi_riff.h"
#include "input/bmp_decoder.h"
#include "input/file_caches.h"
#include "input/frame_store.h"
#include "input/heif_decoder.h"
#include "input/jpeg_decoder.h"
#include "input/memory_tuning.h"
#include "input/movie_decoder.h"
#include "input/png_decoder.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcLoader, "pv.input.loader")

// Still picture files larger than this are not read.
constexpr qint64 kMaxStillFileBytes = 1024LL * 1024 * 1024;

// The threads of the decoders of the store's movie windows: libavcodec's choice.
constexpr int kStoreDecoderThreads = 0;

// Only regular files are opened: a FIFO or a device would block or never end.
bool FileExists(const QString& fileName) { return QFileInfo(fileName).isFile(); }

bool HasDecoder(const QString& extension, Decoder decoder) {
  const FileType* type = FileTypeOf(extension);
  return type != nullptr && type->decoder == decoder;
}

QByteArray QtFormatOf(const QString& extension) {
  const FileType* type = FileTypeOf(extension);
  return type != nullptr && type->qtFormat != nullptr ? QByteArray(type->qtFormat) : QByteArray();
}

// A reader that trusts only the format of the extension (a PNG named .jpeg is refused), and that
// allocates what a picture of kMaxPictureDots at 4 bytes a dot takes.
void SetUpReader(QImageReader& reader, const QByteArray& format) {
  reader.setAllocationLimit(static_cast<int>(kMaxPictureDots * 4 / (1024 * 1024)));
  reader.setFormat(format);
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
}

QString LowerExtension(const QString& fileName) { return QFileInfo(fileName).suffix().toLower(); }

// Removes leading and trailing characters up to and including the space (spaces and controls).
QString TrimSpacesAndControls(const QString& s) {
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && s.at(begin).unicode() <= 0x20) ++begin;
  while (end > begin && s.at(end - 1).unicode() <= 0x20) --end;
  return s.mid(begin, end - begin);
}

QByteArray ReadStillFile(const QString& fileName, bool* ok) {
  QFile file(fileName);
  *ok = file.open(QIODevice::ReadOnly) && file.size() <= kMaxStillFileBytes;
  if (!*ok) return {};
  return file.readAll();
}

QImage DecodeStill(const QString& extension, const QByteArray& data) {
  const FileType* type = FileTypeOf(extension);
  if (type == nullptr) return {};
  switch (type->decoder) {
    case Decoder::kBmp:
      return DecodeBmp(data);
    case Decoder::kJpeg:
      return DecodeJpeg(data);
    case Decoder::kPng:
      return HasPngSignature(data) ? DecodePng(data) : QImage();
    case Decoder::kQtImage:
      break;
    case Decoder::kHeif:
      return DecodeHeif(data);
    case Decoder::kAviRiff:
    case Decoder::kFfmpeg:
      return {};
  }
  const QByteArray format = type->qtFormat;
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  SetUpReader(reader, format);
  const QSize size = reader.size();
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPictureDots) return {};
  return reader.read();
}

// A still's bytes decoded as the store holds them: 3 bytes a dot, as movie frames are.
QImage StillPicture(const QString& extension, const QByteArray& data) {
  return ConvertPicture(DecodeStill(extension, data), QImage::Format_RGB888);
}

// Frames of a file through Qt's image reader: an animated WebP.
int DecodeQtAnimation(const QString& fileName, int first, int count, std::vector<QImage>& out, int* delay) {
  QImageReader reader(fileName);
  SetUpReader(reader, QtFormatOf(LowerExtension(fileName)));
  for (int i = 0; i < first; ++i)
    if (!reader.jumpToNextImage() && reader.read().isNull()) return 0;
  int n = 0;
  while (n < count) {
    if (n == 0) *delay = reader.nextImageDelay();
    QImage frame = reader.read();
    if (frame.isNull()) break;
    if (static_cast<qint64>(frame.width()) * frame.height() > kMaxPictureDots) return 0;
    frame = ConvertPicture(frame, QImage::Format_RGB888);
    if (frame.isNull()) return 0;
    out.push_back(std::move(frame));
    ++n;
  }
  return n;
}

struct ChosenStream {
  int index = -1;
  AviStreamHeader header;
};

std::optional<ChosenStream> ChooseStream(const QString& fileName) {
  const auto headers = ReadAviHeadersFromFile(fileName);
  if (!headers) return std::nullopt;
  const int index = ChooseVideoStream(*headers);
  if (index < 0) return std::nullopt;
  return ChosenStream{index, headers->streams[static_cast<std::size_t>(index)]};
}

int ClampToInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
}

// Length of a stream: the frames found in it (its packets read through at open). A header that
// claims more frames than the file holds is not believed.
std::int64_t StreamLength(const MovieDecoder& decoder) { return decoder.frameCount(); }

// The frames go into the list in decoding order. They are collected first and handed over in one
// move on every way out (also part-way and on an exception), which spares the copy per frame that
// appending one by one makes; the list was emptied before, so the result is the same.
struct Commit {
  TLEAD& control;
  std::vector<QImage> frames;
  ~Commit() { control.setBitmapList(std::move(frames)); }
};

}  // namespace

std::unique_ptr<MovieDecoder> OpenMovie(const QString& fileName, int threads, MovieDecoder::Failure* failure) {
  if (failure) *failure = MovieDecoder::Failure::kUnreadable;
  const QFileInfo info(fileName);
  if (!info.isFile()) return nullptr;
  if (auto decoder = TakeKeptDecoder(info, threads)) {
    if (failure) *failure = MovieDecoder::Failure::kNone;
    return decoder;
  }
  auto decoder = std::make_unique<MovieDecoder>();
  bool opened = false;
  const InputKind kind = InputKindOf(fileName);
  if (kind == InputKind::kMovie) {
    opened = decoder->openBest(fileName, threads);
  } else if (kind == InputKind::kAvi) {
    if (const auto chosen = ChooseStream(fileName)) {
      opened = decoder->open(fileName, chosen->index, chosen->header.scale, chosen->header.rate, chosen->header.start,
                             threads);
    }
  }
  if (failure) *failure = decoder->failure();
  return opened ? std::move(decoder) : nullptr;
}

void KeepMovie(const QString& fileName, int threads, std::unique_ptr<MovieDecoder> decoder) {
  if (decoder) KeepDecoder(QFileInfo(fileName), threads, std::move(decoder));
}

namespace {

// Bytes of the frames first .. first + count - 1 that the stream has, at 3 bytes a dot.
qint64 WindowBytes(const MovieDecoder& decoder, int first, int count) {
  const QSize size = decoder.frameSize();
  const std::int64_t frames = std::clamp<std::int64_t>(decoder.frameCount() - first, 0, count);
  return frames * size.width() * size.height() * 3;
}

// Whether the run fits the memory budget; checked before anything is decoded.
bool FitsMemory(const MovieDecoder& decoder, int first, int count) {
  if (WindowBytes(decoder, first, count) <= MovieWindowBudget()) return true;
  qCWarning(lcLoader) << "a window of" << count << "frames of" << decoder.frameSize() << "is too large for memory";
  return false;
}

int LoadMovieFramesImpl(TLEAD& control, const QString& fileName, int firstFrame, int frameCount,
                        int threads) {
  const int first = std::max(0, firstFrame - 1);
  if (!FileExists(fileName)) return 0;
  control.clearBitmapList();
  if (frameCount < 1) return 0;
  const InputKind kind = InputKindOf(fileName);
  Commit commit{control, {}};
  commit.frames.reserve(static_cast<std::size_t>(std::min(frameCount, 100)));
  const auto append = [&commit](QImage&& frame) { commit.frames.push_back(std::move(frame)); };

  if (kind == InputKind::kQtAnimation) {
    int delay = 0;
    const int n = DecodeQtAnimation(fileName, first, frameCount, commit.frames, &delay);
    if (n > 0 && delay > 0) control.setBitmapDelay(delay);
    return n;
  }
  // The decoder stays open on the file from one window to the next: it decodes on or seeks itself.
  MovieDecoder::Failure failure = MovieDecoder::Failure::kNone;
  std::unique_ptr<MovieDecoder> decoder = OpenMovie(fileName, threads, &failure);
  if (!decoder) return 0;
  if (kind == InputKind::kMovie) {
    if (!FitsMemory(*decoder, first, frameCount)) return 0;
    // The end of the stream ends the run; a frame that does not decode fails it.
    const int n = decoder->decode(first, frameCount, append);
    if (decoder->decodeFailed() || n == 0) {
      qCDebug(lcLoader) << fileName << "frame" << first + n + 1 << "cannot be decoded";
      return 0;
    }
    if (const int delay = decoder->frameDelayMs(); delay > 0) control.setBitmapDelay(delay);
    KeepMovie(fileName, threads, std::move(decoder));
    return n;
  }

  const auto chosen = ChooseStream(fileName);
  if (!chosen) return 0;
  const std::int64_t wanted = std::min<std::int64_t>(frameCount, StreamLength(*decoder) - first);
  if (!FitsMemory(*decoder, first, frameCount)) return 0;
  int n = 0;
  if (wanted > 0) {
    n = decoder->decode(first, static_cast<int>(wanted), append);
    if (n < wanted) {
      qCDebug(lcLoader) << fileName << "ended after" << n << "of" << wanted << "frames";
      return 0;
    }
  }
  const std::uint32_t rate = chosen->header.rate;
  if (rate != 0 && n > 0) {
    control.setBitmapDelay(ClampToInt(static_cast<std::int64_t>(chosen->header.scale) * 1000 / rate));
  }
  KeepMovie(fileName, threads, std::move(decoder));
  return n;
}

}  // namespace

QImage DecodeStillFile(const QString& fileName, int firstRow, int endRow) {
  if (!FileExists(fileName) || InputKindOf(fileName) != InputKind::kStill) return {};
  try {
    bool ok = false;
    const QByteArray data = ReadStillFile(fileName, &ok);
    if (!ok) return {};
    const QString extension = LowerExtension(fileName);
    if (HasDecoder(extension, Decoder::kJpeg))
      return ConvertPicture(DecodeJpegRows(data, firstRow, endRow), QImage::Format_RGB888);
    return StillPicture(extension, data);
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return {};
  }
}

namespace {

// A JPEG's header is in its first bytes but for large metadata segments.
constexpr qint64 kHeaderBytes = 256 * 1024;

QByteArray ReadFileStart(const QString& fileName, qint64 bytes, bool* whole) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  *whole = file.size() <= bytes;
  return file.read(bytes);
}

QSize HeaderSize(const QString& fileName, const FileType& type) {
  if (type.decoder == Decoder::kJpeg) {
    bool whole = false;
    const QSize size = JpegSize(ReadFileStart(fileName, kHeaderBytes, &whole));
    if (size.isValid() || whole) return size;
  }
  if (type.decoder == Decoder::kJpeg || type.decoder == Decoder::kHeif) {
    bool ok = false;
    const QByteArray data = ReadStillFile(fileName, &ok);
    if (!ok) return {};
    return type.decoder == Decoder::kJpeg ? JpegSize(data) : HeifSize(data);
  }
  if (type.decoder == Decoder::kPng) {
    bool whole = false;
    if (!HasPngSignature(ReadFileStart(fileName, 8, &whole))) return {};
  }
  QImageReader reader(fileName);
  SetUpReader(reader, type.qtFormat);
  return reader.size();
}

}  // namespace

QSize StillHeaderSize(const QString& fileName) {
  const FileType* type = FileTypeOf(LowerExtension(fileName));
  if (type == nullptr || type->family == FileFamily::kMovie || !FileExists(fileName)) return {};
  try {
    return HeaderSize(fileName, *type);
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return {};
  }
}

bool DecodesStillRows(const QString& fileName) {
  return HasDecoder(LowerExtension(fileName), Decoder::kJpeg);
}

int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) {
  if (!FileExists(fileName) || frameCount < 1) return 0;
  const InputKind kind = InputKindOf(fileName);
  if (kind == InputKind::kAvi || kind == InputKind::kMovie || kind == InputKind::kQtAnimation)
    return LoadMovieFrames(control, fileName, firstFrame, frameCount);
  if (kind != InputKind::kStill) return 0;
  try {
    bool ok = false;
    const QByteArray data = ReadStillFile(fileName, &ok);
    if (!ok) return 0;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QImage picture = TakeKeptStill(path, data);
    if (picture.isNull()) {
      picture = StillPicture(LowerExtension(fileName), data);
      if (picture.isNull()) return 0;
      KeepStill(path, data, picture);
    }
    control.clearBitmap();
    control.clearBitmapList();
    return control.setBitmap(picture) ? 1 : 0;
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return 0;
  }
}

int FrameCountOf(const QString& rawName) {
  const QString fileName = TrimSpacesAndControls(rawName);
  if (!FileExists(fileName)) return 0;
  const InputKind kind = InputKindOf(fileName);
  if (kind == InputKind::kStill) return 1;
  if (kind != InputKind::kUnsupported) {
    const int n = CountMovieFrames(fileName);
    if (n > 0) return n;
  }
  TLEAD probe;
  if (probe.getFileInfo(fileName, 65535, 1) != 0) return 0;
  return probe.infoTotalPages();
}

int CountMovieFrames(const QString& fileName) {
  if (!FileExists(fileName)) return 0;
  try {
    const InputKind kind = InputKindOf(fileName);
    if (kind == InputKind::kQtAnimation) {
      QImageReader reader(fileName);
      SetUpReader(reader, QtFormatOf(LowerExtension(fileName)));
      return std::max(reader.imageCount(), 0);
    }
    if (kind != InputKind::kMovie && kind != InputKind::kAvi) return 0;
    std::unique_ptr<MovieDecoder> decoder = OpenMovie(fileName, kStoreDecoderThreads);
    if (!decoder) return 0;
    const int n = ClampToInt(StreamLength(*decoder));
    KeepMovie(fileName, kStoreDecoderThreads, std::move(decoder));
    return n;
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return 0;
  }
}

namespace {

// The size of the pictures a still or movie declares; invalid when it declares none.
QSize DeclaredPictureSize(const QString& fileName, InputKind kind) {
  if (kind == InputKind::kStill) {
    const QSize size = StillHeaderSize(fileName);
    return size.isValid() ? size : QImageReader(fileName).size();
  }
  if (kind == InputKind::kQtAnimation) return QImageReader(fileName).size();
  if (kind != InputKind::kAvi && kind != InputKind::kMovie) return {};
  std::unique_ptr<MovieDecoder> decoder = OpenMovie(fileName, 1);
  if (!decoder) return {};
  const QSize size = decoder->frameSize();
  KeepMovie(fileName, 1, std::move(decoder));
  return size;
}

// True when the memory a decoder needs for pictures of `size` can be had now: the picture and as
// much again for a still (the library's own buffers), a few frames for a movie's decoder.
bool MemoryFor(QSize size, InputKind kind) {
  const qint64 picture = qint64{size.width()} * size.height() * 4;
  return RoomForPicture(
      size, kind == InputKind::kStill || kind == InputKind::kQtAnimation ? 2 * picture : 8 * picture);
}

// Why a readable file of the given kind does not load into `probe` as the store will load it; for
// kNoMemory, *unmade is the picture that could not be made.
LoadFailure LoadFailureOf(TLEAD& probe, const QString& fileName, InputKind kind, QSize* unmade) {
  if (kind == InputKind::kUnsupported) return LoadFailure::kNotSupported;
  if (kind == InputKind::kAvi || kind == InputKind::kMovie) {
    // The store holds a window of frames: refused before any is decoded when it cannot be held.
    MovieDecoder::Failure failure = MovieDecoder::Failure::kNone;
    std::unique_ptr<MovieDecoder> decoder = OpenMovie(fileName, kStoreDecoderThreads, &failure);
    if (!decoder) {
      if (failure == MovieDecoder::Failure::kTooLarge) return LoadFailure::kTooLarge;
      if (kind == InputKind::kMovie && failure == MovieDecoder::Failure::kNoVideoStream)
        return LoadFailure::kNoVideoStream;
      if (kind == InputKind::kMovie && failure == MovieDecoder::Failure::kNoDecoder)
        return LoadFailure::kNotSupported;
    } else {
      const bool fits = WindowBytes(*decoder, 0, TFrameControl::kWindowFrames) <= MovieWindowBudget();
      KeepMovie(fileName, kStoreDecoderThreads, std::move(decoder));
      if (!fits) return LoadFailure::kTooLargeForMemory;
    }
  }
  if (LoadPicture(probe, fileName, 0, 1) > 0) return LoadFailure::kNone;
  // A decoder that runs out of memory (ours, or one in a library: libtiff and libwebp under Qt's
  // readers, libavcodec) says only that it failed: when the memory its picture needs is not there
  // now, that was the cause.
  if (const QSize size = DeclaredPictureSize(fileName, kind); size.isValid() && !MemoryFor(size, kind)) {
    *unmade = size;
    return LoadFailure::kNoMemory;
  }
  if (kind == InputKind::kStill) {
    QSize size = StillHeaderSize(fileName);
    if (!size.isValid()) size = QImageReader(fileName).size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPictureDots)
      return LoadFailure::kTooLarge;
    // A GIF's frames are drawn on its logical screen, whose size Qt's reader does not give.
    QFile file(fileName);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(10) : QByteArray();
    if (head.size() == 10 && (head.startsWith("GIF87a") || head.startsWith("GIF89a"))) {
      const auto side = [&head](int at) {
        return static_cast<uchar>(head[at]) | static_cast<uchar>(head[at + 1]) << 8;
      };
      if (static_cast<qint64>(side(6)) * side(8) > kMaxPictureDots) return LoadFailure::kTooLarge;
    }
  }
  // Only a movie can lack a video stream.
  if (kind == InputKind::kAvi) {
    const auto headers = ReadAviHeadersFromFile(fileName);
    if (headers && ChooseVideoStream(*headers) < 0) return LoadFailure::kNoVideoStream;
  }
  return LoadFailure::kDamaged;
}

}  // namespace

QSize UnmadeMoviePicture(const QString& fileName) {
  const InputKind kind = InputKindOf(fileName);
  if (kind != InputKind::kAvi && kind != InputKind::kMovie && kind != InputKind::kQtAnimation) return {};
  const QSize size = DeclaredPictureSize(fileName, kind);
  return size.isValid() && !MemoryFor(size, kind) ? size : QSize();
}

Failure TestLoadHeader(TLEAD& probe, const QString& fileName) {
  if (InputKindOf(fileName) == InputKind::kStill && FileAccessFailure(fileName) == LoadFailure::kNone) {
    const QSize size = StillHeaderSize(fileName);
    if (size.isValid() && qint64{size.width()} * size.height() <= kMaxPictureDots) {
      // Its picture must be had when it is decoded: a memory that cannot give it refuses it now.
      // Untouched, the trial costs no memory.
      if (NewPicture(size.width(), size.height(), QImage::Format_RGB888).isNull())
        return LoadFailureValue(LoadFailure::kNoMemory, fileName, size);
      return {};
    }
  }
  return TestLoadFile(probe, fileName);
}

Failure TestLoadFile(TLEAD& probe, const QString& fileName) {
  LoadFailure failure = FileAccessFailure(fileName);
  QSize unmade;
  if (failure == LoadFailure::kNone) failure = LoadFailureOf(probe, fileName, InputKindOf(fileName), &unmade);
  probe.clearBitmapList();
  return LoadFailureValue(failure, fileName, unmade);
}

qint64 MovieWindowBudget() { return PhysicalMemoryBytes() / 2; }

int LoadMovieFrames(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) {
  return LoadMovieFrames(control, fileName, firstFrame, frameCount, kStoreDecoderThreads);
}

int LoadMovieFrames(TLEAD& control, const QString& fileName, int firstFrame, int frameCount, int threads) {
  try {
    return LoadMovieFramesImpl(control, fileName, firstFrame, frameCount, threads);
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return 0;
  }
}

}  // namespace pv
