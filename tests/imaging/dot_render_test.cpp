// The device look of mono frames at a view's size, and the dots recovered from an enlarged frame.
#include "imaging/kernels/dot_render.h"
#include "imaging/kernels/resample.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace pv::kernels;

const QList<QRgb> kTable = {0xFF000000, 0xFF550000, 0xFFAA0000, 0xFFFF0000, 0xFF000000};

// A frame of w x h dots whose levels run through 0..3 in an irregular pattern.
QImage Frame(int w, int h) {
  QImage img(w, h, QImage::Format_Indexed8);
  img.setColorTable(QList<QRgb>(kTable.begin(), kTable.begin() + 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, static_cast<uint>((x * 7 + y * 3 + x * y) % 4));
  return img;
}

// Every view size the window uses and a few others: the picture the holder keeps (the frame
// enlarged by repeating pixels) gives back the frame dot for dot.
TEST(DotRender, SamplingAnEnlargedFrameGivesItsDots) {
  const QImage frame = Frame(160, 54);
  for (const QSize size : {QSize(160, 54), QSize(231, 78), QSize(254, 78), QSize(406, 110), QSize(640, 216),
                           QSize(161, 55), QSize(319, 107)}) {
    SCOPED_TRACE(size.width());
    const QImage enlarged = resizePicture(frame, size.width(), size.height()).picture;
    ASSERT_EQ(enlarged.format(), QImage::Format_Indexed8);
    EXPECT_EQ(sampleEnlargedDots(enlarged, frame.size()), frame);
  }
  EXPECT_TRUE(sampleEnlargedDots(resizePicture(frame, 100, 40).picture, frame.size()).isNull()) << "shrunk";
  EXPECT_TRUE(sampleEnlargedDots(frame.convertToFormat(QImage::Format_RGB32), frame.size()).isNull());
}

// At a whole multiple of the frame the view's picture is the export's cells; in between it keeps
// each dot's colour at its centre and the gap's darkness between dots.
TEST(DotRender, AtSizeIsTheCellsPictureResized) {
  const QImage levels = dotLevels(Frame(20, 6));
  for (int scale : {1, 2, 4, 7}) {
    SCOPED_TRACE(scale);
    EXPECT_EQ(renderDotsAtSize(levels, kTable, QSize(20 * scale, 6 * scale)),
              renderDotCells(levels, kTable, scale, dotCellMask(scale, true))
                  .convertToFormat(QImage::Format_RGB32));
  }
  QImage lit(20, 6, QImage::Format_Grayscale8);
  lit.fill(3u);
  const QImage between = renderDotsAtSize(lit, kTable, QSize(70, 21));
  ASSERT_EQ(between.size(), QSize(70, 21));
  // Cells of 3.5 pixels drawn at scale 4 (a 3-pixel dot, a 1-pixel gap) and averaged down: the
  // centre of dot (2, 1) is lit, the gap after it darker, and the whole keeps the lit share.
  EXPECT_GT(qRed(between.pixel(8, 4)), 200);
  EXPECT_LT(qRed(between.pixel(10, 4)), qRed(between.pixel(8, 4)));
  double sum = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 70; ++x) sum += qRed(between.pixel(x, y));
  const std::vector<bool> cell = dotCellMask(4, true);
  const double litShare = static_cast<double>(std::count(cell.begin(), cell.end(), true)) / 16;
  EXPECT_NEAR(sum / (70 * 21), 255 * litShare, 2.0);
  EXPECT_TRUE(renderDotsAtSize(levels, kTable, QSize()).isNull());
}

TEST(DotRender, CellMaskLeavesAGapAtTheRightAndBottom) {
  EXPECT_EQ(dotCellMask(1, true), std::vector<bool>{true});
  EXPECT_EQ(dotCellMask(2, true), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(dotCellMask(3, false), std::vector<bool>(9, true));
  const std::vector<bool> eight = dotCellMask(8, true);
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(eight[static_cast<size_t>(7 * 8 + i)]) << "bottom row";
    EXPECT_FALSE(eight[static_cast<size_t>(i * 8 + 6)]) << "right columns";
  }
  EXPECT_TRUE(eight[static_cast<size_t>(3 * 8 + 3)]);
  EXPECT_FALSE(eight[0]) << "round: the corner stays dark";
}

}  // namespace
