/*
 * Turns frames into pictures of levels 0..3 and draws each dot as a cell of pixels. dotLevels
 * supplies the levels and dotCellMask says which pixels of a cell are lit; renderDotCells paints
 * cells at a whole scale, while renderDotsInto draws at a whole scale row by row and shrinks the
 * drawing to the target with weights from boxTaps. sampleEnlargedDots goes the other way, reading
 * one pixel per cell. The drawing functions share one table layout: the level colours first, then
 * the gap at kDotGapIndex.
 */
#include "imaging/kernels/dot_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace pv::kernels {

namespace {

// The level 0..3 of every value of an Indexed8 picture: the value itself for a 4-entry table, else
// the brightness of its table entry.
std::array<uchar, 256> levelTable(const QImage& frame) {
  std::array<uchar, 256> levels{};
  const QList<QRgb> table = frame.colorTable();
  for (int i = 0; i < 256; ++i) {
    if (table.size() == 4) {
      // A pixel value beyond the four entries is read as level 3.
      levels[static_cast<size_t>(i)] = static_cast<uchar>(std::min(i, 3));
    } else {
      // Values without a table entry count as black, so every byte a pixel can hold has a defined
      // level.
      const QRgb c = i < table.size() ? table[i] : 0u;
      const int v = std::max({qRed(c), qGreen(c), qBlue(c)});
      // Rounds v / 85 to the nearest level: 42 gives 253 / 255 = 0 and 43 gives 256 / 255 = 1. The
      // other steps fall at 128 and 213.
      levels[static_cast<size_t>(i)] = static_cast<uchar>((v * 3 + 127) / 255);
    }
  }
  return levels;
}

}  // namespace

QImage dotLevels(const QImage& frame) {
  if (frame.format() == QImage::Format_Indexed8) {
    const std::array<uchar, 256> levels = levelTable(frame);
    QImage out(frame.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
      const uchar* src = frame.constScanLine(y);
      uchar* dst = out.scanLine(y);
      for (int x = 0; x < frame.width(); ++x) dst[x] = levels[src[x]];
    }
    return out;
  }
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  QImage out(frame.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      // The same rounding as in levelTable, so a colour gets the same level here as through a
      // colour table that does not have exactly four entries.
      const int v = std::max({qRed(src[x]), qGreen(src[x]), qBlue(src[x])});
      dst[x] = static_cast<uchar>((v * 3 + 127) / 255);
    }
  }
  return out;
}

std::vector<bool> dotCellMask(int scale, bool dots) {
  std::vector<bool> mask(static_cast<size_t>(scale * scale), true);
  if (!dots || scale == 1) return mask;
  const int gap = std::max(1, scale / 4);
  // Serves as both the dot's radius and its centre coordinate, which puts the dot at the cell's
  // top left and leaves the gap at the right and bottom.
  const double radius = (scale - gap) / 2.0;
  for (int y = 0; y < scale; ++y)
    for (int x = 0; x < scale; ++x) {
      const double dx = x + 0.5 - radius;
      const double dy = y + 0.5 - radius;
      // The extra 0.5 keeps small dots full. At scale 4 the gap is 1 and the radius 1.5, so a
      // corner has 1 + 1 = 2 <= 2.75 and the dot is a 3x3 square. At scale 8 the radius is 3 and a
      // corner has 12.5 > 9.5, so the 6x6 dot loses its four corners.
      const bool inside = x < scale - gap && y < scale - gap && dx * dx + dy * dy <= radius * radius + 0.5;
      mask[static_cast<size_t>(y * scale + x)] = inside;
    }
  return mask;
}

QImage renderDotCells(const QImage& levels, const QList<QRgb>& table, int scale,
                      const std::vector<bool>& mask) {
  const int w = levels.width();
  const int h = levels.height();
  // Level values are written out as colour indices unchanged, so they must already be 0..3, and
  // the mask must hold scale * scale entries.
  QImage out(w * scale, h * scale, QImage::Format_Indexed8);
  if (out.isNull()) return out;
  out.setColorTable(table);
  const auto rowBytes = static_cast<size_t>(w) * static_cast<size_t>(scale);
  const auto maskRow = [&](int sy) { return mask.begin() + static_cast<ptrdiff_t>(sy) * scale; };
  for (int y = 0; y < h; ++y) {
    const uchar* src = levels.constScanLine(y);
    for (int sy = 0; sy < scale; ++sy) {
      uchar* dst = out.scanLine(y * scale + sy);
      // A sub-row whose mask row repeats an earlier one repeats that pixel row.
      int same = 0;
      while (same < sy && !std::equal(maskRow(same), maskRow(same) + scale, maskRow(sy))) ++same;
      // With the dots mask at scale 4, row 0 is painted, rows 1 and 2 are copied from it, and row
      // 3, which is all gap, is painted again.
      if (same < sy) {
        std::memcpy(dst, out.constScanLine(y * scale + same), rowBytes);
        continue;
      }
      const auto cellMask = maskRow(sy);
      for (int x = 0; x < w; ++x) {
        uchar* cell = dst + static_cast<ptrdiff_t>(x) * scale;
        for (int sx = 0; sx < scale; ++sx) cell[sx] = cellMask[sx] ? src[x] : kDotGapIndex;
      }
    }
  }
  return out;
}

