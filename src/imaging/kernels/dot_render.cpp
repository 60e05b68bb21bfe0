#include "imaging/kernels/dot_render.h"

#include "imaging/kernels/resample.h"

#include <algorithm>
#include <array>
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
      levels[static_cast<size_t>(i)] = static_cast<uchar>(std::min(i, 3));
    } else {
      const QRgb c = i < table.size() ? table[i] : 0u;
      const int v = std::max({qRed(c), qGreen(c), qBlue(c)});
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
  const double radius = (scale - gap) / 2.0;
  for (int y = 0; y < scale; ++y)
    for (int x = 0; x < scale; ++x) {
      const double dx = x + 0.5 - radius;
      const double dy = y + 0.5 - radius;
      const bool inside = x < scale - gap && y < scale - gap && dx * dx + dy * dy <= radius * radius + 0.5;
      mask[static_cast<size_t>(y * scale + x)] = inside;
    }
  return mask;
}

QImage renderDotCells(const QImage& levels, const QList<QRgb>& table, int scale, const std::vector<bool>& mask) {
  const int w = levels.width();
  const int h = levels.height();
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

QImage renderDotsAtSize(const QImage& levels, const QList<QRgb>& table, QSize size) {
  if (levels.isNull() || size.isEmpty()) return {};
  const auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
  const int scale = std::clamp(std::max(ceilDiv(size.width(), levels.width()), ceilDiv(size.height(), levels.height())),
                               1, 32);
  const QImage cells = renderDotCells(levels, table, scale, dotCellMask(scale, true));
  if (cells.isNull() || cells.size() == size) return cells;
  // Each pixel the area average of the cells it covers.
  return resizePicture(cells, size.width(), size.height());
}

QImage sampleEnlargedDots(const QImage& enlarged, QSize dots) {
  if (enlarged.format() != QImage::Format_Indexed8 || dots.isEmpty() || enlarged.width() < dots.width() ||
      enlarged.height() < dots.height())
    return {};
  QImage out(dots, QImage::Format_Indexed8);
  if (out.isNull()) return out;
  out.setColorTable(enlarged.colorTable());
  const qint64 w = enlarged.width(), h = enlarged.height();
  for (int y = 0; y < dots.height(); ++y) {
    const uchar* src = enlarged.constScanLine(static_cast<int>((2 * y + 1) * h / (2 * dots.height())));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < dots.width(); ++x) dst[x] = src[(2 * x + 1) * w / (2 * dots.width())];
  }
  return out;
}

}  // namespace pv::kernels
