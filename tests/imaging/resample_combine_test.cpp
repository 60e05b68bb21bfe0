/*
 * Checks the resize and combine kernels against pictures small enough to work out by hand, and
 * against noise where the mean is the measure. Small builders make the grey rows, noise and
 * indexed pictures. The kernels then run on them directly or through a TLEAD holder that keeps the
 * current picture. Combining writes into its destination in place, while resizing returns a new
 * picture, so the combine tests look at the destination after the call.
 */
#include "imaging/kernels/combine.h"
#include "imaging/kernels/resample.h"
#include "imaging/lead.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>

#include <random>

using pv::TLEAD;
using pv::kernels::combinePictures;
using pv::kernels::resizePicture;
using pv::kernels::roundedBounds;
using pv::test::SolidImage;

namespace {

QImage RowImage(std::initializer_list<int> greys) {
  QImage img(static_cast<int>(greys.size()), 1, QImage::Format_RGB32);
  int x = 0;
  for (int g : greys) img.setPixel(x++, 0, qRgb(g, g, g));
  return img;
}

// The seed fixes the sequence of draws. The three gen() calls are arguments of one call, whose
// order of evaluation C++ leaves open, so compare results with values taken from this picture
// rather than with stored numbers.
QImage NoiseImage(int w, int h, unsigned seed) {
  std::mt19937 gen(seed);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(gen() & 255, gen() & 255, gen() & 255));
  return img;
}

double MeanRed(const QImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) sum += qRed(img.pixel(x, y));
  return sum / (img.width() * img.height());
}

QImage Indexed(int w, int h, const QList<QRgb>& table) {
  QImage img(w, h, QImage::Format_Indexed8);
  // The table goes in before the pixels because QImage::setPixel refuses an index beyond the
  // table. Indices run diagonally: with four colours row 0 starts 0, 1, 2, 3 and row 1 starts 1,
  // 2, 3, 0. The table must not be empty, as its size is the divisor.
  img.setColorTable(table);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, static_cast<uint>((x + y) % table.size()));
  return img;
}

}  // namespace

TEST(Resize, ShrinkingAveragesTheCoveredAreaWithFractionalCoverage) {
  // 3 -> 2: target 0 covers source [0, 1.5), target 1 covers [1.5, 3).
  const QImage out = resizePicture(RowImage({0, 90, 180}), 2, 1).picture;
  // Target 0 is (0 * 1 + 90 * 0.5) / 1.5 = 30 and target 1 is (90 * 0.5 + 180 * 1) / 1.5 = 150.
  EXPECT_IMAGES_EQ(out, RowImage({30, 150}));
  EXPECT_EQ(out.format(), QImage::Format_RGB32);

  // 203 x 55 -> 160 x 54 keeps a flat colour exactly and the mean of noise.
  EXPECT_IMAGES_EQ(resizePicture(SolidImage(203, 55, qRgb(17, 200, 99)), 160, 54).picture,
                   SolidImage(160, 54, qRgb(17, 200, 99)));
  const QImage noise = NoiseImage(203, 55, 7);
  const QImage small = resizePicture(noise, 160, 54).picture;
  ASSERT_EQ(small.size(), QSize(160, 54));
  EXPECT_NEAR(MeanRed(small), MeanRed(noise), 0.5);
}

TEST(Resize, EnlargingRepeatsPixels) {
  QImage two(2, 2, QImage::Format_RGB32);
  two.setPixel(0, 0, qRgb(255, 0, 0));
  two.setPixel(1, 0, qRgb(0, 255, 0));
  two.setPixel(0, 1, qRgb(0, 0, 255));
  two.setPixel(1, 1, qRgb(9, 9, 9));
  const QImage big = resizePicture(two, 6, 4).picture;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(big.pixel(x, y), two.pixel(x / 3, y / 2)) << x << "," << y;
}