namespace {

// The box filter from `from` source pixels to `to` <= `from` target pixels: target pixel i averages
// the source span [i * from / to, (i + 1) * from / to), border pixels weighted by their overlap.
struct BoxTaps {
  std::vector<int> first;      // per target pixel: its first source pixel
  std::vector<int> count;      // and how many it reads
  std::vector<float> weights;  // per target pixel, `count` weights summing to 1, one after another
};

// Going from 6 to 4 gives a step of 1.5: target 0 reads sources 0 and 1 with weights 2/3 and 1/3,
// target 1 reads sources 1 and 2 with 1/3 and 2/3. The weights have no index of their own, so a
// reader must walk the targets in order with a running counter.
BoxTaps boxTaps(int from, int to) {
  BoxTaps taps;
  taps.first.resize(static_cast<size_t>(to));
  taps.count.resize(static_cast<size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double begin = i * step;
    const double end = (i + 1) * step;
    const int first = static_cast<int>(begin);
    // The cap stops a rounding error in `end` from adding a source pixel past the last one.
    const int last = std::min(static_cast<int>(std::ceil(end)), from);
    taps.first[static_cast<size_t>(i)] = first;
    taps.count[static_cast<size_t>(i)] = last - first;
    for (int j = first; j < last; ++j)
      taps.weights.push_back(
          static_cast<float>((std::min<double>(j + 1, end) - std::max<double>(j, begin)) / step));
  }
  return taps;
}

}  // namespace

