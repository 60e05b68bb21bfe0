#pragma once
// Geometry of the input view: where the zoomed picture's view sits in its pane, and which scale
// item a zoom falls on. Plain functions; the window's handlers apply the results.
#include <QRect>

#include <vector>

namespace pv {

// The view's rectangle inside its pane for a displayed picture of width x height. A picture smaller
// than the pane's inner area (the pane less its 1-pixel bevel) is centred; a larger one fills the
// inner area from (1, 1) and scrolls, `scrollBar` pixels being added across for the bar the other
// direction then needs. An offset that comes out as 1 also fills the inner extent.
QRect InputViewPlacement(int width, int height, int paneWidth, int paneHeight, int scrollBar);

// The index of the scale item to select for `zoom`: in an ascending list the first value >= zoom,
// otherwise (descending or a single item) the first value <= zoom; the last item when none fits,
// -1 for an empty list.
int NearestScaleIndex(const std::vector<int>& values, int zoom);

}  // namespace pv
