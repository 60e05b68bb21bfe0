#pragma once
// The frame rectangle: one record type for the start cut, the end cut and the text frame.
#include <cstdint>

#include "panel/panel_geometry.h"

namespace pv {

struct FrameRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;    // width is Right - Left
  int32_t Bottom = 0;   // height is Bottom - Top
  int32_t FrameNo = 1;  // 1-based input frame the cut lies on
  bool Editing = false;
  int32_t Kind = 0;         // 0 start cut, 1 end cut, 2 text frame
  int32_t Zoom = 100;       // input view zoom (percent) when the cut was last recorded
  int32_t SourceWidth = 0;  // picture size when last recorded; 0 = not recorded
  int32_t SourceHeight = 0;

  int32_t width() const { return Right - Left; }
  int32_t height() const { return Bottom - Top; }
};

inline constexpr int32_t kStartCut = 0;
inline constexpr int32_t kEndCut = 1;
inline constexpr int32_t kTextFrame = 2;

// A fresh cut of the view's shape at the origin: (0, 0)-(view width - 1, view height - 1).
inline FrameRect InitialCut(const PanelGeometry& panel, int kind) {
  FrameRect r;
  r.Right = panel.viewWidth() - 1;
  r.Bottom = panel.viewHeight() - 1;
  r.Kind = kind;
  return r;
}

}  // namespace pv
