#include "imaging/kernels/dither.h"

#include "imaging/lead.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace pv::kernels {

namespace {

// Nearest palette entry by squared RGB distance; a small exact cache serves large palettes.
class NearestEntry {
 public:
  explicit NearestEntry(const QList<QRgb>& palette) {
    for (QRgb c : palette) {
      r_.push_back(qRed(c));
      g_.push_back(qGreen(c));
      b_.push_back(qBlue(c));
    }
    useCache_ = palette.size() > 16;
    if (useCache_) cache_.fill(~0u);
  }

  int operator()(int r, int g, int b) {
    if (!useCache_) return search(r, g, b);
    const uint32_t key =
        (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
    const uint32_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    const uint32_t entry = cache_[slot];
    if ((entry >> 8) == key) return static_cast<int>(entry & 0xFFu);
    const int found = search(r, g, b);
    cache_[slot] = (key << 8) | static_cast<uint32_t>(found);
    return found;
  }

 private:
  static constexpr int kCacheBits = 12;

  int search(int r, int g, int b) const {
    int best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < r_.size(); ++i) {
      const int dr = r - r_[i], dg = g - g_[i], db = b - b_[i];
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
        if (d == 0) break;
      }
    }
    return best;
  }

  std::vector<int> r_, g_, b_;
  bool useCache_ = false;
  std::array<uint32_t, 1u << kCacheBits> cache_{};
};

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
      if (d > 0) nearest = std::min(nearest, d);
    }
    if (nearest != INT32_MAX) {
      sum += nearest;
      ++counted;
    }
  }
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
static_assert((kBlueNoiseSize & (kBlueNoiseSize - 1)) == 0);

// An error diffusion kernel: up to two weights to the right on the current row (the dots next in
// scan order) and five weights (dx = -2..2) on each of up to two rows below.
struct Diffusion {
  std::array<int, 2> right;
  std::array<std::array<int, 5>, 2> below;
  int rowsBelow;
  int divisor;  // of the weighted error sum each dot receives

  // The kernel for a row scanned right to left.
  constexpr Diffusion mirrored() const {
    Diffusion m = *this;
    for (auto& row : m.below) std::reverse(row.begin(), row.end());
    return m;
  }
};
constexpr Diffusion kFloydSteinberg = {{7, 0}, {{{0, 3, 5, 1, 0}, {0, 0, 0, 0, 0}}}, 1, 16};
constexpr Diffusion kStucki = {{8, 4}, {{{2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}}, 2, 42};
constexpr Diffusion kBurkes = {{8, 4}, {{{2, 4, 8, 4, 2}, {0, 0, 0, 0, 0}}}, 1, 32};
constexpr Diffusion kSierra = {{5, 3}, {{{2, 4, 5, 4, 2}, {0, 2, 3, 2, 0}}}, 2, 32};
constexpr Diffusion kJarvis = {{7, 5}, {{{3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}}}, 2, 48};
constexpr Diffusion kAtkinson = {{1, 1}, {{{0, 1, 1, 1, 0}, {0, 0, 1, 0, 0}}}, 2, 8};
constexpr Diffusion kSierraLite = {{2, 0}, {{{0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}}}, 1, 4};

// Division rounding to nearest, halves away from zero.
template <int Divisor>
inline int roundDiv(int numerator) {
  return numerator >= 0 ? (numerator + Divisor / 2) / Divisor : -((-numerator + Divisor / 2) / Divisor);
}

// Chooses palette entries for colours of C channels: C = 3 for RGB, C = 1 for grey pictures on a
// palette of greys (where the squared RGB distance is three times the squared grey distance, so
// the nearest entry is the same).
template <int C>
class Chooser;

template <>
class Chooser<3> {
 public:
  explicit Chooser(const QList<QRgb>& palette) : palette_(palette), nearest_(palette) {}
  int pick(const int* v) { return nearest_(v[0], v[1], v[2]); }
  // The entry for v, its colour in `chosen`.
  int pick(const int* v, int* chosen) {
    const int index = pick(v);
    const QRgb c = palette_[index];
    chosen[0] = qRed(c);
    chosen[1] = qGreen(c);
    chosen[2] = qBlue(c);
    return index;
  }
  // RGB32 or RGB888 rows.
  static void readRow(const QImage& source, int y, int* values) {
    const int w = source.width();
    if (source.format() == QImage::Format_RGB888) {
      const uchar* in = source.constScanLine(y);
      for (int i = 0; i < 3 * w; ++i) values[i] = in[i];
      return;
    }
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      values[3 * x] = qRed(in[x]);
      values[3 * x + 1] = qGreen(in[x]);
      values[3 * x + 2] = qBlue(in[x]);
    }
  }

 private:
  const QList<QRgb>& palette_;
  NearestEntry nearest_;
};

