#pragma once
// Resampling of a picture to a new size, each axis on its own:
//   - an axis that shrinks averages the source area each target pixel covers (box filter with
//     fractional coverage at the cell borders), so every target pixel is a true area average;
//   - an axis that grows repeats source pixels (nearest neighbour: crisp panel dots);
//   - an axis that keeps its length is copied as it is.
// Formats: Grayscale8 stays grey. Indexed8 that only grows (or keeps its size) stays Indexed8 with
// its colour table; an Indexed8 that shrinks on any axis is averaged in RGB32. RGB888 is read as it
// is; every other format is treated as RGB32. The result of both is RGB32.
#include <QImage>

#include "imaging/picture_memory.h"

namespace pv::kernels {

// The picture resized to width x height. Returns a null picture for a null source or a
// non-positive target size, and with the failure when a picture it needs cannot be made.
MadePicture resizePicture(const QImage& source, int width, int height);

}  // namespace pv::kernels
