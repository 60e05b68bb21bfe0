/*
 * Reduces the frames of a run so that dots over an unchanged source stay put.
 * reduceToPaletteStable decides whether the memory can be continued; if so, unchangedDots compares
 * the frame with memory.reference, and its keep map steers either the diffusion, through KeptDots,
 * or optimisedHalftone, through SearchStart. Otherwise reduceToPalette makes the frame and the
 * memory starts anew. After a continued frame the reference moves only at the dots not kept and
 * the new dots are stored, so both are ready for the next frame.
 */
#include "imaging/kernels/dither_stable.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imaging/kernels/diffusion.h"
#include "imaging/kernels/dither.h"
#include "imaging/kernels/dither_search.h"

namespace pv::kernels {

namespace {

using namespace diffusion;

// Half the largest per-channel distance from an entry to its nearest different entry, rounded up.
int carryLimitOf(const QList<QRgb>& palette) {
  // Greys 0, 100 and 255 have nearest distances 100, 100 and 155, so the limit is 78. A palette of
  // one colour gives 0.
  int largest = 0;
  for (QRgb a : palette) {
    int nearest = 0;
    for (QRgb b : palette) {
      const int d = std::max(
          {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      // Distance 0 is the entry itself or a duplicate, and counting it would hide the real
      // spacing.
      if (d > 0 && (nearest == 0 || d < nearest)) nearest = d;
    }
    largest = std::max(largest, nearest);
  }
  return (largest + 1) / 2;
}

// Dots whose source is unchanged keep their previous entry.
struct KeptDots {
  // Holds references, so the keep map and the previous picture must outlive it and stay unchanged
  // while it is in use.
  const std::vector<uchar>& keep;  // 1 per kept dot, row by row
  const QImage& previous;
  int width;
  int limit;
  const uchar* keepRow = nullptr;
  const uchar* previousRow = nullptr;

  // Must run before kept or keptIndex is asked about a row, as both read through the pointers set
  // here.
  void startRow(int y) {
    keepRow = keep.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    previousRow = previous.constScanLine(y);
  }
  bool kept(int x) const { return keepRow[x] != 0; }
  int keptIndex(int x) const { return previousRow[x]; }
  int carryLimit() const { return limit; }
};

// 1 where no channel of the pixel or of its eight neighbours has moved more than `tolerance` from
// the reference.
template <int C>
std::vector<uchar> unchangedDots(const QImage& source, const QImage& reference, int tolerance) {
  const int w = source.width();
  const int h = source.height();
  // Moved pixels are collected for the whole picture first, because a pixel also affects the row
  // above it. With tolerance 3, a reference of 100 still matches 103 but not 104.
  std::vector<uchar> moved(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  std::vector<int> now(static_cast<size_t>(w) * C), before(static_cast<size_t>(w) * C);
  for (int y = 0; y < h; ++y) {
    Chooser<C>::readRow(source, y, now.data());
    Chooser<C>::readRow(reference, y, before.data());
    uchar* row = moved.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < C; ++c) {
        const size_t at = static_cast<size_t>(x) * C + c;
        if (std::abs(now[at] - before[at]) > tolerance) row[x] = 1;
      }
  }
  std::vector<uchar> keep(moved.size(), 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // One moved pixel frees the 3 x 3 dots around it, or 4 dots in a corner of a larger picture.
      if (moved[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] == 0) continue;
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx)
          keep[static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx)] = 0;
    }
  return keep;
}

// The reference takes the source's colour at every dot chosen afresh.
void updateReference(QImage& reference, const QImage& source, const std::vector<uchar>& keep) {
  // Kept dots hold their old reference, so slow drift adds up: a pixel rising by 1 a frame from
  // 100 is kept up to 103 and chosen afresh at 104. Copying every pixel would hide such a drift
  // for good.
  const int w = source.width();
  const int bytes = source.depth() / 8;
  for (int y = 0; y < source.height(); ++y) {
    const uchar* in = source.constScanLine(y);
    uchar* ref = reference.scanLine(y);
    const uchar* kept = keep.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x)
      if (kept[x] == 0) std::copy_n(in + x * bytes, bytes, ref + x * bytes);
  }
}

template <int C>
QImage reduceKeeping(const QImage& in, const QList<QRgb>& table, DitherChoice dither,
                     StableDitherMemory& memory, int tolerance) {
  const std::vector<uchar> keep = unchangedDots<C>(in, memory.reference, tolerance);
  QImage target(in.width(), in.height(), QImage::Format_Indexed8);
  if (target.isNull()) return target;
  target.setColorTable(table);
  // Refers to memory.dots, which is therefore replaced only after the diffusion has finished.
  const KeptDots dots{keep, memory.dots, in.width(), carryLimitOf(table)};
  withKernel(dither.method,
             [&]<const Diffusion & K>() { diffuse<C, K>(in, table, dither.serpentine, target, dots); });
  updateReference(memory.reference, in, keep);
  memory.dots = target;
  return target;
}

// The form the reduction reads a source in: grey for a grey source on grey entries, RGB888 as it
// is, RGB32 otherwise.
QImage::Format readFormat(const QImage& source, const QList<QRgb>& palette) {
  const QImage::Format format = source.format();
  if (format == QImage::Format_Grayscale8)
    return std::all_of(palette.begin(), palette.end(),
                       [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); })
               ? format
               : QImage::Format_RGB32;
  return format == QImage::Format_RGB888 ? format : QImage::Format_RGB32;
}

}  // namespace

