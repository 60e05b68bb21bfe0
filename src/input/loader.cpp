#include "input/loader.h"

#include "input/avi_riff.h"
#include "input/bmp_decoder.h"
#include "input/jpeg_decoder.h"
#include "input/movie_decoder.h"
#include "input/png_decoder.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace pv {
namespace {

Q_LOGGING_CATEGORY(lcLoader, "pv.input.loader")

// Still picture files larger than this are not read.
constexpr qint64 kMaxStillFileBytes = 1024LL * 1024 * 1024;

bool FileExists(const QString& fileName) {
  const QFileInfo info(fileName);
  return info.exists() && !info.isDir();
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
  if (extension == u"bmp") return DecodeBmp(data);
  if (extension == u"jpg") return DecodeJpeg(data);
  if (extension == u"png") return HasPngSignature(data) ? DecodePng(data) : QImage();
  return {};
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

// Length of the stream: its header's length, or libavformat's count when the header says 0.
std::int64_t StreamLength(const ChosenStream& chosen, const MovieDecoder& decoder) {
  if (chosen.header.length != 0) return chosen.header.length;
  return decoder.streamFrameCount();
}

int LoadMovieFramesImpl(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) {
  const int first = std::max(0, firstFrame - 1);
  if (!FileExists(fileName)) return 0;
  control.clearBitmapList();
  if (frameCount < 1) return 0;

  const auto chosen = ChooseStream(fileName);
  if (!chosen) return 0;
  MovieDecoder decoder;
  if (!decoder.open(fileName, chosen->index, chosen->header.scale, chosen->header.rate, chosen->header.start))
    return 0;

  const std::int64_t wanted = std::min<std::int64_t>(frameCount, StreamLength(*chosen, decoder) - first);
  int n = 0;
  if (wanted > 0) {
    // The frames go into the list in decoding order. They are collected first and handed over in
    // one move on every way out (also part-way and on an exception), which spares the copy per frame
    // that appending one by one makes; the list was emptied above, so the result is the same.
    struct Commit {
      TLEAD& control;
      std::vector<QImage> frames;
      ~Commit() { control.setBitmapList(std::move(frames)); }
    } commit{control, {}};
    commit.frames.reserve(static_cast<std::size_t>(std::min<std::int64_t>(wanted, 100)));
    n = decoder.decode(first, static_cast<int>(wanted),
                       [&commit](QImage&& frame) { commit.frames.push_back(std::move(frame)); });
    if (n < wanted) {
      qCDebug(lcLoader) << fileName << "ended after" << n << "of" << wanted << "frames";
      return 0;
    }
  }
  const std::uint32_t rate = chosen->header.rate;
  if (rate != 0 && n > 0) {
    control.setBitmapDelay(ClampToInt(static_cast<std::int64_t>(chosen->header.scale) * 1000 / rate));
  }
  return n;
}

}  // namespace

int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) {
  if (!FileExists(fileName) || frameCount < 1) return 0;
  const QString extension = LowerExtension(fileName);
  if (extension == u"avi") return LoadMovieFrames(control, fileName, firstFrame, frameCount);
  if (extension != u"bmp" && extension != u"jpg" && extension != u"png") return 0;
  try {
    bool ok = false;
    const QByteArray data = ReadStillFile(fileName, &ok);
    if (!ok) return 0;
    QImage picture = DecodeStill(extension, data);
    if (picture.isNull()) return 0;
    // Stored as movie frames are: 3 bytes a dot.
    if (picture.format() != QImage::Format_RGB888) picture = picture.convertToFormat(QImage::Format_RGB888);
    control.clearBitmap();
    control.clearBitmapList();
    control.setBitmap(picture);
    return 1;
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return 0;
  }
}

int FrameCountOf(const QString& rawName) {
  const QString fileName = TrimSpacesAndControls(rawName);
  if (!FileExists(fileName)) return 0;
  const QString extension = LowerExtension(fileName);
  if (extension == u"bmp" || extension == u"jpg" || extension == u"png") return 1;
  if (extension == u"avi") {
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
    const auto chosen = ChooseStream(fileName);
    if (!chosen) return 0;
    MovieDecoder decoder;
    if (!decoder.open(fileName, chosen->index, chosen->header.scale, chosen->header.rate,
                      chosen->header.start))
      return 0;
    return ClampToInt(StreamLength(*chosen, decoder));
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return 0;
  }
}

int LoadMovieFrames(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) {
  try {
    return LoadMovieFramesImpl(control, fileName, firstFrame, frameCount);
  } catch (const std::exception& e) {
    qCWarning(lcLoader) << fileName << e.what();
    return 0;
  }
}

}  // namespace pv
