#include "imaging/kernels/resample.h"

#include "imaging/picture_memory.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pv::kernels {

namespace {

// Horizontal weights have 12 bits; vertical weights 8 bits, so that the vertical sums of bytes
// stay within 16 bits (255 * 256) and vectorise on 16-bit lanes.
constexpr int kWeightBits = 12;
constexpr int kRowWeightBits = 8;

// The source pixels and weights (summing to 2^weightBits) of every target pixel along one axis.
struct AxisTaps {
  std::vector<int> first;  // index into src/weight of target i's first tap; first[n] = total
  std::vector<int> src;
  std::vector<uint32_t> weight;
};

AxisTaps makeTaps(int sourceLength, int targetLength, int weightBits) {
  const uint32_t one = 1u << weightBits;
  AxisTaps taps;
  taps.first.reserve(static_cast<size_t>(targetLength) + 1);
  const int64_t s = sourceLength;
  const int64_t t = targetLength;
  for (int64_t i = 0; i < t; ++i) {
    taps.first.push_back(static_cast<int>(taps.src.size()));
    if (s <= t) {
      // Growing or equal: the source pixel under the target pixel's centre.
      taps.src.push_back(static_cast<int>(((2 * i + 1) * s) / (2 * t)));
      taps.weight.push_back(one);
      continue;
    }
    // Shrinking: target i covers [i*s, (i+1)*s) in units of 1/t source pixel; that is s units.
    const int64_t lo = i * s;
    const int64_t hi = lo + s;
    int64_t covered = 0;
    uint32_t given = 0;
    for (int64_t j = lo / t; j * t < hi; ++j) {
      const int64_t overlap = std::min((j + 1) * t, hi) - std::max(j * t, lo);
      if (overlap <= 0) continue;
      covered += overlap;
      // Cumulative rounding keeps the sum exactly `one`.
      const auto upTo = static_cast<uint32_t>((covered * one + s / 2) / s);
      const uint32_t w = upTo - given;
      given = upTo;
      if (w == 0) continue;
      taps.src.push_back(static_cast<int>(j));
      taps.weight.push_back(w);
    }
  }
  taps.first.push_back(static_cast<int>(taps.src.size()));
  return taps;
}

// Bytes of an RGB32 pixel in memory: three colour bytes and the alpha byte, whose place depends
// on the byte order.
constexpr int kAlphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
constexpr int kColourByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : 1;

// Separable resampling of `Channels` colour bytes in pixels of `PixelBytes` bytes (1 for 8-bit
// pictures; 3 for RGB888; 4 for RGB32, whose alpha byte is set to 0xFF in the result). The
// vertical pass runs first on whole rows, so its inner loop is a plain multiply-add over
// contiguous bytes.
template <int Channels, int PixelBytes>
void resampleBytes(const QImage& source, QImage& target) {
  const int sw = source.width();
  const int sh = source.height();
  const int tw = target.width();
  const int th = target.height();
  const AxisTaps tx = makeTaps(sw, tw, kWeightBits);
  const AxisTaps ty = makeTaps(sh, th, kRowWeightBits);
  const size_t rowBytes = static_cast<size_t>(sw) * PixelBytes;

  // Vertical pass into 8.8 fixed point (at most 255 * 256, fits 16 bits): whole rows are
  // multiplied and added, a loop the compiler turns into vector code.
  std::vector<uint16_t> mid(rowBytes * static_cast<size_t>(th), 0);
  for (int y = 0; y < th; ++y) {
    uint16_t* __restrict acc = mid.data() + static_cast<size_t>(y) * rowBytes;
    for (int k = ty.first[static_cast<size_t>(y)]; k < ty.first[static_cast<size_t>(y) + 1]; ++k) {
      const uchar* __restrict row = source.constScanLine(ty.src[static_cast<size_t>(k)]);
      const auto w = static_cast<uint16_t>(ty.weight[static_cast<size_t>(k)]);
      for (size_t i = 0; i < rowBytes; ++i) acc[i] = static_cast<uint16_t>(acc[i] + row[i] * w);
    }
  }

  // Horizontal pass: 8.8 values times 12-bit weights stay below 2^32.
  constexpr int kShift = kWeightBits + kRowWeightBits;
  constexpr int kFirst = PixelBytes == 4 ? kColourByte : 0;
  for (int y = 0; y < th; ++y) {
    const uint16_t* in = mid.data() + static_cast<size_t>(y) * rowBytes + kFirst;
    uchar* out = target.scanLine(y);
    for (int x = 0; x < tw; ++x) {
      uint32_t sum[Channels] = {};
      for (int k = tx.first[static_cast<size_t>(x)]; k < tx.first[static_cast<size_t>(x) + 1]; ++k) {
        const uint16_t* p = in + static_cast<size_t>(tx.src[static_cast<size_t>(k)]) * PixelBytes;
        const uint32_t w = tx.weight[static_cast<size_t>(k)];
        for (int c = 0; c < Channels; ++c) sum[c] += p[c] * w;
      }
      uchar* q = out + static_cast<size_t>(x) * PixelBytes;
      for (int c = 0; c < Channels; ++c)
        q[kFirst + c] = static_cast<uchar>((sum[c] + (1u << (kShift - 1))) >> kShift);
      if constexpr (PixelBytes == 4) q[kAlphaByte] = 0xFF;
    }
  }
}

}  // namespace

MadePicture resizePicture(const QImage& source, int width, int height) {
  if (source.isNull() || width <= 0 || height <= 0) return {};
  const bool shrinks = width < source.width() || height < source.height();
  const QSize size(width, height);

  if (source.format() == QImage::Format_Grayscale8 ||
      (source.format() == QImage::Format_Indexed8 && !shrinks)) {
    // One byte per pixel. Without shrinking every tap has the full weight, so palette indices are
    // copied exactly.
    QImage target = NewPicture(width, height, source.format());
    if (target.isNull()) return MadePicture::Of({}, size);
    if (source.format() == QImage::Format_Indexed8) target.setColorTable(source.colorTable());
    resampleBytes<1, 1>(source, target);
    return {target, {}};
  }

  if (source.format() == QImage::Format_RGB888) {
    // Read in place (3 bytes a dot); only the result is widened to RGB32.
    QImage target = NewPicture(width, height, QImage::Format_RGB888);
    if (target.isNull()) return MadePicture::Of({}, size);
    resampleBytes<3, 3>(source, target);
    return MadePicture::Of(ConvertPicture(target, QImage::Format_RGB32), size);
  }
  const QImage rgb =
      source.format() == QImage::Format_RGB32 ? source : ConvertPicture(source, QImage::Format_RGB32);
  if (rgb.isNull()) return MadePicture::Of({}, source.size());
  QImage target = NewPicture(width, height, QImage::Format_RGB32);
  if (target.isNull()) return MadePicture::Of({}, size);
  resampleBytes<3, 4>(rgb, target);
  return {target, {}};
}

}  // namespace pv::kernels
