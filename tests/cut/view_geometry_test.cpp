#include "cut/cut_geometry.h"
#include "cut/view_geometry.h"

#include <gtest/gtest.h>

using pv::InputViewPlacement;
using pv::NearestScaleIndex;

TEST(InputViewPlacement, CentresSmallPicturesAndFillsThePaneForLargeOnes) {
  const struct {
    int w, h;
    QRect expected;
  } cases[] = {
      {300, 200, QRect(57, 46, 300, 200)},  // centred
      {800, 600, QRect(1, 1, 414, 292)},    // larger: fills the inner area and scrolls
      {400, 100, QRect(7, 96, 400, 100)},
      {411, 100, QRect(1, 96, 414, 100)},   // an offset of 1 stretches to the inner width
      {420, 100, QRect(1, 87, 414, 117)},   // wider: room for the horizontal bar below
  };
  for (const auto& c : cases)
    EXPECT_EQ(InputViewPlacement(c.w, c.h, 416, 294, 17), c.expected) << c.w << "x" << c.h;
}

TEST(NearestScaleIndex, FollowsTheListsOrder) {
  const std::vector<int> ascending{25, 50, 100, 200};
  const std::vector<int> descending{200, 100, 50, 25};
  EXPECT_EQ(NearestScaleIndex(ascending, 75), 2);
  EXPECT_EQ(NearestScaleIndex(ascending, 300), 3) << "none fits: the last item";
  EXPECT_EQ(NearestScaleIndex(descending, 75), 2);
  EXPECT_EQ(NearestScaleIndex({100}, 75), 0);
  EXPECT_EQ(NearestScaleIndex({}, 75), -1);
}

TEST(MoveTextFrame, RefusesAStepAcrossAnEdgeAsAWhole) {
  pv::FrameRect frame;
  frame.Left = 3;
  frame.Top = 2;
  frame.Right = 43;
  frame.Bottom = 22;
  pv::MoveTextFrame(frame, -4, 0, 100, 50);  // left would be -1: refused, not clamped
  EXPECT_EQ(frame.Left, 3);
  pv::MoveTextFrame(frame, -3, 5, 100, 50);
  EXPECT_EQ(frame.Left, 0);
  EXPECT_EQ(frame.Right, 40);
  EXPECT_EQ(frame.Top, 7);
  pv::MoveTextFrame(frame, 61, 29, 100, 50);  // right 101, bottom 51: both refused
  EXPECT_EQ(frame.Right, 40);
  EXPECT_EQ(frame.Bottom, 27);
  pv::MoveTextFrame(frame, 60, 23, 100, 50);  // exactly onto the edges
  EXPECT_EQ(frame.Right, 100);
  EXPECT_EQ(frame.Bottom, 50);
}
