// Where the picture open dialog's preview paints a picture.
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include "dialogs/picture_dialog.h"

namespace pv::test {
namespace {

TEST(PreviewPictureRect, FitsUnscaledAndCentredOrScaledIntoTheInnerSquare) {
  struct Case {
    QSize picture;
    QRect rect;
  };
  const Case cases[] = {
      {{60, 30}, {34, 49, 60, 30}},    // fits: centred in (4, 4)-(124, 124)
      {{1, 1}, {63, 63, 1, 1}},        //
      {{120, 120}, {4, 4, 120, 120}},  // exactly the inner square
      {{61, 120}, {33, 4, 61, 120}},   // (120 - 61) / 2 truncates
      {{121, 60}, {4, 4, 120, 60}},    // wider: the height is 60 * 120 / 121 = 59.5, rounded up
      {{131, 50}, {4, 4, 120, 46}},    // 45.8 is rounded to the nearest, not truncated
      {{130, 131}, {4, 4, 119, 120}},  // higher: the width 119.08 becomes 119
      {{150, 150}, {4, 4, 120, 120}},  // square: the height drives
      {{800, 2}, {4, 4, 120, 0}},      // 0.3 rounds to nothing
      {{0, 5}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewPictureRect(c.picture), c.rect) << c.picture.width() << " x " << c.picture.height();
  }
}

}  // namespace
}  // namespace pv::test
