#include "cut/cut_geometry.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace pv {
namespace {

FrameRect Rect(int l, int t, int r, int b) {
  FrameRect f;
  f.Left = l;
  f.Top = t;
  f.Right = r;
  f.Bottom = b;
  return f;
}

std::tuple<int, int, int, int> Edges(const FrameRect& f) { return {f.Left, f.Top, f.Right, f.Bottom}; }

TEST(CutHitTest, BandsReachTwoPixelsOutsideAndTwoInside) {
  // Cut (10,10)-(110,60) shown with the picture scrolled by (-5, -4): L 5, R 105, T 6, B 56.
  const FrameRect cut = Rect(10, 10, 110, 60);
  struct Case {
    int x, y, code;
  };
  const std::vector<Case> cases = {
      {3, 30, 4},   {2, 30, 0},  // 2 outside the left edge is on it, 3 outside is not
      {7, 30, 4},   {8, 30, 5},  // 2 inside still on the edge, 3 inside is inside
      {107, 30, 6}, {108, 30, 0}, {103, 30, 6}, {102, 30, 5}, {50, 4, 2},  {50, 3, 0},
      {50, 8, 2},   {50, 9, 5},   {50, 58, 8},  {50, 59, 0},  {50, 54, 8}, {50, 53, 5},
      {3, 4, 1},    {107, 4, 3},  {3, 58, 7},   {107, 58, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(CutHitTest(-5, -4, cut, c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(CutHitTest, EveryCodeHasItsCursor) {
  using C = CutCursor;
  const std::vector<C> expected = {C::Default,    C::DiagonalTLBR, C::Vertical,   C::DiagonalTRBL,
                                   C::Horizontal, C::Move,         C::Horizontal, C::DiagonalTRBL,
                                   C::Vertical,   C::DiagonalTLBR};
  for (int code = 0; code <= 9; ++code) EXPECT_EQ(CursorOfHitCode(code), expected[code]) << code;
  EXPECT_EQ(CursorOfHitCode(10), C::Default);
  EXPECT_EQ(CursorOfHitCode(-1), C::Default);
}

TEST(DragCut, FreeResizeKeepsTenPixelsAndRefusesInsideOut) {
  FrameRect cut = Rect(0, 0, 100, 50);
  EXPECT_TRUE(DragCut(cut, 6, -95, 0, false, 100, 50, 1000, 1000));
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 10, 50));

  cut = Rect(0, 0, 100, 50);
  EXPECT_TRUE(DragStepRefused(cut, 6, -100, 0));
  EXPECT_FALSE(DragCut(cut, 6, -100, 0, false, 100, 50, 1000, 1000));
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 100, 50));

  // Each row and column of handles is refused against its own opposite edge only.
  EXPECT_TRUE(DragStepRefused(cut, 2, 0, 50));
  EXPECT_FALSE(DragStepRefused(cut, 2, 500, 49));
  EXPECT_TRUE(DragStepRefused(cut, 8, 0, -50));
  EXPECT_TRUE(DragStepRefused(cut, 4, 100, 0));
  EXPECT_FALSE(DragStepRefused(cut, 5, 1000, 1000));  // a move is never refused

  // No movement and no handle change nothing.
  EXPECT_FALSE(DragCut(cut, 9, 0, 0, false, 100, 50, 1000, 1000));
  EXPECT_FALSE(DragCut(cut, 0, 5, 5, false, 100, 50, 1000, 1000));
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 100, 50));
}

TEST(DragCut, FreeResizeStaysOnThePicture) {
  FrameRect cut = Rect(20, 20, 100, 50);
  ResizeCut(cut, -30, -30, 1, 120, 60);  // top-left beyond the origin
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 100, 50));
  ResizeCut(cut, 40, 40, 9, 120, 60);  // bottom-right beyond the picture
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 120, 60));
  ResizeCut(cut, 0, 55, 2, 120, 60);  // top edge down to 10 above the bottom
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 50, 120, 60));
}

TEST(DragCut, FixedAspectCornerFollowsTheReference) {
  FrameRect cut = Rect(0, 0, 100, 50);
  EXPECT_TRUE(DragCut(cut, 9, 20, 3, true, 100, 50, 1000, 1000));
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 120, 60));
}

TEST(DragCut, FixedAspectTopEdgeKeepsBottomAndCentre) {
  FrameRect cut = Rect(50, 50, 150, 100);
  ResizeCutKeepingAspect(cut, 0, -10, 2, 100, 50, 1000, 1000);
  EXPECT_EQ(Edges(cut), std::make_tuple(40, 40, 160, 100));
  EXPECT_EQ((cut.Left + cut.Right) / 2, 100);
}

