/*
 * Measures a painter's scale, moves points onto whole device pixels and draws nested frame lines.
 * All of it works from the painter's device transform, so frame edges are rounded in device pixels
 * and converted back to logical ones for the caller.
 */
#include "widgets/bevel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pv {

double DevicePixelsPerPixel(const QPainter& p) {
  const QTransform t = p.deviceTransform();
  // The lower bound keeps later divisions by the scale from dividing by zero.
  return std::max(std::hypot(t.m11(), t.m12()), 1e-6);
}

QPointF SnapToDevicePixel(const QPainter& p, QPointF at) {
  const QTransform t = p.deviceTransform();
  const QPointF device = t.map(at);
  return t.inverted().map(QPointF(std::round(device.x()), std::round(device.y())));
}

QRectF DrawBevel(QPainter& p, const QRectF& area, const QColor& topLeft, const QColor& bottomRight,
                 int steps) {
  const double scale = DevicePixelsPerPixel(p);
  // Ratio 1.5 gives lines of 1 device pixel, ratio 2 gives 2. The tiny addition stops a ratio just
  // under a whole number from losing a pixel.
  const int line = std::max(1, static_cast<int>(std::floor(scale + 1e-9)));
  // Device pixel edges of the area; whole lines inside them.
  int left = static_cast<int>(std::lround(area.left() * scale));
  int top = static_cast<int>(std::lround(area.top() * scale));
  int right = static_cast<int>(std::lround(area.right() * scale));  // exclusive
  int bottom = static_cast<int>(std::lround(area.bottom() * scale));
  p.save();
  p.scale(1.0 / scale, 1.0 / scale);
  for (int i = 0; i < steps && right - left > 0 && bottom - top > 0; ++i) {
    // Right and bottom are filled last, so they own the corners they share.
    p.fillRect(QRect(left, top, right - left, line), topLeft);
    p.fillRect(QRect(left, top, line, bottom - top), topLeft);
    p.fillRect(QRect(right - line, top, line, bottom - top), bottomRight);
    p.fillRect(QRect(left, bottom - line, right - left, line), bottomRight);
    left += line;
    top += line;
    right -= line;
    bottom -= line;
  }
  p.restore();
  return QRectF(QPointF(left / scale, top / scale), QPointF(right / scale, bottom / scale));
}

}  // namespace pv