TEST(Resize, MixedAxesShrinkAndRepeatEachOnTheirOwn) {
  const QImage out = resizePicture(RowImage({0, 100, 200, 50}), 2, 3).picture;
  ASSERT_EQ(out.size(), QSize(2, 3));
  for (int y = 0; y < 3; ++y) {
    // Columns shrink by averaging pairs, (0 + 100) / 2 = 50 and (200 + 50) / 2 = 125, while the
    // single row is repeated three times.
    EXPECT_EQ(qRed(out.pixel(0, y)), 50);
    EXPECT_EQ(qRed(out.pixel(1, y)), 125);
  }
}

TEST(Resize, FormatsFollowTheDirection) {
  const QList<QRgb> table = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};
  const QImage mono = Indexed(4, 2, table);
  const QImage up = resizePicture(mono, 8, 4).picture;
  EXPECT_EQ(up.format(), QImage::Format_Indexed8);
  EXPECT_EQ(up.colorTable(), table);
  // Target (3, 1) repeats source (3 / 2, 1 / 2) = (1, 0), index and all.
  EXPECT_EQ(up.pixelIndex(3, 1), mono.pixelIndex(1, 0));

  const QImage down = resizePicture(mono, 2, 1).picture;
  // An average of table colours need not be in the table, so shrinking leaves the indexed format.
  EXPECT_EQ(down.format(), QImage::Format_RGB32);
  // Each target averages the colours of a 2 x 2 block of indices (0,1,1,2) or (2,3,3,0).
  EXPECT_EQ(qRed(down.pixel(0, 0)), 85);
  EXPECT_EQ(qRed(down.pixel(1, 0)), 170);

  QImage grey(4, 1, QImage::Format_Grayscale8);
  for (int x = 0; x < 4; ++x) grey.scanLine(0)[x] = static_cast<uchar>(x * 60);
  const QImage g = resizePicture(grey, 2, 1).picture;
  ASSERT_EQ(g.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(g.constScanLine(0)[0], 30);
  EXPECT_EQ(g.constScanLine(0)[1], 150);
}

TEST(Resize, HolderSizeResizesTheCurrentPicture) {
  TLEAD lead;
  lead.setBitmap(NoiseImage(640, 480, 3));
  lead.size(160, 54, 0);
  EXPECT_EQ(lead.srcWidth(), 160);
  EXPECT_EQ(lead.srcHeight(), 54);
  lead.size(0, 10, 0);  // refused
  EXPECT_EQ(lead.srcWidth(), 160);
}

TEST(Combine, FlagsCombineEveryComponent) {
  struct Case {
    int flags;
    QRgb destination, source, expected;
  };
  // 800 gives the source itself, 768 adds with a ceiling of 255 (200 + 100 becomes 255), 0 is a
  // bitwise and (0xF0 & 0x3C = 0x30) and 256 a bitwise or (0xF0 | 0x0C = 0xFC).
  const Case cases[] = {
      {800, qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(200, 100, 50)},
      {768, qRgb(100, 200, 50), qRgb(100, 100, 250), qRgb(200, 255, 255)},
      {768, qRgb(100, 200, 50), qRgb(0, 0, 0), qRgb(100, 200, 50)},
      {0, qRgb(0xF0, 0x0F, 0xAA), qRgb(0x3C, 0xFF, 0x0F), qRgb(0x30, 0x0F, 0x0A)},
      {256, qRgb(0xF0, 0x0F, 0xAA), qRgb(0x0C, 0x30, 0x05), qRgb(0xFC, 0x3F, 0xAF)},
  };
  for (const Case& c : cases) {
    TLEAD lead;
    lead.setBitmap(SolidImage(4, 3, c.destination));
    lead.combine(1, 1, 2, 1, SolidImage(4, 3, c.source), 0, 0, c.flags);
    // qRgb sets the alpha byte and the holder's pixel() returns none, hence the mask.
    EXPECT_EQ(lead.pixel(1, 1), c.expected & 0xFFFFFFu) << "flags " << c.flags;
    EXPECT_EQ(lead.pixel(2, 1), c.expected & 0xFFFFFFu) << "flags " << c.flags;
    EXPECT_EQ(lead.pixel(0, 1), c.destination & 0xFFFFFFu) << "outside the rectangle, flags " << c.flags;
    EXPECT_EQ(lead.pixel(1, 2), c.destination & 0xFFFFFFu) << "outside the rectangle, flags " << c.flags;
  }
}

