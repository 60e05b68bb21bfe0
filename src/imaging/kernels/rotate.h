#pragma once
// Rotation of a picture by an angle in hundredths of a degree.
//
// Positive angles turn the picture counter-clockwise as seen on the screen (a text angle that grows
// turns the text the way a screen angle does). With `grow` the result is large enough to hold the
// rotated picture: width = ceil(|w cos a| + |h sin a|), height = ceil(|w sin a| + |h cos a|), the
// rotated picture centred and the uncovered corners filled with `fill`; without it the result
// keeps the source size (centred, corners filled, the rest cut off).
// Sampling is nearest neighbour at pixel centres. Multiples of 90 degrees are exact pixel
// transposes (90 swaps width and height); angles that are multiples of 360 degrees return the
// source unchanged, in its own format. Every other result is RGB32. A picture it needs that cannot be
// made gives a null picture with the failure.
#include <QImage>

#include "imaging/picture_memory.h"

namespace pv::kernels {

MadePicture rotatePicture(const QImage& source, int hundredthsOfDegree, bool grow, QRgb fill);

}  // namespace pv::kernels
