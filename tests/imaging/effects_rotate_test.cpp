/*
 * Checks the picture effects and rotation against values worked out by hand. The kernels are
 * called directly on a QImage, which the effects change in place while rotatePicture returns a new
 * picture, and some tests take the route through a TLEAD holder: setBitmap, the operation, then
 * bitmap. Strengths run from -1000 to 1000 and angles are in hundredths of a degree,
 * counter-clockwise when positive. Most effect tests start from one edge picture and judge the
 * result by its red channel. No state passes from test to test.
 */
#include "imaging/kernels/effects.h"
#include "imaging/kernels/rotate.h"
#include "imaging/lead.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using pv::TLEAD;
using pv::kernels::rotatePicture;
using pv::test::SolidImage;

namespace {

// A soft vertical edge on a colour picture: columns from dark to light.
QImage EdgeImage() {
  QImage img(8, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      // Red runs 60, 65, 70, 75 on the dark side and 200, 205, 210, 215 on the light side, so the
      // step between columns 3 and 4 is 125. Blue runs against red, so both directions of change
      // occur in one picture.
      const int v = x < 4 ? 60 + 5 * x : 180 + 5 * x;
      img.setPixel(x, y, qRgb(v, v / 2, 255 - v));
    }
  return img;
}

struct Stats {
  double mean = 0, spread = 0;
};

// Mean and standard deviation of red in two passes, since the spread needs the finished mean. The
// picture must not be empty: its dot count is the divisor.
Stats RedStats(const QImage& img) {
  Stats s;
  const int n = img.width() * img.height();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) s.mean += qRed(img.pixel(x, y));
  s.mean /= n;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) s.spread += std::pow(qRed(img.pixel(x, y)) - s.mean, 2);
  s.spread = std::sqrt(s.spread / n);
  return s;
}

int EdgeStep(const QImage& img) { return qRed(img.pixel(4, 1)) - qRed(img.pixel(3, 1)); }

}  // namespace

TEST(Effects, StrengthZeroChangesNothing) {
  const std::function<void(TLEAD&)> effects[] = {
      [](TLEAD& l) { l.intensity(0); }, [](TLEAD& l) { l.contrast(0); }, [](TLEAD& l) { l.sharpen(0); }};
  for (const auto& apply : effects) {
    TLEAD lead;
    lead.setBitmap(EdgeImage());
    apply(lead);
    EXPECT_IMAGES_EQ(lead.bitmap(), EdgeImage());
  }
}

TEST(Effects, IntensityMovesBrightness) {
  QImage img = SolidImage(3, 3, qRgb(100, 0, 250));
  pv::kernels::adjustIntensity(img, 500);
  EXPECT_EQ(img.pixel(1, 1), qRgb(164, 64, 255));
  // Works on the result of the call above, 128 levels down. Blue was cut from 314 to 255 there and
  // so ends at 255 - 128 = 127; without the cut it would be 186.
  pv::kernels::adjustIntensity(img, -1000);
  EXPECT_EQ(img.pixel(1, 1), qRgb(36, 0, 127));

  TLEAD lead;
  lead.setBitmap(EdgeImage());
  lead.intensity(300);
  // Strength 300 is a shift of about 38 levels, and the lightest red, 215, still stays below 255,
  // so no clamping holds the mean back.
  EXPECT_GT(RedStats(lead.bitmap()).mean, RedStats(EdgeImage()).mean + 30);
}

TEST(Effects, ContrastWidensOrNarrowsTheSpread) {
  const Stats before = RedStats(EdgeImage());
  QImage wider = EdgeImage(), narrower = EdgeImage();
  pv::kernels::adjustContrast(wider, 500);
  pv::kernels::adjustContrast(narrower, -500);
  // The spread starts near 70 levels and clamped values cannot spread beyond 127.5, so the factor
  // asked for leaves room for the clamp.
  EXPECT_GT(RedStats(wider).spread, before.spread * 1.5);
  EXPECT_LT(RedStats(narrower).spread, before.spread * 0.6);

  // The ends: four times and a quarter of the contrast, never flat.
  QImage ends(2, 1, QImage::Format_RGB32);
  ends.setPixel(0, 0, qRgb(0, 96, 255));
  ends.setPixel(1, 0, qRgb(255, 160, 0));
  // Distances from 128 shrink to a quarter: 0 gives 128 - 32 = 96, 96 gives 128 - 8 = 120 and 255
  // gives 159.75, rounded to 160.
  pv::kernels::adjustContrast(ends, -1000);
  EXPECT_EQ(ends.pixel(0, 0), qRgb(96, 120, 160));
  EXPECT_EQ(ends.pixel(1, 0), qRgb(160, 136, 96));
  QImage up = SolidImage(1, 1, qRgb(120, 140, 128));
  pv::kernels::adjustContrast(up, 1000);
  EXPECT_EQ(up.pixel(0, 0), qRgb(96, 176, 128));
}

TEST(Effects, SharpenRaisesAndBlurLowersTheEdge) {
  const int before = EdgeStep(EdgeImage());
  QImage sharp = EdgeImage(), soft = EdgeImage();
  pv::kernels::sharpenPicture(sharp, 800);
  pv::kernels::sharpenPicture(soft, -1000);
  EXPECT_GT(EdgeStep(sharp), before + 20);
  EXPECT_LT(EdgeStep(soft), before - 20);
  // A flat picture has no difference between neighbours to amplify, so even full strength must
  // leave every value exact.
  QImage flat = SolidImage(6, 6, qRgb(30, 140, 250));
  pv::kernels::sharpenPicture(flat, 1000);
  EXPECT_IMAGES_EQ(flat, SolidImage(6, 6, qRgb(30, 140, 250)));
}