TEST(Combine, RealBoundsRoundEachEdgeSoBandsTileWithoutGaps) {
  // The edges are rounded, not the size: top 10.8 becomes 11 and bottom 21.6 becomes 22, so the
  // height is 11. The next case has left 0.5 to 1 and right 1.5 to 2.
  EXPECT_EQ(roundedBounds(0, 10.8, 160, 10.8), QRect(0, 11, 160, 11));
  EXPECT_EQ(roundedBounds(0.5, 0.49, 1.0, 1.0), QRect(1, 0, 1, 1));
  EXPECT_TRUE(roundedBounds(0, 0, 0.2, 5).isEmpty());
  EXPECT_TRUE(roundedBounds(std::nan(""), 0, 5, 5).isEmpty());

  // A wipe with a fractional step covers every row exactly once: add 1 per band.
  QImage frame = SolidImage(160, 54, qRgb(0, 0, 0));
  const QImage one = SolidImage(160, 54, qRgb(1, 1, 1));
  // Bands of 10.8 rows have their edges rounded to 0, 11, 22, 32, 43 and 54. A gap would leave a
  // row at 0 and an overlap would make it 2, so both show up against a picture of ones.
  const float step = 54.0f / 5.0f;
  float y = 0;
  for (int j = 0; j < 5; ++j, y += step) combinePictures(frame, 0, y, 160, step, one, 0, y, 768);
  EXPECT_IMAGES_EQ(frame, one);
}

TEST(Combine, ClipsAgainstBothPicturesAndAcceptsAnyFormat) {
  QImage source(2, 2, QImage::Format_RGB32);
  source.setPixel(0, 0, qRgb(1, 0, 0));
  source.setPixel(1, 0, qRgb(2, 0, 0));
  source.setPixel(0, 1, qRgb(3, 0, 0));
  source.setPixel(1, 1, qRgb(4, 0, 0));
  QImage target = SolidImage(4, 4, qRgb(0, 0, 0));
  // Destination x -1..2 maps to source x 0..3; only source (1, 1) lands inside the target, at (0, 0).
  combinePictures(target, -1, -1, 4, 4, source, 0, 0, 800);
  QImage expected = SolidImage(4, 4, qRgb(0, 0, 0));
  expected.setPixel(0, 0, qRgb(4, 0, 0));
  EXPECT_IMAGES_EQ(target, expected);

  combinePictures(target, 0, 0, 4, 4, source, 5, -9, 800);  // source origin far outside
  // 1e12 does not fit an int, so the kernel has to deal with it before any conversion; the target
  // must come out unchanged.
  combinePictures(target, 1e12, 0, 4, 4, source, 0, 0, 800);
  EXPECT_IMAGES_EQ(target, expected);

  // Indexed destination becomes RGB32; an indexed source is read through its table.
  const QList<QRgb> table = {qRgb(0, 0, 0), qRgb(85, 85, 85)};
  QImage indexedTarget = Indexed(3, 3, table);
  combinePictures(indexedTarget, 0, 0, 3, 3, Indexed(3, 3, {qRgb(255, 0, 0), qRgb(0, 255, 0)}), 0, 0, 800);
  EXPECT_EQ(indexedTarget.format(), QImage::Format_RGB32);
  EXPECT_EQ(indexedTarget.pixel(1, 0), qRgb(0, 255, 0));

  // The holder's own picture as the source: a shifted self-copy reads the original pixels.
  TLEAD lead;
  lead.setBitmap(RowImage({10, 20, 30, 40}));
  lead.combine(1, 0, 3, 1, lead.bitmapListItem(0), 0, 0, 800);
  // Copying in place from left to right would spread the first pixel and give 10, 10, 10, 10.
  EXPECT_IMAGES_EQ(lead.bitmap(), RowImage({10, 10, 20, 30}));
}
