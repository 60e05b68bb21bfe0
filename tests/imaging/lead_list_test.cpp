/*
 * Exercises a picture holder that keeps a list of pictures with one current item. The
 * single-picture calls work on that item: setBitmap replaces it, clearBitmap removes it, and pixel
 * reads it as 0xRRGGBB without alpha. The pictures are mostly flat fills, so one dot is enough to
 * tell which item is being read.
 */
#include "imaging/lead.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>

using pv::TLEAD;
using pv::test::SolidImage;

TEST(LeadList, AssigningStoresACopyIntoTheCurrentItem) {
  TLEAD lead;
  EXPECT_FALSE(lead.hasBitmap());
  EXPECT_FALSE(lead.hasBitmapList());

  QImage red = SolidImage(4, 3, qRgb(255, 0, 0));
  lead.setBitmap(red);
  red.fill(qRgb(0, 0, 255));  // the giver keeps its own
  EXPECT_TRUE(lead.hasBitmapList()) << "a holder with one picture reports a list of one";
  EXPECT_EQ(lead.bitmapListCount(), 1);
  EXPECT_EQ(lead.pixel(0, 0), 0xFF0000u);

  lead.insertBitmapListItem(-1, SolidImage(4, 3, qRgb(0, 255, 0)));
  lead.setBitmapListIndex(1);
  lead.setBitmap(SolidImage(4, 3, qRgb(1, 2, 3)));
  EXPECT_EQ(lead.bitmapListCount(), 2);
  EXPECT_EQ(lead.pixel(0, 0), 0x010203u);
  EXPECT_EQ(lead.bitmapListItem(0).pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST(LeadList, ClearingTheBitmapRemovesTheCurrentItem) {
  TLEAD lead;
  // Item i has red i, so pixel(0, 0) names the item. Removing item 2 and then item 0 leaves the
  // one with red 1, read as 0x010000.
  for (int i = 0; i < 3; ++i) lead.insertBitmapListItem(-1, SolidImage(2, 2, qRgb(i, 0, 0)));
  lead.setBitmapListIndex(2);
  lead.clearBitmap();
  EXPECT_EQ(lead.bitmapListCount(), 2);
  EXPECT_EQ(lead.bitmapListIndex(), 1) << "removing the last item selects the new last";
  lead.setBitmapListIndex(0);
  lead.clearBitmap();
  EXPECT_EQ(lead.pixel(0, 0), 0x010000u) << "the following item moves down";
  lead.clearBitmap();
  EXPECT_FALSE(lead.hasBitmapList());
}

TEST(LeadList, TwoBitFramesKeepAFourEntryPalette) {
  QImage mono(8, 2, QImage::Format_Indexed8);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)});
  // All dots use index 2. The four-entry table, not the eight bits stored for each dot, makes
  // bitmapBits report 2.
  mono.fill(2);
  TLEAD lead;
  lead.setBitmap(mono);
  EXPECT_EQ(lead.bitmapBits(), 2);
  lead.setBitmapPalette(3, qRgb(255, 0, 0));
  EXPECT_EQ(lead.bitmapPalette(3), 0xFF0000u);
  EXPECT_EQ(lead.bitmap().colorCount(), 4);
}
