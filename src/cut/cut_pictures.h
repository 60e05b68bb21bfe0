#pragma once
// Cutting a picture to the panel's dots: the cut's part of the picture, resampled to exactly
// panelW x panelH, whatever the cut's aspect. Both return false, with the size, when a picture on the
// way cannot be made; target then holds no usable cut.
#include "cut/frame_rect.h"
#include "imaging/lead.h"
#include "imaging/picture_part.h"

namespace pv {

// The cut, in pixels of the picture shown at `zoom` percent, copied out of picture's bitmap into
// target and resized to the panel. Sets picture's PaintZoomFactor to zoom. A zoom of 0 or less is
// read as 100.
Made CutToPanelBitmap(const FrameRect& cut, TLEAD& picture, int zoom, TLEAD& target, int panelW, int panelH);

// Step j of s from the start cut to the end cut, both carried as fractions of the picture each was
// recorded on (so pictures of different sizes are cut at the same relative place), applied to
// picture's bitmap. A fraction above 1.0 is 1.0; a cut whose SourceWidth or SourceHeight is 0 has
// fraction 0 on that axis; a Zoom of 0 or less is read as 100. Sets picture's PaintZoomFactor to 100.
Made CutInterpolated(TLEAD& picture, const FrameRect& start, const FrameRect& end, int s, int j,
                     TLEAD& target, int panelW, int panelH);

// The parts of their pictures that CutToPanelBitmap and CutInterpolated take with the same
// arguments.
PicturePart PartOfCut(const FrameRect& cut, int zoom);
PicturePart PartOfInterpolated(const FrameRect& start, const FrameRect& end, int s, int j);

}  // namespace pv
