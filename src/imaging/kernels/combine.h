#pragma once
// Combining a part of one picture into a rectangle of another.
//
// Real-valued bounds are rounded to whole pixels with round-half-up (floor(v + 0.5)):
//   left = round(dl), top = round(dt), right = round(dl + dw), bottom = round(dt + dh),
//   source origin = (round(sl), round(st)).
// Rounding each edge (not the width) makes adjacent bands with fractional bounds, such as the
// bands of a wipe at y, y + step, y + 2 step, tile the picture without gaps or overlaps.
// Destination pixel (x, y) takes source pixel (sx + x - left, sy + y - top); pixels outside either
// picture are skipped.
#include <QImage>
#include <QRect>

#include "imaging/picture_memory.h"

namespace pv::kernels {

// A real coordinate rounded to a whole pixel under the rule above (clamped far beyond any picture);
// false for a value that is not finite.
bool roundCoordinate(double v, int& out);

// The pixel rectangle of real bounds (left, top, width, height) under the rounding rule above.
// Non-finite values give an empty rectangle.
QRect roundedBounds(double left, double top, double width, double height);

// Combines `source` into `target` (converted to RGB32 when it is not) with a combine flag:
// 800 copy, 768 saturating add per component, 0 bitwise AND, 256 bitwise OR of the 24-bit colour.
// An unknown flag changes nothing. `source` may be of any format. False, the target unchanged, when
// a picture it needs cannot be made.
Made combinePictures(QImage& target, double dl, double dt, double dw, double dh, const QImage& source,
                     double sl, double st, int flags);

}  // namespace pv::kernels
