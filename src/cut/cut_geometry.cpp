/*
 * Turns pointer positions and drag steps on the input view into changed cut rectangles, scroll
 * offsets and status texts. A drag starts from the code that CutHitTest returns; DragCut takes
 * that code with each step, rejects steps that do nothing or would turn the cut inside out, and
 * hands the rest to one of the move or resize functions, which write the edges of the caller's
 * rectangle in place. Edge sums are done in 64 bits and clamped when stored, so extreme
 * coordinates saturate instead of wrapping. Nothing is remembered between calls: the rectangle
 * passed in is the whole state.
 */
#include "cut/cut_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pv {

namespace {

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined in C++.
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t Narrow(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// These four tests read a code as a cell of a 3 x 3 grid and hold only for 1..9: code 0 would
// count as both top row and right column, so callers rule it out first. Code 5 is in none of them.
bool InTopRow(int c) { return c <= 3; }
bool InBottomRow(int c) { return c >= 7; }
bool InLeftColumn(int c) { return c % 3 == 1; }
bool InRightColumn(int c) { return c % 3 == 0; }

}  // namespace

int CutHitTest(int ox, int oy, const FrameRect& rect, int x, int y) {
  const int64_t l = int64_t{ox} + rect.Left;
  const int64_t r = int64_t{ox} + rect.Right;
  const int64_t t = int64_t{oy} + rect.Top;
  const int64_t b = int64_t{oy} + rect.Bottom;
  if (x < l - 2 || x > r + 2 || y < t - 2 || y > b + 2) return 0;
  // With l = 100 and r = 200, x from 98 to 102 gives column 1, 103 to 197 column 2 and 198 to 202
  // column 3. The left band is tested first, so it wins on a cut so narrow that the bands overlap.
  int code = x < l + 3 ? 1 : (x < r - 2 ? 2 : 3);
  if (y < t + 3) {
    code += 0;
  } else if (y < b - 2) {
    code += 3;
  } else {
    code += 6;
  }
  return code;
}

CutCursor CursorOfHitCode(int hitCode) {
  switch (hitCode) {
    case 1:
    case 9:
      return CutCursor::DiagonalTLBR;
    case 3:
    case 7:
      return CutCursor::DiagonalTRBL;
    case 2:
    case 8:
      return CutCursor::Vertical;
    case 4:
    case 6:
      return CutCursor::Horizontal;
    case 5:
      return CutCursor::Move;
    default:
      return CutCursor::Default;
  }
}

bool DragStepRefused(const FrameRect& cut, int c, int dx, int dy) {
  if (InTopRow(c) && int64_t{cut.Top} + dy >= cut.Bottom) return true;
  if (InBottomRow(c) && int64_t{cut.Bottom} + dy <= cut.Top) return true;
  if (InLeftColumn(c) && int64_t{cut.Left} + dx >= cut.Right) return true;
  if (InRightColumn(c) && int64_t{cut.Right} + dx <= cut.Left) return true;
  return false;
}

void MoveCut(FrameRect& cut, int dx, int dy, int W, int H) {
  const int64_t w = int64_t{cut.Right} - cut.Left;
  const int64_t h = int64_t{cut.Bottom} - cut.Top;
  int64_t l = std::max<int64_t>(int64_t{cut.Left} + dx, 0);
  // The size was taken before any edge changed, and this limit comes after the one at 0. A cut 150
  // wide on a picture 100 wide gets l = -50 and its right edge at 100.
  l = std::min<int64_t>(l, W - w);
  int64_t t = std::max<int64_t>(int64_t{cut.Top} + dy, 0);
  t = std::min<int64_t>(t, H - h);
  cut.Left = Narrow(l);
  cut.Top = Narrow(t);
  cut.Right = Narrow(l + w);
  cut.Bottom = Narrow(t + h);
}

void ResizeCut(FrameRect& cut, int dx, int dy, int c, int W, int H) {
  if (InTopRow(c)) {
    int64_t v = std::max<int64_t>(int64_t{cut.Top} + dy, 0);
    // The 10-pixel minimum is applied after the picture limit, so it wins where both cannot hold.
    cut.Top = Narrow(std::min<int64_t>(v, int64_t{cut.Bottom} - 10));
  }
  if (InBottomRow(c)) {
    int64_t v = std::min<int64_t>(int64_t{cut.Bottom} + dy, H);
    cut.Bottom = Narrow(std::max<int64_t>(v, int64_t{cut.Top} + 10));
  }
  if (InLeftColumn(c)) {
    int64_t v = std::max<int64_t>(int64_t{cut.Left} + dx, 0);
    cut.Left = Narrow(std::min<int64_t>(v, int64_t{cut.Right} - 10));
  }
  if (InRightColumn(c)) {
    int64_t v = std::min<int64_t>(int64_t{cut.Right} + dx, W);
    cut.Right = Narrow(std::max<int64_t>(v, int64_t{cut.Left} + 10));
  }
}

void ResizeCutKeepingAspect(FrameRect& cut, int dx, int dy, int c, int A, int B, int W, int H) {
  // Both A and B serve as divisors below, and code 5 has no edge to drag.
  if (A <= 0 || B <= 0 || c < 1 || c > 9 || c == 5) return;
  const int64_t a = A;
  const int64_t b = B;
  const int64_t left = cut.Left, top = cut.Top, right = cut.Right, bottom = cut.Bottom;
  const int64_t w0 = right - left;
  const int64_t h0 = bottom - top;

  // Pointer movement becomes growth: dragging a left or top handle towards smaller coordinates
  // enlarges the cut, so the sign flips there.
  const int64_t gx = InLeftColumn(c) ? -int64_t{dx} : int64_t{dx};
  const int64_t gy = c < 5 ? -int64_t{dy} : int64_t{dy};
  // One side follows the pointer and the other is derived from it. Edge handles use their own
  // axis; a corner uses the longer side, so on a cut wider than high the vertical movement has no
  // effect.
  const bool widthDrives = (c % 2 == 1) ? (h0 <= w0) : (c == 4 || c == 6);

  int64_t nw = 0;
  int64_t nh = 0;
  auto heightOf = [&] { nh = nw * b / a; };  // (w)
  auto widthOf = [&] { nw = nh * a / b; };   // (h)
  if (widthDrives) {
    nw = std::max<int64_t>(w0 + gx, 10);
    heightOf();
    // When the derived side falls below 10 it is raised and the driving side recomputed. With A:B
    // = 4:1 and nw = 30, nh would be 7; it becomes 10 and nw 40.
    if (nh < 10) {
      nh = 10;
      widthOf();
    }
  } else {
    nh = std::max<int64_t>(h0 + gy, 10);
    widthOf();
    if (nw < 10) {
      nw = 10;
      heightOf();
    }
  }

  const int64_t cx = (left + right) / 2;
  const int64_t cy = (top + bottom) / 2;
  // Limits shared by several handles.
  auto limitLeftGrowth = [&] {  // the right edge stays
    if (right - nw < 0) {
      nw = right;
      heightOf();
    }
  };
  auto limitRightGrowth = [&] {  // the left edge stays
    if (left + nw > W) {
      nw = W - left;
      heightOf();
    }
  };
  auto limitUpGrowth = [&] {  // the bottom edge stays
    if (bottom - nh < 0) {
      nh = bottom;
      widthOf();
    }
  };
  auto limitDownGrowth = [&] {  // the top edge stays
    if (top + nh > H) {
      nh = H - top;
      widthOf();
    }
  };
  // The cut grows equally to both sides of the centre line, so the nearer picture edge decides.
  // With cx = 30 and nw = 80 the left edge would be at -10, so nw becomes 60.
  auto limitAroundCx = [&] {
    if (cx - nw / 2 < 0) {
      nw = 2 * cx;
      heightOf();
    }
    if (cx + nw / 2 > W) {
      nw = 2 * (W - cx);
      heightOf();
    }
  };
  auto limitAroundCy = [&] {
    if (cy - nh / 2 < 0) {
      nh = 2 * cy;
      widthOf();
    }
    if (cy + nh / 2 > H) {
      nh = 2 * (H - cy);
      widthOf();
    }
  };

  int64_t nl = left, nt = top, nr = right, nb = bottom;
  // Each handle applies two limits in turn. A limit only shrinks, and shrinking one side shrinks
  // the other in proportion, so the second cannot undo the first. They run after the minimum of
  // 10, so near a picture edge the cut can end smaller than that.
  switch (c) {
    case 1:
      limitLeftGrowth();
      limitUpGrowth();
      nl = right - nw;
      nt = bottom - nh;
      break;
    case 2:
      limitUpGrowth();
      limitAroundCx();
      nt = bottom - nh;
      nl = cx - nw / 2;
      // Adding the full width to nl keeps an odd nw intact; cx + nw / 2 would lose a pixel.
      nr = nl + nw;
      break;
    case 3:
      limitRightGrowth();
      limitUpGrowth();
      nr = left + nw;
      nt = bottom - nh;
      break;
    case 4:
      limitLeftGrowth();
      limitAroundCy();
      nl = right - nw;
      nt = cy - nh / 2;
      nb = nt + nh;
      break;
    case 6:
      limitRightGrowth();
      limitAroundCy();
      nr = left + nw;
      nt = cy - nh / 2;
      nb = nt + nh;
      break;
    case 7:
      limitLeftGrowth();
      limitDownGrowth();
      nl = right - nw;
      nb = top + nh;
      break;
    case 8:
      limitDownGrowth();
      limitAroundCx();
      nb = top + nh;
      nl = cx - nw / 2;
      nr = nl + nw;
      break;
    case 9:
      limitRightGrowth();
      limitDownGrowth();
      nr = left + nw;
      nb = top + nh;
      break;
    default:
      return;
  }
  cut.Left = Narrow(nl);
  cut.Top = Narrow(nt);
  cut.Right = Narrow(nr);
  cut.Bottom = Narrow(nb);
}

bool DragCut(FrameRect& cut, int hitCode, int dx, int dy, bool keepAspect, int A, int B, int W, int H) {
  if (dx == 0 && dy == 0) return false;
  if (hitCode < 1 || hitCode > 9) return false;
  // Checked before the resize, which would otherwise pin a crossing edge at the minimum size
  // instead of leaving the cut as it was.
  if (DragStepRefused(cut, hitCode, dx, dy)) return false;
  if (hitCode == 5) {
    MoveCut(cut, dx, dy, W, H);
  } else if (keepAspect) {
    ResizeCutKeepingAspect(cut, dx, dy, hitCode, A, B, W, H);
  } else {
    ResizeCut(cut, dx, dy, hitCode, W, H);
  }
  return true;
}

void FitCutToPicture(FrameRect& cut, int W, int H) {
  if (W < cut.Right) {
    const int64_t oldRight = cut.Right;
    cut.Right = W;
    // The left edge moves by the same overhang, so the width is kept until it reaches 0. With W =
    // 100, a cut from 80 to 130 becomes 50 to 100, while one from 20 to 130 becomes 0 to 100.
    cut.Left = Narrow(std::max<int64_t>(int64_t{W} + cut.Left - oldRight, 0));
  }
  if (H < cut.Bottom) {
    const int64_t oldBottom = cut.Bottom;
    cut.Bottom = H;
    cut.Top = Narrow(std::max<int64_t>(int64_t{H} + cut.Top - oldBottom, 0));
  }
}

QPoint CentreViewOffset(const FrameRect& cut, int viewWidth, int viewHeight) {
  // For a cut from 300 to 400 in a view 202 wide, (202 - 100 - 2) / 2 = 50 pixels go before it, so
  // sx = 250 and the returned offset is -250. The floor of 0 keeps the view from starting before
  // the picture.
  const int64_t sx =
      std::max<int64_t>(cut.Left - (int64_t{viewWidth} - (int64_t{cut.Right} - cut.Left) - 2) / 2, 0);
  const int64_t sy =
      std::max<int64_t>(cut.Top - (int64_t{viewHeight} - (int64_t{cut.Bottom} - cut.Top) - 2) / 2, 0);
  return QPoint(Narrow(-sx), Narrow(-sy));
}

int KeepVisibleShift(double offset, int lowEdge, int highEdge, int viewExtent, int margin) {
  const int64_t a = TruncToInt(offset + lowEdge);
  // The low edge is tested first, so it wins when both edges stick out. An offset of -50 with
  // lowEdge 30 gives a = -20 and a shift of 20.
  if (a < 0) return Narrow(-a);
  const int64_t b = TruncToInt(offset + highEdge);
  const int64_t limit = int64_t{viewExtent} - margin;
  if (b > limit) return Narrow(limit - b);
  return 0;
}

QSize RestoredCutSize(double W, double H, int viewWidth, int viewHeight) {
  if (viewWidth <= 0 || viewHeight <= 0)
    return QSize(std::max(viewWidth - 1, 0), std::max(viewHeight - 1, 0));
  const float vw = static_cast<float>(viewWidth);
  const float vh = static_cast<float>(viewHeight);
  const float s = std::min(static_cast<float>(W) / vw, static_cast<float>(H) / vh);
  // The shape is only ever scaled down. A 100 x 100 picture with a 200 x 100 view gives s = 0.5
  // and a size of 99 x 49.
  if (s < 1.0f) return QSize(TruncToInt(vw * s) - 1, TruncToInt(vh * s) - 1);
  return QSize(viewWidth - 1, viewHeight - 1);
}

QString CutStatusText(const FrameRect& cut) {
  const QString text = cut.Kind == kEndCut ? QStringLiteral("End %1:(%2,%3)-(%4,%5)")
                                           : QStringLiteral("Start %1:(%2,%3)-(%4,%5)");
  // Each arg() fills the lowest-numbered marker still left, so the order of the calls must match
  // the text.
  return text.arg(cut.FrameNo).arg(cut.Left).arg(cut.Top).arg(cut.Right).arg(cut.Bottom);
}

QString TextFrameStatusText(const FrameRect& frame, int panelW, int panelH, int fontViewW, int fontViewH) {
  // A text view of no extent has no dots to map to; its factor is taken as 0.
  const float fx = fontViewW != 0 ? static_cast<float>(panelW) / static_cast<float>(fontViewW) : 0.0f;
  const float fy = fontViewH != 0 ? static_cast<float>(panelH) / static_cast<float>(fontViewH) : 0.0f;
  // With a panel 64 wide and a text view 256 wide the factor is 0.25, so pixel 10 becomes dot 2.
  auto dots = [](int32_t v, float f) { return TruncToInt(static_cast<float>(v) * f); };
  return QStringLiteral("Font :(%1,%2)-(%3,%4)")
      .arg(dots(frame.Left, fx))
      .arg(dots(frame.Top, fy))
      .arg(dots(frame.Right, fx))
      .arg(dots(frame.Bottom, fy));
}

void MoveTextFrame(FrameRect& frame, int dx, int dy, int viewWidth, int viewHeight) {
  const int64_t left = int64_t{frame.Left} + dx;
  const int64_t right = int64_t{frame.Right} + dx;
  // The far edge counts only for a positive step, so a frame already past the view can still be
  // dragged back. Each axis is decided alone: a diagonal step refused here can still move the
  // frame vertically.
  if (!(left < 0 || (dx > 0 && right > viewWidth))) {
    frame.Left = static_cast<int32_t>(left);
    frame.Right = static_cast<int32_t>(right);
  }
  const int64_t top = int64_t{frame.Top} + dy;
  const int64_t bottom = int64_t{frame.Bottom} + dy;
  if (!(top < 0 || (dy > 0 && bottom > viewHeight))) {
    frame.Top = static_cast<int32_t>(top);
    frame.Bottom = static_cast<int32_t>(bottom);
  }
}

}  // namespace pv