TEST(DragCut, FixedAspectLimitsRecomputeTheOtherSide) {
  // Top-left corner pulled past the origin: the width is limited to Right, the height follows.
  FrameRect cut = Rect(5, 5, 105, 55);
  ResizeCutKeepingAspect(cut, -20, -20, 1, 100, 50, 1000, 1000);
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 3, 105, 55));

  // Right edge against the picture's right side: width limited, height recomputed around the centre.
  cut = Rect(100, 20, 200, 70);
  ResizeCutKeepingAspect(cut, 50, 0, 6, 100, 50, 220, 1000);
  EXPECT_EQ(Edges(cut), std::make_tuple(100, 15, 220, 75));

  // Bottom edge below the picture: height limited to H - Top, width around the horizontal centre.
  cut = Rect(100, 20, 200, 70);
  ResizeCutKeepingAspect(cut, 0, 30, 8, 100, 50, 1000, 80);
  EXPECT_EQ(Edges(cut), std::make_tuple(90, 20, 210, 80));

  // Shrinking below 10 is stopped at 10 on the short side.
  cut = Rect(0, 0, 100, 50);
  ResizeCutKeepingAspect(cut, -95, -45, 9, 100, 50, 1000, 1000);
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 20, 10));
}

TEST(DragCut, ZeroAspectReferenceLeavesTheCut) {
  for (auto [a, b] : {std::pair{0, 50}, std::pair{100, 0}, std::pair{0, 0}}) {
    FrameRect cut = Rect(0, 0, 100, 50);
    EXPECT_TRUE(DragCut(cut, 9, 20, 3, true, a, b, 1000, 1000));
    EXPECT_EQ(Edges(cut), std::make_tuple(0, 0, 100, 50));
  }
}

TEST(MoveCut, StopsAtThePictureEdges) {
  FrameRect cut = Rect(200, 10, 290, 50);
  MoveCut(cut, 30, -20, 300, 200);
  EXPECT_EQ(Edges(cut), std::make_tuple(210, 0, 300, 40));

  FrameRect wide = Rect(0, 0, 350, 50);  // wider than the picture: the upper limit wins
  EXPECT_TRUE(DragCut(wide, 5, 5, 0, true, 350, 50, 300, 200));
  EXPECT_EQ(Edges(wide), std::make_tuple(-50, 0, 300, 50));
}

TEST(FitCutToPicture, ShrinksToThePicture) {
  FrameRect cut = Rect(50, 40, 253, 95);
  FitCutToPicture(cut, 200, 60);
  EXPECT_EQ(Edges(cut), std::make_tuple(0, 5, 200, 60));
  FrameRect inside = Rect(10, 10, 100, 50);
  FitCutToPicture(inside, 200, 60);
  EXPECT_EQ(Edges(inside), std::make_tuple(10, 10, 100, 50));
}

TEST(ViewPlacement, CentreAndKeepVisible) {
  EXPECT_EQ(CentreViewOffset(Rect(300, 200, 503, 255), 414, 292), QPoint(-196, -83));
  EXPECT_EQ(CentreViewOffset(Rect(10, 10, 213, 65), 414, 292), QPoint(0, 0));

  EXPECT_EQ(KeepVisibleShift(-10.5, 5, 100, 414, 16), 5);    // trunc(-5.5) = -5
  EXPECT_EQ(KeepVisibleShift(0.0, 100, 420, 414, 16), -22);  // right edge past 414 - 16
  EXPECT_EQ(KeepVisibleShift(0.0, 100, 398, 414, 16), 0);
  EXPECT_EQ(KeepVisibleShift(-0.9, 0, 398, 414, 0), 0);  // trunc(-0.9) = 0 counts as visible
}

TEST(RestoredCutSize, ScalesTheViewShapeToThePicture) {
  EXPECT_EQ(RestoredCutSize(100, 100, 200, 50), QSize(99, 24));
  EXPECT_EQ(RestoredCutSize(400, 400, 200, 50), QSize(199, 49));
  EXPECT_EQ(RestoredCutSize(203, 55, 203, 55), QSize(202, 54));
}

TEST(StatusText, CutsAndTextFrame) {
  const PanelGeometry panel;
  FrameRect start = InitialCut(panel, kStartCut);
  EXPECT_EQ(CutStatusText(start), QStringLiteral("Start 1:(0,0)-(202,54)"));
  FrameRect end = InitialCut(panel, kEndCut);
  end.FrameNo = 12;
  end.Left = -3;
  EXPECT_EQ(CutStatusText(end), QStringLiteral("End 12:(-3,0)-(202,54)"));

  // Panel 160 x 54 on a text view of 203 x 55: factors 0.788.. and 0.981.., truncated.
  const FrameRect text = Rect(10, 20, 202, 54);
  EXPECT_EQ(TextFrameStatusText(text, 160, 54, 203, 55), QStringLiteral("Font :(7,19)-(159,53)"));
  EXPECT_EQ(TextFrameStatusText(text, 160, 54, 0, 0), QStringLiteral("Font :(0,0)-(0,0)"));
}

}  // namespace
}  // namespace pv
