#include "imaging/picture_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace pv {

namespace {

// Qt converts a picture of fewer dots than this on the calling thread.
constexpr qint64 kSerialConversionDots = 65536;

std::atomic<qint64> faultDots{std::numeric_limits<qint64>::max()};

std::mutex failureMutex;
std::optional<QSize> firstFailure;

bool Faulted(int width, int height) {
  return static_cast<qint64>(width) * height >= faultDots.load(std::memory_order_relaxed);
}

}  // namespace

void RecordPictureMemoryFailure(QSize size) {
  const std::lock_guard lock(failureMutex);
  if (!firstFailure) firstFailure = size;
}

std::optional<QSize> PictureMemoryFailure() {
  const std::lock_guard lock(failureMutex);
  return firstFailure;
}

void ClearPictureMemoryFailure() {
  const std::lock_guard lock(failureMutex);
  firstFailure.reset();
}

QImage NewPicture(int width, int height, QImage::Format format) {
  QImage picture;
  if (!Faulted(width, height)) picture = QImage(width, height, format);
  if (picture.isNull()) RecordPictureMemoryFailure(QSize(width, height));
  return picture;
}

QImage NewPictureWithSlack(int width, int height, QImage::Format format, qsizetype slack) {
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  if (width <= 0 || height <= 0 || slack < 0 || Faulted(width, height)) {
    RecordPictureMemoryFailure(QSize(width, height));
    return {};
  }
  const qsizetype bytesPerLine = ((qsizetype{width} * depth + 31) / 32) * 4;
  auto* buffer = static_cast<uchar*>(std::malloc(static_cast<std::size_t>(bytesPerLine * height + slack)));
  QImage picture;
  if (buffer)
    picture = QImage(
        buffer, width, height, bytesPerLine, format, [](void* p) { std::free(p); }, buffer);
  if (picture.isNull()) {
    std::free(buffer);
    RecordPictureMemoryFailure(QSize(width, height));
  }
  return picture;
}

QImage CopyPicture(const QImage& picture) {
  if (picture.isNull()) return {};
  QImage copy = NewPicture(picture.width(), picture.height(), picture.format());
  if (copy.isNull()) return {};
  const qsizetype bytes = std::min(copy.bytesPerLine(), picture.bytesPerLine());
  for (int y = 0; y < picture.height(); ++y) std::memcpy(copy.scanLine(y), picture.constScanLine(y), bytes);
  copy.setColorTable(picture.colorTable());
  copy.setDotsPerMeterX(picture.dotsPerMeterX());
  copy.setDotsPerMeterY(picture.dotsPerMeterY());
  return copy;
}

QImage ConvertPicture(const QImage& source, QImage::Format format) {
  if (source.isNull() || source.format() == format) return source;
  const int w = source.width();
  const int h = source.height();
  // Small enough for Qt to convert on this thread in one piece.
  if (qint64{w} * h < kSerialConversionDots && !Faulted(w, h)) {
    QImage converted = source.convertToFormat(format);
    if (converted.isNull()) RecordPictureMemoryFailure(source.size());
    return converted;
  }
  QImage target = NewPicture(w, h, format);
  if (target.isNull()) return {};
  const int band = static_cast<int>(std::max<qint64>(1, (kSerialConversionDots - 1) / w));
  const QList<QRgb> table = source.colorTable();
  for (int y = 0; y < h; y += band) {
    const int rows = std::min(band, h - y);
    QImage part(source.constScanLine(y), w, rows, source.bytesPerLine(), source.format());
    if (!table.isEmpty()) part.setColorTable(table);
    const QImage converted = part.convertToFormat(format);
    if (converted.isNull()) {
      RecordPictureMemoryFailure(source.size());
      return {};
    }
    const qsizetype bytes = std::min(target.bytesPerLine(), converted.bytesPerLine());
    for (int r = 0; r < rows; ++r) std::memcpy(target.scanLine(y + r), converted.constScanLine(r), bytes);
  }
  target.setDotsPerMeterX(source.dotsPerMeterX());
  target.setDotsPerMeterY(source.dotsPerMeterY());
  return target;
}

PictureAllocationFault::PictureAllocationFault(qint64 dots) : previous_(faultDots.exchange(dots)) {}

PictureAllocationFault::~PictureAllocationFault() { faultDots.store(previous_); }

}  // namespace pv
