#pragma once
// The error diffusion engine shared by the plain and the frame-stable colour reduction: the nearest
// palette entry, the kernels and the raster loop. Internal to the kernels.
#include <QImage>
#include <QList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/lead.h"

namespace pv::kernels::diffusion {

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
inline constexpr Diffusion kFloydSteinberg = {{7, 0}, {{{0, 3, 5, 1, 0}, {0, 0, 0, 0, 0}}}, 1, 16};
inline constexpr Diffusion kStucki = {{8, 4}, {{{2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}}, 2, 42};
inline constexpr Diffusion kBurkes = {{8, 4}, {{{2, 4, 8, 4, 2}, {0, 0, 0, 0, 0}}}, 1, 32};
inline constexpr Diffusion kSierra = {{5, 3}, {{{2, 4, 5, 4, 2}, {0, 2, 3, 2, 0}}}, 2, 32};
inline constexpr Diffusion kJarvis = {{7, 5}, {{{3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}}}, 2, 48};
inline constexpr Diffusion kAtkinson = {{1, 1}, {{{0, 1, 1, 1, 0}, {0, 0, 1, 0, 0}}}, 2, 8};
inline constexpr Diffusion kSierraLite = {{2, 0}, {{{0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}}}, 1, 4};

// Runs f.template operator()<K>() with the kernel K of an error diffusion method; false, without
// calling f, for any other method.
template <class F>
bool withKernel(DitherMethod method, F&& f) {
  switch (method) {
    case DitherMethod::kFloydSteinberg:
      f.template operator()<kFloydSteinberg>();
      return true;
    case DitherMethod::kStucki:
      f.template operator()<kStucki>();
      return true;
    case DitherMethod::kBurkes:
      f.template operator()<kBurkes>();
      return true;
    case DitherMethod::kSierra:
      f.template operator()<kSierra>();
      return true;
    case DitherMethod::kJarvis:
      f.template operator()<kJarvis>();
      return true;
    case DitherMethod::kAtkinson:
      f.template operator()<kAtkinson>();
      return true;
    case DitherMethod::kSierraLite:
      f.template operator()<kSierraLite>();
      return true;
    default:
      return false;
  }
}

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
  // The colour of entry `index` in `chosen`.
  void colour(int index, int* chosen) const {
    const QRgb c = palette_[index];
    chosen[0] = qRed(c);
    chosen[1] = qGreen(c);
    chosen[2] = qBlue(c);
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
    for (qsizetype i = 0; i < palette.size() && i < 256; ++i)
      greys_[static_cast<size_t>(i)] = qRed(palette[i]);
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
  void colour(int index, int* chosen) const { chosen[0] = greys_[static_cast<size_t>(index)]; }
  static void readRow(const QImage& source, int y, int* values) {
    const uchar* in = source.constScanLine(y);
    const int w = source.width();
    for (int x = 0; x < w; ++x) values[x] = in[x];
  }

 private:
  std::array<int, 256> table_{};  // grey << 8 | index
  std::array<int, 256> greys_{};  // grey of each entry
};

// A kernel for rows scanned right to left.
template <const Diffusion& K>
struct Mirrored {
  static inline constexpr Diffusion kernel = K.mirrored();
};

// Every dot is chosen afresh: the plain error diffusion.
struct FreeDots {
  void startRow(int) {}
  bool kept(int) const { return false; }
  int keptIndex(int) const { return 0; }
  int carryLimit() const { return 0; }
};

// One row of error diffusion, scanned left to right (Dir 1) or right to left (Dir -1, with the
// kernel already mirrored). The kernel is a template argument so that its weights are constants.
// A dot that `dots` keeps takes its given entry instead of the nearest one; its error, limited to
// +-carryLimit(), is passed on like any other.
template <int C, const Diffusion& kernel, int Dir, class Dots>
void diffuseRow(const int* values, int w, int* cur, int* const* below, Chooser<C>& chooser, uchar* out,
                const Dots& dots) {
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
    const bool kept = dots.kept(x);
    if (kept) {
      const int index = dots.keptIndex(x);
      chooser.colour(index, chosen);
      out[x] = static_cast<uchar>(index);
    } else {
      out[x] = static_cast<uchar>(chooser.pick(v, chosen));
    }
    for (int c = 0; c < C; ++c) {
      const int e =
          kept ? std::clamp(v[c] - chosen[c], -dots.carryLimit(), dots.carryLimit()) : v[c] - chosen[c];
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

template <int C, const Diffusion& kernel, class Dots = FreeDots>
void diffuse(const QImage& source, const QList<QRgb>& palette, bool serpentine, QImage& target,
             Dots dots = {}) {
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
    dots.startRow(y);
    if (serpentine && (y & 1) != 0)
      diffuseRow<C, Mirrored<kernel>::kernel, -1>(values.data(), w, cur, below, chooser, out, dots);
    else
      diffuseRow<C, kernel, 1>(values.data(), w, cur, below, chooser, out, dots);
    std::fill(cur, cur + rowLen, 0);  // the ring slot is reused for row y + 3
  }
}

}  // namespace pv::kernels::diffusion
