#include "imaging/picture_memory.h"

#include "imaging/picture_reuse.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace pv {

namespace {

// Qt converts a picture of fewer dots than this on the calling thread.
constexpr qint64 kSerialConversionDots = 65536;

std::atomic<qint64> faultDots{std::numeric_limits<qint64>::max()};

bool Faulted(int width, int height) {
  return static_cast<qint64>(width) * height >= faultDots.load(std::memory_order_relaxed);
}

}  // namespace

Failure NoMemoryFailure(QSize size) {
  return Failure::Of(kErrorNotLoaded, QStringLiteral("NoMemory"), {}, size);
}

QImage NewPicture(int width, int height, QImage::Format format) {
  if (Faulted(width, height)) return {};
  return QImage(width, height, format);
}

bool RoomForPicture(QSize size, qint64 bytes) {
  if (Faulted(size.width(), size.height())) return false;
  void* room = std::malloc(static_cast<std::size_t>(std::clamp<qint64>(bytes, 1, qint64{1} << 40)));
  std::free(room);
  return room != nullptr;
}

namespace {

// The bytes of a row of a picture of the buffers below (rows of whole 32-bit words); -1 for a size
// that cannot be had.
qsizetype LineBytes(int width, int height, QImage::Format format, qsizetype slack) {
  if (width <= 0 || height <= 0 || slack < 0 || Faulted(width, height)) return -1;
  return ((qsizetype{width} * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32) * 4;
}

}  // namespace

QImage NewPictureWithSlack(int width, int height, QImage::Format format, qsizetype slack) {
  const qsizetype bytesPerLine = LineBytes(width, height, format, slack);
  if (bytesPerLine < 0) return {};
  const auto bytes = static_cast<std::size_t>(bytesPerLine * height + slack);
  // A large one takes the memory of a spare when there is one (picture_reuse.h).
  if (bytes >= kReusableBytes) return MakeReusablePicture(width, height, bytesPerLine, format, bytes);
  auto* buffer = static_cast<uchar*>(std::malloc(bytes));
  QImage picture;
  if (buffer)
    picture = QImage(
        buffer, width, height, bytesPerLine, format, [](void* p) { std::free(p); }, buffer);
  if (picture.isNull()) std::free(buffer);
  return picture;
}

namespace {

// Zero pictures of a megabyte and more live in anonymous mappings: fresh pages are zero and take
// memory when first written, where a buffer from the heap would be cleared, and so made,
// throughout. A freed mapping is kept for the next picture of its size (a movie's frames come one
// after another), cleared again only where it was written.
constexpr std::size_t kMappedBytes = std::size_t{1} << 20;
constexpr std::size_t kKeptMappings = 2;  // of each size

struct Mapping {
  uchar* at = nullptr;
  std::size_t bytes = 0;
  std::size_t dirtyFrom = 0, dirtyTo = 0;  // bytes that may not be zero
};

// Never destroyed: pictures may outlive the program's static objects.
struct Mappings {
  std::mutex mutex;
  std::vector<Mapping*> kept;
  std::vector<Mapping*> live;
};
Mappings& TheMappings() {
  static auto* mappings = new Mappings;
  return *mappings;
}

void ReleaseMapping(void* m) {
  auto* mapping = static_cast<Mapping*>(m);
  Mappings& all = TheMappings();
  {
    const std::lock_guard lock(all.mutex);
    std::erase(all.live, mapping);
    const auto sameSize = std::count_if(all.kept.begin(), all.kept.end(),
                                        [mapping](const Mapping* k) { return k->bytes == mapping->bytes; });
    if (static_cast<std::size_t>(sameSize) < kKeptMappings && all.kept.size() < 8) {
      all.kept.push_back(mapping);
      return;
    }
  }
  munmap(mapping->at, mapping->bytes);
  delete mapping;
}

// A mapping of `bytes`, all zero; null when there is none to be had.
Mapping* ZeroMapping(std::size_t bytes) {
  Mapping* mapping = nullptr;
  Mappings& all = TheMappings();
  {
    const std::lock_guard lock(all.mutex);
    const auto kept = std::find_if(all.kept.begin(), all.kept.end(),
                                   [bytes](const Mapping* k) { return k->bytes == bytes; });
    if (kept != all.kept.end()) {
      mapping = *kept;
      all.kept.erase(kept);
    }
  }
  if (mapping) {
    if (mapping->dirtyTo > mapping->dirtyFrom)
      std::memset(mapping->at + mapping->dirtyFrom, 0, mapping->dirtyTo - mapping->dirtyFrom);
  } else {
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    // Large pages where the system gives them: a written part costs a few faults, not one a page.
    madvise(at, bytes, MADV_HUGEPAGE);
    mapping = new (std::nothrow) Mapping{static_cast<uchar*>(at), bytes};
    if (!mapping) {
      munmap(at, bytes);
      return nullptr;
    }
  }
  // Until its writer says which bytes it wrote, all of them may be.
  mapping->dirtyFrom = 0;
  mapping->dirtyTo = bytes;
  const std::lock_guard lock(all.mutex);
  all.live.push_back(mapping);
  return mapping;
}

}  // namespace

QImage NewZeroPicture(int width, int height, QImage::Format format, qsizetype slack) {
  const qsizetype bytesPerLine = LineBytes(width, height, format, slack);
  if (bytesPerLine < 0) return {};
  const auto bytes = static_cast<std::size_t>(bytesPerLine * height + slack);
  QImage picture;
  if (bytes >= kMappedBytes) {
    if (Mapping* mapping = ZeroMapping(bytes)) {
      picture = QImage(mapping->at, width, height, bytesPerLine, format, ReleaseMapping, mapping);
      if (picture.isNull()) ReleaseMapping(mapping);
    }
  } else {
    auto* buffer = static_cast<uchar*>(std::calloc(bytes, 1));
    if (buffer)
      picture = QImage(
          buffer, width, height, bytesPerLine, format, [](void* p) { std::free(p); }, buffer);
    if (picture.isNull()) std::free(buffer);
  }
  return picture;
}

void SetZeroPictureWritten(const QImage& picture, qsizetype from, qsizetype to) {
  Mappings& all = TheMappings();
  const std::lock_guard lock(all.mutex);
  for (Mapping* m : all.live) {
    if (m->at != picture.constBits()) continue;
    m->dirtyFrom = static_cast<std::size_t>(std::clamp<qsizetype>(from, 0, static_cast<qsizetype>(m->bytes)));
    m->dirtyTo = static_cast<std::size_t>(std::clamp<qsizetype>(to, 0, static_cast<qsizetype>(m->bytes)));
    return;
  }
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
  if (qint64{w} * h < kSerialConversionDots && !Faulted(w, h)) return source.convertToFormat(format);
  QImage target = NewPicture(w, h, format);
  if (target.isNull()) return {};
  const int band = static_cast<int>(std::max<qint64>(1, (kSerialConversionDots - 1) / w));
  const QList<QRgb> table = source.colorTable();
  for (int y = 0; y < h; y += band) {
    const int rows = std::min(band, h - y);
    QImage part(source.constScanLine(y), w, rows, source.bytesPerLine(), source.format());
    if (!table.isEmpty()) part.setColorTable(table);
    const QImage converted = part.convertToFormat(format);
    if (converted.isNull()) return {};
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
