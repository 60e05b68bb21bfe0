/*
 * Reduces a picture to at most 256 palette colours, giving an Indexed8 picture. reduceToPalette()
 * checks the input, brings it to a format that the row readers know and picks one channel (grey
 * picture on a grey palette) or three; reduce() then hands over to error diffusion, a threshold
 * matrix or the plain nearest colour. The optimised method branches off before that. Failure,
 * whether from unfit arguments or lack of memory, is a null picture.
 */
#include "imaging/kernels/dither.h"

#include "imaging/kernels/diffusion.h"
#include "imaging/kernels/dither_search.h"
#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace pv::kernels {

namespace {

using namespace diffusion;

// Mean per-channel (Chebyshev) distance from every entry to its nearest different entry.
int paletteSpacing(const QList<QRgb>& palette) {
  int64_t sum = 0;
  int counted = 0;
  for (qsizetype i = 0; i < palette.size(); ++i) {
    int nearest = INT32_MAX;
    for (qsizetype j = 0; j < palette.size(); ++j) {
      const QRgb a = palette[i], b = palette[j];
      const int d = std::max(
          {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      // Distance 0 is the entry itself or a duplicate of it, and neither says anything about
      // spacing. Greys 0, 100 and 255 have nearest distances 100, 100 and 155, so the result is
      // 355 / 3 = 118.
      if (d > 0) nearest = std::min(nearest, d);
    }
    if (nearest != INT32_MAX) {
      sum += nearest;
      ++counted;
    }
  }
  // With no two different entries the spacing is 0, which makes every offset in ordered() 0 and
  // its result that of plain().
  return counted == 0 ? 0 : static_cast<int>(sum / counted);
}

// Threshold matrices of the ordered dithering: the rank of each cell of an n x n tile (n a power of
// two), row by row.
constexpr unsigned short kBayer2[] = {0, 2, 3, 1};
constexpr unsigned short kBayer4[] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
constexpr unsigned short kBayer8[] = {
    0,  32, 8,  40, 2,  34, 10, 42,  //
    48, 16, 56, 24, 50, 18, 58, 26,  //
    12, 44, 4,  36, 14, 46, 6,  38,  //
    60, 28, 52, 20, 62, 30, 54, 22,  //
    3,  35, 11, 43, 1,  33, 9,  41,  //
    51, 19, 59, 27, 49, 17, 57, 25,  //
    15, 47, 7,  39, 13, 45, 5,  37,  //
    63, 31, 55, 23, 61, 29, 53, 21,
};
#include "blue_noise_mask.inc"

struct Threshold {
  int size;
  const unsigned short* ranks;
};
// The shift and the tiling by & (n - 1) in ordered() hold only for a power of two.
static_assert((kBlueNoiseSize & (kBlueNoiseSize - 1)) == 0);

template <int C>
void ordered(const QImage& source, const QList<QRgb>& palette, const Threshold& matrix, QImage& target) {
  const int spacing = paletteSpacing(palette);
  // Offset of the cell of rank m in an n x n matrix: ((2m + 1) / (2 n^2) - 1/2) of the spacing,
  // truncated towards zero so that its size stays below half the spacing.
  const int n = matrix.size;
  const int cells = n * n;
  // 2 n^2 is a power of two, so the division is a shift of the magnitude: cheap even for the
  // 4096 cells of the blue-noise mask.
  const int shift = std::countr_zero(static_cast<unsigned>(2 * cells));
  std::vector<int> offset(static_cast<size_t>(cells));
  for (size_t i = 0; i < offset.size(); ++i) {
    // For the 2x2 matrix and a spacing of 255 the shift is 3 and ranks 0, 2, 3, 1 give -95, 31,
    // 95, -31. The magnitude is shifted because -765 >> 3 would round down to -96 and upset the
    // symmetry.
    const int numerator = (2 * matrix.ranks[i] + 1 - cells) * spacing;
    offset[i] = numerator >= 0 ? numerator >> shift : -(-numerator >> shift);
  }
  const int w = source.width();
  std::vector<int> values(static_cast<size_t>(w) * C);
  Chooser<C> chooser(palette);
  for (int y = 0; y < source.height(); ++y) {
    Chooser<C>::readRow(source, y, values.data());
    const int* row = offset.data() + static_cast<size_t>(y & (n - 1)) * static_cast<size_t>(n);
    uchar* out = target.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const int o = row[x & (n - 1)];
      int v[C];
      // The clamp is a precondition of pick(): one channel indexes a table of 256 levels, and
      // three are packed into a cache key of 8 bits each.
      for (int c = 0; c < C; ++c) v[c] = std::clamp(values[static_cast<size_t>(x) * C + c] + o, 0, 255);
      out[x] = static_cast<uchar>(chooser.pick(v));
    }
  }
}

template <int C>
void plain(const QImage& source, const QList<QRgb>& palette, QImage& target) {
  const int w = source.width();
  std::vector<int> values(static_cast<size_t>(w) * C);
  Chooser<C> chooser(palette);
  for (int y = 0; y < source.height(); ++y) {
    Chooser<C>::readRow(source, y, values.data());
    uchar* out = target.scanLine(y);
    for (int x = 0; x < w; ++x)
      out[x] = static_cast<uchar>(chooser.pick(values.data() + static_cast<size_t>(x) * C));
  }
}

template <int C>
void reduce(const QImage& source, const QList<QRgb>& palette, DitherChoice dither, QImage& target) {
  const auto diffused = [&]<const Diffusion & K>() {
    diffuse<C, K>(source, palette, dither.serpentine, target);
  };
  // withKernel() returns false without drawing anything when the method is not an error diffusion,
  // so the switch sees only the others.
  if (withKernel(dither.method, diffused)) return;
  switch (dither.method) {
    case DitherMethod::kBayer2:
      return ordered<C>(source, palette, {2, kBayer2}, target);
    case DitherMethod::kBayer4:
      return ordered<C>(source, palette, {4, kBayer4}, target);
    case DitherMethod::kOrdered:
      return ordered<C>(source, palette, {8, kBayer8}, target);
    case DitherMethod::kBlueNoise:
      return ordered<C>(source, palette, {kBlueNoiseSize, kBlueNoiseRanks}, target);
    // kNearest ends here. kOptimised does not, as reduceToPalette() has already dealt with it.
    default:
      return plain<C>(source, palette, target);
  }
}

}  // namespace

QImage reduceToPalette(const QImage& source, const QList<QRgb>& palette, DitherChoice dither) {
  // An index must fit the one byte that a dot has in Indexed8, hence the limit of 256.
  if (source.isNull() || palette.isEmpty() || palette.size() > 256) return {};
  QList<QRgb> table;
  table.reserve(palette.size());
  for (QRgb c : palette) table.push_back(c | 0xFF000000u);
  const QImage::Format format = source.format();
  // These three formats are read in place by Chooser's readRow(); any other would be misread as
  // 32-bit dots, so it is converted first.
  const QImage in =
      format == QImage::Format_Grayscale8 || format == QImage::Format_RGB32 || format == QImage::Format_RGB888
          ? source
          : ConvertPicture(source, QImage::Format_RGB32);
  if (in.isNull()) return {};
  QImage target = NewPicture(in.width(), in.height(), QImage::Format_Indexed8);
  if (target.isNull()) return {};
  target.setColorTable(table);
  const bool greyPalette = std::all_of(table.begin(), table.end(),
                                       [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
  if (dither.method == DitherMethod::kOptimised) {
    // The search is used only for grey on grey. Other pictures fall back to serpentine
    // Floyd-Steinberg, set here because reduce() would otherwise treat the method as plain nearest
    // colour.
    if (in.format() == QImage::Format_Grayscale8 && greyPalette)
      return optimisedHalftone(in, table, std::clamp(dither.eyeSigma, kMinEyeSigma, kMaxEyeSigma));
    dither = DitherChoice{DitherMethod::kFloydSteinberg, true};
  }
  // One channel needs both conditions: its reader takes one byte per dot, and its chooser takes an
  // entry's red as its grey. A grey picture on a coloured palette is widened to RGB32 further
  // down, since the three-channel reader cannot read Grayscale8 rows.
  if (in.format() == QImage::Format_Grayscale8 && greyPalette)
    reduce<1>(in, table, dither, target);
  else if (in.format() != QImage::Format_Grayscale8)
    reduce<3>(in, table, dither, target);
  else if (const QImage wide = ConvertPicture(in, QImage::Format_RGB32); !wide.isNull())
    reduce<3>(wide, table, dither, target);
  else
    return {};
  return target;
}

}  // namespace pv::kernels
