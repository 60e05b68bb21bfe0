#pragma once
// What the program knows of the device's display: its dots, the view area's shape and the screen
// intensities of each primary's four 2-bit values.
#include <array>
#include <cstdint>

namespace pv {

struct LevelTable {
  int32_t count = 4;                          // levels read from the settings, at most 4
  std::array<int32_t, 4> levels{0, 0, 0, 0};  // level k: screen intensity of the 2-bit value k
};

inline constexpr std::array<int32_t, 4> kDefaultLevels{0, 85, 170, 255};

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

  int32_t viewWidth() const { return viewRight - viewLeft + 1; }
  int32_t viewHeight() const { return viewBottom - viewTop + 1; }
};

}  // namespace pv