TEST(Effects, InvertIsExact) {
  TLEAD lead;
  lead.setBitmap(EdgeImage());
  lead.invert();
  for (int x = 0; x < 8; ++x) {
    const QRgb a = EdgeImage().pixel(x, 2), b = lead.bitmap().pixel(x, 2);
    EXPECT_EQ(qRgb(255 - qRed(a), 255 - qGreen(a), 255 - qBlue(a)), b);
  }
  lead.invert();
  EXPECT_IMAGES_EQ(lead.bitmap(), EdgeImage());
}

TEST(Effects, MedianRemovesSaltAndKeepsEdges) {
  QImage salted = EdgeImage();
  salted.setPixel(1, 1, qRgb(255, 255, 255));
  salted.setPixel(7, 3, qRgb(0, 255, 0));  // corner: the clamped border counts it four times
  TLEAD lead;
  lead.setBitmap(salted);
  lead.median(3);
  const QImage out = lead.bitmap();
  EXPECT_EQ(out.pixel(1, 1), EdgeImage().pixel(1, 1));
  // The nine greens are 105 three times, 107 twice and 255 four times, so the middle one is the
  // original 107. Only green is compared: the dot's red of 0, also counted four times, would make
  // the middle red 210 instead of 215.
  EXPECT_EQ(qGreen(out.pixel(7, 3)), qGreen(EdgeImage().pixel(7, 3)));
  EXPECT_EQ(EdgeStep(out), EdgeStep(EdgeImage())) << "a straight edge survives";

  QImage grey(5, 5, QImage::Format_Grayscale8);
  grey.fill(40u);
  grey.scanLine(2)[2] = 250;
  pv::kernels::medianFilter(grey, 3);
  EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(grey.constScanLine(2)[2], 40);
}

TEST(Rotate, ZeroAndFullTurnsReturnThePicture) {
  QImage mono(5, 3, QImage::Format_Indexed8);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  mono.fill(1);
  for (int angle : {0, 36000, -36000}) {
    const QImage out = rotatePicture(mono, angle, true, 0).picture;
    EXPECT_EQ(out.format(), QImage::Format_Indexed8);
    EXPECT_IMAGES_EQ(out, mono);
  }
}

TEST(Rotate, QuarterTurnIsCounterClockwiseAndExact) {
  QImage img(4, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) img.setPixel(x, y, qRgb(x, y, 7));
  TLEAD lead;
  lead.setBitmap(img);
  // Red is the fill colour and no source pixel has it, so an uncovered pixel would show up in the
  // comparison below.
  lead.rotate(9000, 1, qRgb(255, 0, 0));
  const QImage out = lead.bitmap();
  ASSERT_EQ(out.size(), QSize(2, 4));
  // Counter-clockwise: the right column comes to the top, the top row to the left.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(out.pixel(x, y), img.pixel(3 - y, x)) << x << "," << y;

  QImage turned = img;
  for (int i = 0; i < 4; ++i) turned = rotatePicture(turned, 9000, true, 0).picture;
  EXPECT_IMAGES_EQ(turned, img);
  EXPECT_IMAGES_EQ(rotatePicture(img, -9000, true, 0).picture, rotatePicture(img, 27000, true, 0).picture);
}

TEST(Rotate, FortyFiveDegreesGrowsAndFillsTheCorners) {
  const QRgb fill = qRgb(255, 255, 255);
  const QImage out = rotatePicture(SolidImage(10, 10, qRgb(0, 0, 0)), 4500, true, fill).picture;
  ASSERT_EQ(out.size(), QSize(15, 15));  // ceil(10 * sqrt(2)) = ceil(14.14)
  EXPECT_EQ(out.pixel(0, 0), fill);
  EXPECT_EQ(out.pixel(14, 0), fill);
  EXPECT_EQ(out.pixel(0, 14), fill);
  EXPECT_EQ(out.pixel(14, 14), fill);
  EXPECT_EQ(out.pixel(7, 7), qRgb(0, 0, 0));
  // This pixel lies 7 rows above the centre, just inside the half diagonal of 7.07.
  EXPECT_EQ(out.pixel(7, 0), qRgb(0, 0, 0)) << "the corner of the square points up";

  // 30 degrees on a text-like strip: 40 x 10 -> ceil(40 cos + 10 sin) x ceil(40 sin + 10 cos).
  QImage strip = SolidImage(40, 10, qRgb(0, 0, 0));
  strip.setPixel(39, 5, qRgb(0, 255, 0));  // the end of the text
  const QImage tilted = rotatePicture(strip, 3000, true, fill).picture;
  // 34.64 + 5 = 39.64 gives 40, and 20 + 8.66 = 28.66 gives 29.
  EXPECT_EQ(tilted.size(), QSize(40, 29));
  // The right end rises: the green dot lands in the upper half, right of the centre.
  bool found = false;
  for (int y = 0; y < tilted.height() / 2; ++y)
    for (int x = tilted.width() / 2; x < tilted.width(); ++x) found |= tilted.pixel(x, y) == qRgb(0, 255, 0);
  EXPECT_TRUE(found);
}