QImage reduceToPaletteStable(const QImage& source, const QList<QRgb>& palette, DitherChoice dither,
                             StableDitherMemory& memory, int tolerance) {
  // Emptying the memory makes the next usable frame start a new run.
  if (source.isNull() || palette.isEmpty() || palette.size() > 256) {
    memory = {};
    return {};
  }
  const QImage::Format format = readFormat(source, palette);
  const QImage in = source.format() == format ? source : source.convertToFormat(format);
  QList<QRgb> table;
  table.reserve(palette.size());
  for (QRgb c : palette) table.push_back(c | 0xFF000000u);
  // The empty callback does nothing; only the result of withKernel is wanted, to tell whether the
  // method has a diffusion kernel.
  const bool diffused = withKernel(dither.method, []<const Diffusion&>() {});
  const bool searched = dither.method == DitherMethod::kOptimised && format == QImage::Format_Grayscale8;
  // Everything that shaped the old dots must match, or they would be kept under other settings.
  // The eye width counts only for the search, and matching size and format let unchangedDots and
  // updateReference walk both pictures together.
  const bool continues =
      (diffused || searched) && !memory.dots.isNull() && memory.dither.method == dither.method &&
      memory.dither.serpentine == dither.serpentine &&
      (!searched || memory.dither.eyeSigma == dither.eyeSigma) && memory.reference.size() == in.size() &&
      memory.reference.format() == format && memory.dots.colorTable() == table;
  if (continues && searched) {
    const std::vector<uchar> keep = unchangedDots<1>(in, memory.reference, tolerance);
    QImage dots = optimisedHalftone(in, table, std::clamp(dither.eyeSigma, kMinEyeSigma, kMaxEyeSigma),
                                    SearchStart{&memory.dots, &keep});
    if (dots.isNull()) {
      memory = {};
      return dots;
    }
    updateReference(memory.reference, in, keep);
    memory.dots = dots;
    return dots;
  }
  if (continues) {
    if (format == QImage::Format_Grayscale8) return reduceKeeping<1>(in, table, dither, memory, tolerance);
    return reduceKeeping<3>(in, table, dither, memory, tolerance);
  }
  QImage dots = reduceToPalette(source, palette, dither);
  // Cleared before the null test, so a failed frame leaves no stale run behind.
  memory = {};
  if (dots.isNull()) return dots;
  // A deep copy owns its pixels, so the reference survives even if the source wraps a buffer that
  // is reused for the next frame.
  memory.reference = in.copy();
  memory.dots = dots;
  memory.dither = dither;
  return dots;
}

}  // namespace pv::kernels
