#pragma once
// The part of a numbered picture (an input frame) that a reader of it is going to take, so that the
// picture need only be made there: the cut of a creation, in the picture's pixels or, for a cut
// carried over from a picture of another size, in fractions of its width and height.
#include <QRect>
#include <QSize>

#include <vector>

namespace pv {

struct PicturePart {
  enum class Kind {
    kWhole,     // all of it
    kSizeOnly,  // only its size: none of its dots
    kPixels,    // left .. right, top .. bottom in pixels
    kFractions  // the same in fractions of the width and height
  };
  Kind kind = Kind::kWhole;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// A picture's number and the part of it that is going to be taken.
struct FramePart {
  int frame = 0;
  PicturePart part;
};

// The pixels of a picture of `size` that the part may read: its bounds widened to whole pixels with
// a pixel to spare on each side, within the picture. The whole picture for kWhole and for bounds
// that are not finite; an empty rectangle for kSizeOnly.
QRect PixelsOf(const PicturePart& part, QSize size);

// The union of the pixels that the parts of `frame` in `parts` may read.
QRect PixelsOf(const std::vector<FramePart>& parts, int frame, QSize size);

}  // namespace pv