template <>
class Chooser<1> {
 public:
  explicit Chooser(const QList<QRgb>& palette) {
    NearestEntry nearest(palette);
    for (int v = 0; v < 256; ++v) {
      const int index = nearest(v, v, v);
      table_[static_cast<size_t>(v)] = (qRed(palette[index]) << 8) | index;
    }
  }
  int pick(const int* v) const { return table_[static_cast<size_t>(v[0])] & 0xFF; }
  // One lookup gives the entry and its grey (the error diffusion's critical path).
  int pick(const int* v, int* chosen) const {
    const int packed = table_[static_cast<size_t>(v[0])];
    chosen[0] = packed >> 8;
    return packed & 0xFF;
  }
  static void readRow(const QImage& source, int y, int* values) {
    const uchar* in = source.constScanLine(y);
    const int w = source.width();
    for (int x = 0; x < w; ++x) values[x] = in[x];
  }

 private:
  std::array<int, 256> table_{};  // grey << 8 | index
};

// A kernel for rows scanned right to left.
template <const Diffusion& K>
struct Mirrored {
  static constexpr Diffusion kernel = K.mirrored();
};

// One row of error diffusion, scanned left to right (Dir 1) or right to left (Dir -1, with the
// kernel already mirrored). The kernel is a template argument so that its weights are constants.
template <int C, const Diffusion& kernel, int Dir>
void diffuseRow(const int* values, int w, int* cur, int* const* below, Chooser<C>& chooser, uchar* out) {
  constexpr int Divisor = kernel.divisor;
  constexpr int kPad = 2;
  int ahead[2][C] = {};  // same-row error for the next two dots in scan order
  for (int i = 0; i < w; ++i) {
    const int x = Dir > 0 ? i : w - 1 - i;
    int v[C];
    const size_t at = static_cast<size_t>(x) * C;
    const size_t cell = static_cast<size_t>(x + kPad) * C;
    for (int c = 0; c < C; ++c)
      v[c] = std::clamp(values[at + c] + roundDiv<Divisor>(cur[cell + c] + ahead[0][c]), 0, 255);
    int chosen[C];
    out[x] = static_cast<uchar>(chooser.pick(v, chosen));
    for (int c = 0; c < C; ++c) {
      const int e = v[c] - chosen[c];
      ahead[0][c] = ahead[1][c] + e * kernel.right[0];
      ahead[1][c] = e * kernel.right[1];
      // Error for dots beyond the left or right edge lands in the padding and error below the
      // last row in a ring slot that is not read again: both are dropped.
      for (int r = 0; r < kernel.rowsBelow; ++r) {
        int* slot = below[r] + cell - 2 * C + c;
        for (size_t k = 0; k < 5; ++k) slot[k * C] += e * kernel.below[static_cast<size_t>(r)][k];
      }
    }
  }
}

