/*
 * Turns the bytes of a packed bitmap into an RGB32 picture. The header fields are read first and
 * unsupported ones refused, then the colour table and the padded rows are measured in 64 bits
 * against the data length, and only then is the picture made and filled. The row loop does no
 * bounds checks of its own, so the size tests must stay ahead of it. Each refusal, and a failed
 * allocation, returns a null picture.
 */
#include "imaging/kernels/dib.h"

#include "imaging/picture_memory.h"

#include "imaging/lead.h"

#include <QtEndian>

#include <cstdint>
#include <vector>

namespace pv::kernels {

namespace {

constexpr uint32_t kHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;

inline uint32_t readU32(const uchar* p) { return qFromLittleEndian<quint32>(p); }
inline int32_t readI32(const uchar* p) { return qFromLittleEndian<qint32>(p); }
inline uint16_t readU16(const uchar* p) { return qFromLittleEndian<quint16>(p); }

// Repeats the top three bits in the low ones so that the range is filled: 0 stays 0, 16 becomes
// 132 and 31 becomes 255.
inline int expand5(int v) { return (v << 3) | (v >> 2); }

}  // namespace

QImage decodePackedDib(const QByteArray& packedDib) {
  const auto size = static_cast<uint64_t>(packedDib.size());
  if (size < kHeaderSize) return {};
  const auto* data = reinterpret_cast<const uchar*>(packedDib.constData());
  const uint32_t headerSize = readU32(data);
  const int32_t width = readI32(data + 4);
  const int32_t rawHeight = readI32(data + 8);
  const uint16_t planes = readU16(data + 12);
  const uint16_t bits = readU16(data + 14);
  const uint32_t compression = readU32(data + 16);
  const uint32_t coloursUsed = readU32(data + 32);

  if (headerSize < kHeaderSize || headerSize > size) return {};
  if (planes != 1 || compression != kBiRgb) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  // INT32_MIN is refused because its magnitude does not fit the int height passed on below.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return {};
  const bool topDown = rawHeight < 0;
  const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
  if (static_cast<int64_t>(width) * height > kMaxPictureDots) return {};

  // Colour table: biClrUsed entries, or the full 2^bits for paletted bitmaps when it is 0.
  uint64_t tableEntries = coloursUsed;
  if (bits <= 8) {
    const uint64_t full = 1ull << bits;
    if (tableEntries == 0) tableEntries = full;
    if (tableEntries > full) return {};
  } else if (tableEntries > 256) {
    return {};
  }
  // Entries are counted above 8 bits too: their colours are not used there, but they still push
  // the pixels back.
  const uint64_t pixelOffset = headerSize + tableEntries * 4;
  // Rounds the row up to whole 32-bit units: 3 dots of 24 bits are 72 bits, giving 12 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  // The offset is tested first, since the unsigned subtraction would wrap if it exceeded the size.
  if (pixelOffset > size || stride * static_cast<uint64_t>(height) > size - pixelOffset) return {};

  // Full length even for a short table, so that any 8-bit index stays inside the vector.
  std::vector<QRgb> table(256, qRgb(0, 0, 0));
  if (bits <= 8)
    for (uint64_t i = 0; i < tableEntries; ++i) {
      const uchar* q = data + headerSize + i * 4;  // blue, green, red, reserved
      table[i] = qRgb(q[2], q[1], q[0]);
    }

  QImage out = NewPicture(width, static_cast<int>(height), QImage::Format_RGB32);
  if (out.isNull()) return {};
  for (int64_t y = 0; y < height; ++y) {
    const uchar* row = data + pixelOffset + stride * static_cast<uint64_t>(topDown ? y : height - 1 - y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(static_cast<int>(y)));
    switch (bits) {
      case 1:
      case 4:
      case 8: {
        const int perByte = 8 / bits;
        const int mask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x) {
          // The leftmost dot sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          const int shift = 8 - bits * (x % perByte + 1);
          dst[x] = table[static_cast<size_t>((row[x / perByte] >> shift) & mask)];
        }
        break;
      }
      case 16:
        for (int x = 0; x < width; ++x) {
          const uint16_t v = readU16(row + 2 * x);
          dst[x] = qRgb(expand5((v >> 10) & 31), expand5((v >> 5) & 31), expand5(v & 31));
        }
        break;
      case 24:
        for (int x = 0; x < width; ++x) dst[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
      default:  // 32
        for (int x = 0; x < width; ++x) dst[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        break;
    }
  }
  return out;
}

}  // namespace pv::kernels
