/*
 * Turns the part of a picture that a reader will take into a pixel rectangle inside that picture,
 * erring on the large side. The overload for a list joins the rectangles of one frame's parts.
 */
#include "imaging/picture_part.h"

#include <cmath>

namespace pv {

QRect PixelsOf(const PicturePart& part, QSize size) {
  const QRect whole(QPoint(0, 0), size);
  double l = part.left, t = part.top, r = part.right, b = part.bottom;
  switch (part.kind) {
    case PicturePart::Kind::kWhole:
      return whole;
    case PicturePart::Kind::kSizeOnly:
      return {};
    case PicturePart::Kind::kFractions:
      l *= size.width();
      r *= size.width();
      t *= size.height();
      b *= size.height();
      break;
    case PicturePart::Kind::kPixels:
      break;
  }
  constexpr double kFar = 1.0e9;
  // The limit also keeps the casts to int below in range.
  for (const double v : {l, t, r, b})
    if (!std::isfinite(v) || std::fabs(v) > kFar) return whole;
  // A cut rounds its left and top edges to whole pixels and reads at most its width from there.
  const double left = std::floor(std::min(l, r)) - 1;
  const double top = std::floor(std::min(t, b)) - 1;
  // With the left edge at 10.5 and the right at 20.2, left is 9 and right is 23, so columns 9 to
  // 22 are read.
  const double right = std::ceil(std::max(l, r)) + 2;
  const double bottom = std::ceil(std::max(t, b)) + 2;
  const QRect read(QPoint(static_cast<int>(left), static_cast<int>(top)),
                   QPoint(static_cast<int>(right) - 1, static_cast<int>(bottom) - 1));
  return read.intersected(whole);
}

QRect PixelsOf(const std::vector<FramePart>& parts, int frame, QSize size) {
  // Starts empty, and stays so when no part names the frame.
  QRect pixels;
  for (const FramePart& p : parts)
    if (p.frame == frame) pixels = pixels.united(PixelsOf(p.part, size));
  return pixels;
}

}  // namespace pv
