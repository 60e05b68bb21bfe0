#include "input/bmp_decoder.h"

#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>

namespace pv {
namespace {

std::uint32_t U32(const QByteArray& d, qsizetype at) {
  return static_cast<std::uint8_t>(d[at]) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 3])) << 24;
}
std::uint16_t U16(const QByteArray& d, qsizetype at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[at]) | static_cast<std::uint8_t>(d[at + 1])
                                                                           << 8);
}

// True when the file is long enough for the rows its header announces. Qt's reader fills the rows
// of a cut file with black; a cut file is refused here instead. Compressed (RLE) rows cannot be
// sized in advance and are left to the reader.
bool HoldsAllRows(const QByteArray& d) {
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return false;
  const qint64 offBits = U32(d, 10);
  const std::uint32_t infoSize = U32(d, 14);
  qint64 width = 0, height = 0;
  int bits = 0;
  std::uint32_t compression = 0;
  if (infoSize == 12) {
    width = U16(d, 18);
    height = U16(d, 20);
    bits = U16(d, 24);
  } else {
    if (d.size() < 34) return false;
    width = static_cast<std::int32_t>(U32(d, 18));
    height = std::llabs(static_cast<std::int32_t>(U32(d, 22)));
    bits = U16(d, 28);
    compression = U32(d, 30);
  }
  if (width <= 0 || height <= 0 || width * height > kMaxPictureDots) return false;
  if (compression != 0 && compression != 3 && compression != 6) return true;
  const qint64 stride = (width * bits + 31) / 32 * 4;
  return d.size() >= offBits + stride * height;
}

}  // namespace

QImage DecodeBmp(const QByteArray& data) {
  if (!HoldsAllRows(data)) return {};
  QBuffer buffer;
  buffer.setData(data);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, QByteArrayLiteral("bmp"));
  reader.setDecideFormatFromContent(false);
  // Qt's reader gives a top-down bitmap (rows stored top first) its negative header height.
  const QSize announced = reader.size();
  const QSize size(announced.width(), static_cast<int>(std::llabs(announced.height())));
  if (!size.isValid() || size.isEmpty() ||
      static_cast<qint64>(size.width()) * size.height() > kMaxPictureDots) {
    return {};
  }
  // Qt's reader makes the picture itself; one it cannot make is told from a damaged file here.
  if (NewPicture(size.width(), size.height(), QImage::Format_RGB32).isNull()) return {};
  QImage image;
  if (!reader.read(&image) || image.isNull()) return {};
  if (image.size() != size) return {};
  return ConvertPicture(image, QImage::Format_RGB32);
}

}  // namespace pv
