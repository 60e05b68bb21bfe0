#pragma once
// Frame lines drawn in whole device pixels, so that the four sides of a frame are equally thick at
// every device pixel ratio (1.5 gave one pixel on two sides and two on the others).
#include <QColor>
#include <QRectF>

class QPainter;

namespace pv {

// The painter's device pixels per logical pixel (its scale, HiDPI included).
double DevicePixelsPerPixel(const QPainter& p);

// The point nearest to `at` that lies on a whole device pixel, so that a picture drawn there is not
// resampled.
QPointF SnapToDevicePixel(const QPainter& p, QPointF at);

// Draws `steps` nested frame lines inside `area` (logical pixels): top and left in `topLeft`, right
// and bottom in `bottomRight`, each line the whole number of device pixels nearest below one
// logical pixel (at least one). Returns the area inside the lines.
QRectF DrawBevel(QPainter& p, const QRectF& area, const QColor& topLeft, const QColor& bottomRight,
                 int steps = 1);

}  // namespace pv
