#include "imaging/kernels/rotate.h"

#include "imaging/picture_memory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pv::kernels {

namespace {

// Exact quarter turns counter-clockwise: destination (x, y) reads source (sx, sy).
QImage quarterTurns(const QImage& in, int quarters) {
  const int w = in.width(), h = in.height();
  const bool swap = quarters % 2 == 1;
  const int ow = swap ? h : w, oh = swap ? w : h;
  QImage out = NewPicture(ow, oh, QImage::Format_RGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < oh; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < ow; ++x) {
      int sx = x, sy = y;
      switch (quarters) {
        case 1:
          sx = w - 1 - y;
          sy = x;
          break;  // 90: the right edge comes to the top
        case 2:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;  // 180
        default:
          sx = y;
          sy = h - 1 - x;
          break;  // 270
      }
      dst[x] = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
    }
  }
  return out;
}

// ceil that ignores rounding noise of the trigonometry just above a whole number.
int ceilLength(double v) { return std::max(1, static_cast<int>(std::ceil(v - 1e-6))); }

}  // namespace

MadePicture rotatePicture(const QImage& source, int hundredthsOfDegree, bool grow, QRgb fill) {
  if (source.isNull()) return {};
  const int angle = ((hundredthsOfDegree % 36000) + 36000) % 36000;
  if (angle == 0) return {source, {}};
  const QImage in =
      source.format() == QImage::Format_RGB32 ? source : ConvertPicture(source, QImage::Format_RGB32);
  if (in.isNull()) return MadePicture::Of({}, source.size());
  if (angle % 9000 == 0 && (grow || in.width() == in.height() || angle == 18000)) {
    const QSize turned = angle == 18000 ? in.size() : in.size().transposed();
    return MadePicture::Of(quarterTurns(in, angle / 9000), turned);
  }

  const double radians = angle / 100.0 * std::numbers::pi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const int w = in.width(), h = in.height();
  const int ow = grow ? ceilLength(std::fabs(w * c) + std::fabs(h * s)) : w;
  const int oh = grow ? ceilLength(std::fabs(w * s) + std::fabs(h * c)) : h;
  QImage out = NewPicture(ow, oh, QImage::Format_RGB32);
  if (out.isNull()) return MadePicture::Of({}, QSize(ow, oh));
  const QRgb fillColour = fill | 0xFF000000u;
  // Screen coordinates (y down): a counter-clockwise turn maps (u, v) to (u c + v s, -u s + v c);
  // each destination pixel centre is turned back to find its source pixel.
  const double ocx = ow / 2.0, ocy = oh / 2.0, icx = w / 2.0, icy = h / 2.0;
  for (int y = 0; y < oh; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    const double v = y + 0.5 - ocy;
    for (int x = 0; x < ow; ++x) {
      const double u = x + 0.5 - ocx;
      const double sxf = u * c - v * s + icx;
      const double syf = u * s + v * c + icy;
      const int sx = static_cast<int>(std::floor(sxf));
      const int sy = static_cast<int>(std::floor(syf));
      dst[x] = (sx >= 0 && sy >= 0 && sx < w && sy < h)
                   ? reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx] | 0xFF000000u
                   : fillColour;
    }
  }
  return {out, {}};
}

}  // namespace pv::kernels