template <int C, const Diffusion& kernel>
void diffuse(const QImage& source, const QList<QRgb>& palette, bool serpentine, QImage& target) {
  const int w = source.width();
  const int h = source.height();
  constexpr int kPad = 2;
  constexpr int kRows = 3;
  const size_t rowLen = static_cast<size_t>(w + 2 * kPad) * C;
  // Ring of error rows below the current one (weighted numerators); the error passed along the
  // current row is carried within the row.
  std::vector<int> errors(rowLen * kRows, 0);
  std::vector<int> values(static_cast<size_t>(w) * C);
  Chooser<C> chooser(palette);
  for (int y = 0; y < h; ++y) {
    Chooser<C>::readRow(source, y, values.data());
    int* cur = errors.data() + rowLen * static_cast<size_t>(y % kRows);
    int* const below[2] = {errors.data() + rowLen * static_cast<size_t>((y + 1) % kRows),
                           errors.data() + rowLen * static_cast<size_t>((y + 2) % kRows)};
    uchar* out = target.scanLine(y);
    if (serpentine && (y & 1) != 0)
      diffuseRow<C, Mirrored<kernel>::kernel, -1>(values.data(), w, cur, below, chooser, out);
    else
      diffuseRow<C, kernel, 1>(values.data(), w, cur, below, chooser, out);
    std::fill(cur, cur + rowLen, 0);  // the ring slot is reused for row y + 3
  }
}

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
void reduce(const QImage& source, const QList<QRgb>& palette, int ditherCode, QImage& target) {
  const bool serpentine = (ditherCode & kDitherSerpentine) != 0;
  switch (ditherCode & ~kDitherSerpentine) {
    case kDitherFloydSteinberg:
      return diffuse<C, kFloydSteinberg>(source, palette, serpentine, target);
    case kDitherStucki:
      return diffuse<C, kStucki>(source, palette, serpentine, target);
    case kDitherBurkes:
      return diffuse<C, kBurkes>(source, palette, serpentine, target);
    case kDitherSierra:
      return diffuse<C, kSierra>(source, palette, serpentine, target);
    case kDitherJarvis:
      return diffuse<C, kJarvis>(source, palette, serpentine, target);
    case kDitherAtkinson:
      return diffuse<C, kAtkinson>(source, palette, serpentine, target);
    case kDitherSierraLite:
      return diffuse<C, kSierraLite>(source, palette, serpentine, target);
    case kDitherBayer2:
      return ordered<C>(source, palette, {2, kBayer2}, target);
    case kDitherBayer4:
      return ordered<C>(source, palette, {4, kBayer4}, target);
    case kDitherOrdered:
      return ordered<C>(source, palette, {8, kBayer8}, target);
    case kDitherBlueNoise:
      return ordered<C>(source, palette, {kBlueNoiseSize, kBlueNoiseRanks}, target);
    default:
      return plain<C>(source, palette, target);
  }
}

}  // namespace

QImage reduceToPalette(const QImage& source, const QList<QRgb>& palette, int ditherCode) {
  if (source.isNull() || palette.isEmpty() || palette.size() > 256) return {};
  QList<QRgb> table;
  table.reserve(palette.size());
  for (QRgb c : palette) table.push_back(c | 0xFF000000u);
  const QImage::Format format = source.format();
  const QImage in =
      format == QImage::Format_Grayscale8 || format == QImage::Format_RGB32 || format == QImage::Format_RGB888
          ? source
          : source.convertToFormat(QImage::Format_RGB32);
  QImage target(in.width(), in.height(), QImage::Format_Indexed8);
  target.setColorTable(table);
  const bool greyPalette = std::all_of(table.begin(), table.end(),
                                       [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
  if (in.format() == QImage::Format_Grayscale8 && greyPalette)
    reduce<1>(in, table, ditherCode, target);
  else
    reduce<3>(in.format() == QImage::Format_Grayscale8 ? in.convertToFormat(QImage::Format_RGB32) : in, table,
              ditherCode, target);
  return target;
}

}  // namespace pv::kernels
