#pragma once
// What the program knows of the device's display: its dots, the view area's shape and the screen
// intensities of each primary's four 2-bit values.
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace pv {

struct LevelTable {
  int32_t count = 4;                          // levels read from the settings, at most 4
  std::array<int32_t, 4> levels{0, 0, 0, 0};  // level k: screen intensity of the 2-bit value k
};

inline constexpr std::array<int32_t, 4> kDefaultLevels{0, 85, 170, 255};

// Panel files store each side of a frame minus 1 in one byte.
inline constexpr int32_t kMaxPanelSide = 256;
// The largest extent of the view area per side. Every preview holds a picture of the view's size,
// shown scaled into a holder of 256 x 80 pixels; this keeps those pictures small.
inline constexpr int32_t kMaxViewSide = 2048;

struct PanelGeometry {
  int32_t viewLeft = 45;
  int32_t viewTop = 97;
  int32_t viewRight = 247;   // inclusive
  int32_t viewBottom = 151;  // inclusive
  int32_t width = 160;       // dots per row of every output frame
  int32_t height = 54;       // rows of every output frame
  LevelTable red{4, kDefaultLevels};
  LevelTable green{4, kDefaultLevels};
  LevelTable blue{4, kDefaultLevels};

  // Both edges included; computed in 64 bits and brought into 32 bits, so that no edges overflow.
  int32_t viewWidth() const { return Extent(viewLeft, viewRight); }
  int32_t viewHeight() const { return Extent(viewTop, viewBottom); }

  static int32_t Extent(int32_t first, int32_t last) {
    const int64_t extent = int64_t{last} - first + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(extent, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  }
};

// Brings hand-edited values into the ranges the program works with: the panel's width and height
// into 1..kMaxPanelSide, and the view area's extent to at most kMaxViewSide per side (by moving
// its right or bottom edge). An area whose far edge lies before its near edge is given no extent
// (far edge = near edge - 1). Returns one line for each value changed.
QStringList LimitPanelGeometry(PanelGeometry& geometry);

}  // namespace pv