void renderDotsInto(const QImage& levels, const QList<QRgb>& table, QImage& target) {
  const int w = levels.width(), h = levels.height();
  const int tw = target.width(), th = target.height();
  // Leaves the target as it was, and comes before the divisions by w and h below.
  if (levels.isNull() || target.isNull() || table.size() <= kDotGapIndex) return;
  const auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
  // For 128x32 levels in a 300x80 target both shares round up to 3, so a 384x96 drawing is shrunk.
  // The larger share wins, so neither direction has to be enlarged until the cap of 32 is reached.
  const int scale = std::clamp(std::max(ceilDiv(tw, w), ceilDiv(th, h)), 1, 32);
  const std::vector<bool> mask = dotCellMask(scale, true);
  const int sw = w * scale, sh = h * scale;
  const QRgb gap = table[kDotGapIndex] | 0xFF000000u;
  std::array<QRgb, kDotGapIndex + 1> opaque{};
  for (int i = 0; i <= kDotGapIndex; ++i) opaque[static_cast<size_t>(i)] = table[i] | 0xFF000000u;
  // One row of the drawing at `scale` as colour table indices.
  thread_local std::vector<uchar> indices;
  indices.resize(static_cast<size_t>(sw));
  const auto drawRow = [&](int v) {
    const uchar* levelRow = levels.constScanLine(v / scale);
    const auto maskRow = mask.begin() + static_cast<ptrdiff_t>(v % scale) * scale;
    uchar* out = indices.data();
    for (int x = 0; x < w; ++x) {
      const auto level = static_cast<uchar>(std::min<int>(levelRow[x], 3));
      for (int sx = 0; sx < scale; ++sx) *out++ = maskRow[sx] ? level : static_cast<uchar>(kDotGapIndex);
    }
  };

  // At an exact multiple each target pixel is one drawing pixel, so the filter is skipped.
  if (tw == sw && th == sh) {
    for (int v = 0; v < sh; ++v) {
      drawRow(v);
      auto* line = reinterpret_cast<QRgb*>(target.scanLine(v));
      for (int u = 0; u < sw; ++u) line[u] = opaque[indices[static_cast<size_t>(u)]];
    }
    return;
  }

  std::array<float, 3 * (kDotGapIndex + 1)> colours{};
  for (size_t i = 0; i < opaque.size(); ++i) {
    colours[3 * i] = static_cast<float>(qRed(opaque[i]));
    colours[3 * i + 1] = static_cast<float>(qGreen(opaque[i]));
    colours[3 * i + 2] = static_cast<float>(qBlue(opaque[i]));
  }
  // Beyond the scale cap the target is larger than the drawing. The filter then runs one to one
  // and the rest of the target stays in the gap colour.
  const int cw = std::min(tw, sw), ch = std::min(th, sh);
  const BoxTaps across = boxTaps(sw, cw);
  const BoxTaps down = boxTaps(sh, ch);
  // Each row of the drawing filtered across, then the rows filtered down.
  thread_local std::vector<float> rows;
  rows.resize(static_cast<size_t>(sh) * static_cast<size_t>(cw) * 3);
  for (int v = 0; v < sh; ++v) {
    drawRow(v);
    float* out = rows.data() + static_cast<size_t>(v) * static_cast<size_t>(cw) * 3;
    // Restarts for each row, because all rows share the same horizontal weights.
    size_t tap = 0;
    for (int x = 0; x < cw; ++x) {
      float r = 0, g = 0, b = 0;
      const uchar* in = indices.data() + across.first[static_cast<size_t>(x)];
      for (int k = 0; k < across.count[static_cast<size_t>(x)]; ++k, ++tap) {
        const float weight = across.weights[tap];
        const float* c = colours.data() + 3 * in[k];
        r += weight * c[0];
        g += weight * c[1];
        b += weight * c[2];
      }
      out[3 * x] = r;
      out[3 * x + 1] = g;
      out[3 * x + 2] = b;
    }
  }
  thread_local std::vector<float> sum;
  // Unlike the horizontal counter, this one runs on through all target rows, as each row has
  // weights of its own.
  size_t tap = 0;
  for (int y = 0; y < th; ++y) {
    auto* line = reinterpret_cast<QRgb*>(target.scanLine(y));
    std::fill(line, line + tw, gap);
    // Rows past the drawing have no entry in `down` and must be skipped before it is read.
    if (y >= ch) continue;
    sum.assign(static_cast<size_t>(cw) * 3, 0.0f);
    const int first = down.first[static_cast<size_t>(y)];
    for (int k = 0; k < down.count[static_cast<size_t>(y)]; ++k, ++tap) {
      const float weight = down.weights[tap];
      const float* row = rows.data() + static_cast<size_t>(first + k) * static_cast<size_t>(cw) * 3;
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += weight * row[i];
    }
    for (int x = 0; x < cw; ++x) {
      const float* c = sum.data() + 3 * x;
      // Adding 0.5 rounds to nearest, and the clamp catches float sums that drift slightly outside
      // the byte range.
      line[x] = qRgb(std::clamp(static_cast<int>(c[0] + 0.5f), 0, 255),
                     std::clamp(static_cast<int>(c[1] + 0.5f), 0, 255),
                     std::clamp(static_cast<int>(c[2] + 0.5f), 0, 255));
    }
  }
}

QImage renderDotsAtSize(const QImage& levels, const QList<QRgb>& table, QSize size) {
  if (levels.isNull() || size.isEmpty()) return {};
  QImage target(size, QImage::Format_RGB32);
  if (target.isNull()) return target;
  renderDotsInto(levels, table, target);
  return target;
}

QImage sampleEnlargedDots(const QImage& enlarged, QSize dots) {
  if (enlarged.format() != QImage::Format_Indexed8 || dots.isEmpty() || enlarged.width() < dots.width() ||
      enlarged.height() < dots.height())
    return {};
  QImage out(dots, QImage::Format_Indexed8);
  if (out.isNull()) return out;
  out.setColorTable(enlarged.colorTable());
  // 64-bit sizes keep the products below from overflowing an int on large pictures.
  const qint64 w = enlarged.width(), h = enlarged.height();
  for (int y = 0; y < dots.height(); ++y) {
    const uchar* src = enlarged.constScanLine(static_cast<int>((2 * y + 1) * h / (2 * dots.height())));
    uchar* dst = out.scanLine(y);
    // For 4 dots across 12 pixels the columns read are 1, 4, 7 and 10, the middle of each
    // three-pixel cell. At equal sizes every pixel maps to itself.
    for (int x = 0; x < dots.width(); ++x) dst[x] = src[(2 * x + 1) * w / (2 * dots.width())];
  }
  return out;
}

}  // namespace pv::kernels
