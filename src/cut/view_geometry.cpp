/*
 * Computes a placement and a list index from plain numbers, keeping no state, so either function
 * can be called alone and without a window.
 */
#include "cut/view_geometry.h"

namespace pv {

QRect InputViewPlacement(int width, int height, int paneWidth, int paneHeight, int scrollBar) {
  const int innerWidth = paneWidth - 2;
  const int innerHeight = paneHeight - 2;
  int w = width;
  int h = height;
  if (w > innerWidth) h += scrollBar;
  if (h > innerHeight) w += scrollBar;
  int x0 = 1;
  int y0 = 1;
  // In a 202-pixel pane a width of 100 starts at (202 - 100 - 2) / 2 = 50, and 198 gives 1 and is
  // widened to 200.
  if (w < innerWidth) x0 = (paneWidth - w - 2) / 2;
  if (h < innerHeight) y0 = (paneHeight - h - 2) / 2;
  if (x0 == 1) w = innerWidth;
  if (y0 == 1) h = innerHeight;
  return {x0, y0, w, h};
}

int NearestScaleIndex(const std::vector<int>& values, int zoom) {
  if (values.empty()) return -1;
  const bool ascending = values.front() < values.back();
  for (size_t i = 0; i < values.size(); ++i)
    if (ascending ? values[i] >= zoom : values[i] <= zoom) return static_cast<int>(i);
  return static_cast<int>(values.size()) - 1;
}

}  // namespace pv
