#include "imaging/picture_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <mutex>

#include <sys/mman.h>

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

namespace {

// The bytes of a row of a picture of the buffers below (rows of whole 32-bit words); -1, with the
// failure recorded, for a size that cannot be had.
qsizetype LineBytes(int width, int height, QImage::Format format, qsizetype slack) {
  if (width <= 0 || height <= 0 || slack < 0 || Faulted(width, height)) {
    RecordPictureMemoryFailure(QSize(width, height));
    return -1;
  }
  return ((qsizetype{width} * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32) * 4;
}

}  // namespace

QImage NewPictureWithSlack(int width, int height, QImage::Format format, qsizetype slack) {
  const qsizetype bytesPerLine = LineBytes(width, height, format, slack);
  if (bytesPerLine < 0) return {};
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

QImage NewZeroPicture(int width, int height, QImage::Format format, qsizetype slack) {
  const qsizetype bytesPerLine = LineBytes(width, height, format, slack);
  if (bytesPerLine < 0) return {};
  const auto bytes = static_cast<std::size_t>(bytesPerLine * height + slack);
  // Fresh anonymous pages are zero and take memory when first written; a buffer from the heap
  // would be cleared, and so made, throughout.
  constexpr std::size_t kMappedBytes = std::size_t{1} << 20;
  QImage picture;
  if (bytes >= kMappedBytes) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      // Large pages where the system gives them: a written part costs a few faults, not one a page.
      madvise(mapped, bytes, MADV_HUGEPAGE);
      struct Mapping {
        void* at;
        std::size_t bytes;
      };
      auto* mapping = new (std::nothrow) Mapping{mapped, bytes};
      if (mapping)
        picture = QImage(
            static_cast<uchar*>(mapped), width, height, bytesPerLine, format,
            [](void* m) {
              auto* mp = static_cast<Mapping*>(m);
              munmap(mp->at, mp->bytes);
              delete mp;
            },
            mapping);
      if (picture.isNull()) {
        delete mapping;
        munmap(mapped, bytes);
      }
    }
  } else {
    auto* buffer = static_cast<uchar*>(std::calloc(bytes, 1));
    if (buffer)
      picture = QImage(
          buffer, width, height, bytesPerLine, format, [](void* p) { std::free(p); }, buffer);
    if (picture.isNull()) std::free(buffer);
  }
  if (picture.isNull()) RecordPictureMemoryFailure(QSize(width, height));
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
