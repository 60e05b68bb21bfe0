/*
 * Checks palette reduction, the splitting and merging of colour planes, and histogram equalisation
 * on small synthetic pictures whose results can be worked out by hand. Some tests call the kernels
 * directly. Others go through a TLEAD, which carries the current bitmap, the user palette and the
 * separated planes from one call to the next. There the order matters: the palette is filled
 * before colorRes uses it, and colorSeparate runs before the planes are read or merged. Each test
 * builds its own pictures and its own holder, so none depends on another.
 */
#include "imaging/kernels/colour_planes.h"
#include "imaging/kernels/dither.h"
#include "imaging/lead.h"
#include "support/dither_print.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>

#include <random>

using pv::TLEAD;
using pv::kernels::ColourPlanes;
using pv::kernels::equalizeHistogram;
using pv::kernels::mergePlanes;
using pv::kernels::PlaneModel;
using pv::kernels::reduceToPalette;
using pv::kernels::separatePlanes;
using pv::test::SolidImage;

namespace {

// Evenly spaced by 85, so index i stands for grey 85 * i. Tests below assert raw indices 0 to 3
// and rely on this order.
const QList<QRgb> kPanelGreys = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};
const pv::DitherMethod kCodes[] = {pv::DitherMethod::kNearest, pv::DitherMethod::kBurkes,
                                   pv::DitherMethod::kJarvis, pv::DitherMethod::kOrdered};

QImage GreyPlane(int w, int h, int level) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(static_cast<uint>(level));
  return img;
}

// Averages columns x0 up to but not including x1; a negative x1 means the full width. Reading only
// red is enough because the palettes used here are grey, and pixel() looks indexed dots up in the
// colour table.
double MeanGrey(const QImage& img, int x0 = 0, int x1 = -1) {
  if (x1 < 0) x1 = img.width();
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1; ++x) sum += qRed(img.pixel(x, y));
  return sum / ((x1 - x0) * img.height());
}

// The seed fixes the sequence of draws, but C++ leaves the evaluation order of the three arguments
// open, so expectations should be derived from the picture and not from literal colours.
QImage RandomColours(int w, int h, unsigned seed) {
  std::mt19937 gen(seed);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(gen() & 255, gen() & 255, gen() & 255));
  return img;
}

void SetGreyUserPalette(TLEAD& lead) {
  for (int i = 0; i < 4; ++i) lead.setUserPalette(i, kPanelGreys[i]);
}

}  // namespace

TEST(Dither, NearestGreyWithoutDithering) {
  const QImage out = reduceToPalette(SolidImage(16, 8, qRgb(100, 100, 100)), kPanelGreys, pv::kDitherNone);
  ASSERT_EQ(out.format(), QImage::Format_Indexed8);
  EXPECT_EQ(out.colorTable(), kPanelGreys);
  EXPECT_IMAGES_EQ(out, SolidImage(16, 8, qRgb(85, 85, 85)));
}

// Both levels are palette entries, so error diffusion has no error to pass on, and the ordered
// pattern must not push a dot to a neighbouring grey.
TEST(Dither, BlackAndWhiteStayExactUnderEveryCode) {
  for (pv::DitherMethod code : kCodes)
    for (int level : {0, 255}) {
      const QImage out = reduceToPalette(GreyPlane(40, 20, level), kPanelGreys, code);
      EXPECT_IMAGES_EQ(out, SolidImage(40, 20, qRgb(level, level, level))) << "code " << code;
    }
}

TEST(Dither, FlatMidGreyKeepsItsMeanAndMixesTwoGreys) {
  for (pv::DitherMethod code :
       {pv::DitherMethod::kBurkes, pv::DitherMethod::kJarvis, pv::DitherMethod::kOrdered}) {
    const QImage out = reduceToPalette(GreyPlane(64, 64, 128), kPanelGreys, code);
    EXPECT_NEAR(MeanGrey(out), 128, code == pv::DitherMethod::kOrdered ? 85 / 2 : 2) << "code " << code;
    // A mean of 128 from 85 and 170 needs about 43/85 of the 4096 dots light, roughly 2070 against
    // 2020, so 1000 of each leaves ample room.
    int dark = 0, light = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) (out.pixelIndex(x, y) == 1 ? dark : light)++;
    EXPECT_GT(dark, 1000) << "code " << code;
    EXPECT_GT(light, 1000) << "code " << code;
  }
}

TEST(Dither, RampKeepsMonotoneBrightnessPerColumnBlock) {
  QImage ramp(256, 16, QImage::Format_Grayscale8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 256; ++x) ramp.scanLine(y)[x] = static_cast<uchar>(x);
  for (pv::DitherMethod code : kCodes) {
    const QImage out = reduceToPalette(ramp, kPanelGreys, code);
    double previous = -1;
    for (int block = 0; block < 16; ++block) {
      const double mean = MeanGrey(out, block * 16, block * 16 + 16);
      // Equal means are allowed: without dithering, columns 0 to 15 and 16 to 31 both come out
      // fully black. Starting at -1 lets the first block pass.
      EXPECT_GE(mean, previous) << "code " << code << " block " << block;
      previous = mean;
    }
  }
}

TEST(Dither, ErrorDiffusionUsesTheBurkesAndJarvisWeights) {
  // One row of 100 on black and white, worked by hand: Burkes passes 8/32 and 4/32 to the right,
  // Jarvis 7/48 and 5/48.
  const QList<QRgb> bw = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  const QImage row = GreyPlane(4, 1, 100);
  const QImage burkes = reduceToPalette(row, bw, pv::DitherMethod::kBurkes);
  const QImage jarvis = reduceToPalette(row, bw, pv::DitherMethod::kJarvis);
  // Burkes: dot 1 holds 100 + 25 = 125 and stays black, dot 2 gets 100 + 12.5 + 31.25 = 143.75 and
  // turns white, and its negative error pulls dot 3 down to about 88.
  const int expectedBurkes[] = {0, 0, 1, 0};
  // Jarvis: dot 2 reaches only about 127.1, just under the midpoint 127.5, so it stays black and
  // its error lifts dot 3 to about 130.5. Small changes in rounding or threshold would show here.
  const int expectedJarvis[] = {0, 0, 0, 1};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(burkes.pixelIndex(x, 0), expectedBurkes[x]) << x;
    EXPECT_EQ(jarvis.pixelIndex(x, 0), expectedJarvis[x]) << x;
  }
}

TEST(Dither, OrderedPatternRepeatsEveryEightDots) {
  const QImage out = reduceToPalette(GreyPlane(32, 32, 128), kPanelGreys, pv::DitherMethod::kOrdered);
  // The flat input leaves position as the only source of variation. Stopping at 24 keeps the dot 8
  // further along inside the 32 x 32 picture.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(out.pixelIndex(x, y), out.pixelIndex(x + 8, y + 8));
}

TEST(Dither, ColorResUsesExactlyTwoToTheBitsUserPaletteEntries) {
  TLEAD lead;
  // Every entry is a different colour, so a swapped or shifted palette entry cannot go unnoticed.
  for (int i = 0; i < 256; ++i) lead.setUserPalette(i, qRgb(i, 255 - i, i / 2));
  for (int bits : {1, 2, 4, 8}) {
    // colorRes replaces the held bitmap with the reduced one, so each depth needs a fresh picture.
    lead.setBitmap(RandomColours(20, 10, 1));
    lead.colorRes(bits, pv::kPaletteUser, pv::kDitherNone, 1 << bits);
    const QImage out = lead.bitmap();
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    // At 8 bits the 200 dots cannot use all 256 entries, so the table must hold the whole
    // requested palette and not just the colours in use.
    ASSERT_EQ(out.colorCount(), 1 << bits);
    EXPECT_EQ(lead.bitmapBits(), bits);
    for (int i = 0; i < out.colorCount(); ++i) EXPECT_EQ(out.color(i), lead.userPalette(i));
  }
  lead.colorRes(24, 0, pv::kDitherNone, 0);
  EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB32);
  EXPECT_EQ(lead.bitmapBits(), 24);
}

TEST(Dither, ToMonochromeOnTheValuePlane) {
  // Pure red has value 255: the same level as white. A grey of 100 gives 85 without dithering.
  TLEAD lead;
  QImage picture = SolidImage(4, 2, qRgb(255, 0, 0));
  picture.setPixel(3, 1, qRgb(100, 100, 100));
  lead.setBitmap(picture);
  // The argument here selects the colour model, whereas the 2 given to colorPlanes below is a
  // plane index: the value plane, where red is 255 and grey 100 stays 100.
  lead.colorSeparate(2);
  EXPECT_IMAGES_EQ(lead.bitmap(), picture) << "separating leaves the picture as it is";
  lead.setBitmap(lead.colorPlanes(2));
  EXPECT_EQ(lead.bitmap().format(), QImage::Format_Grayscale8);
  SetGreyUserPalette(lead);
  lead.colorRes(2, pv::kPaletteUser, pv::kDitherNone, 4);
  EXPECT_EQ(lead.bitmapBits(), 2);
  EXPECT_EQ(lead.bitmap().pixelIndex(0, 0), 3);
  EXPECT_EQ(lead.bitmap().pixelIndex(3, 1), 1);

  // A grey plane and the same greys in RGB32 dither alike.
  const QImage plane = separatePlanes(RandomColours(30, 12, 4), PlaneModel::Hsv)[2];
  EXPECT_IMAGES_EQ(
      reduceToPalette(plane, kPanelGreys, pv::DitherMethod::kJarvis),
      reduceToPalette(plane.convertToFormat(QImage::Format_RGB32), kPanelGreys, pv::DitherMethod::kJarvis));
}

TEST(Planes, HsvPlanes) {
  struct Case {
    QRgb colour;
    int hue, saturation, value;
  };
  // Hue is scaled to 256 steps per turn: 240 degrees gives 170.67, rounded to 171, and (200, 100,
  // 50) at 20 degrees gives 14. Its saturation is 255 * 150 / 200 = 191. For (255, 0, 1) the hue
  // rounds to 256, which must wrap to 0 to fit a byte.
  const Case cases[] = {
      {qRgb(255, 0, 0), 0, 255, 255},   {qRgb(0, 255, 0), 85, 255, 255}, {qRgb(0, 0, 255), 171, 255, 255},
      {qRgb(128, 128, 128), 0, 0, 128}, {qRgb(0, 0, 0), 0, 0, 0},        {qRgb(200, 100, 50), 14, 191, 200},
      {qRgb(255, 0, 1), 0, 255, 255},  // hue just below 360 degrees wraps to 0
  };
  for (const Case& c : cases) {
    const ColourPlanes p = separatePlanes(SolidImage(1, 1, c.colour), PlaneModel::Hsv);
    for (const QImage& plane : p) ASSERT_EQ(plane.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(p[0].constScanLine(0)[0], c.hue) << std::hex << c.colour;
    EXPECT_EQ(p[1].constScanLine(0)[0], c.saturation) << std::hex << c.colour;
    EXPECT_EQ(p[2].constScanLine(0)[0], c.value) << std::hex << c.colour;
  }
  const QImage noise = RandomColours(40, 20, 9);
  const QImage value = separatePlanes(noise, PlaneModel::Hsv)[2];
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const QRgb c = noise.pixel(x, y);
      ASSERT_EQ(value.constScanLine(y)[x], std::max({qRed(c), qGreen(c), qBlue(c)}));
    }
}

TEST(Planes, HlsLightnessAndRoundTrips) {
  // The HLS planes are ordered hue, lightness, saturation, so index 2 is saturation here but value
  // in the HSV model.
  const ColourPlanes p = separatePlanes(SolidImage(1, 1, qRgb(200, 100, 50)), PlaneModel::Hls);
  EXPECT_EQ(p[1].constScanLine(0)[0], 125);  // (200 + 50) / 2
  EXPECT_EQ(p[2].constScanLine(0)[0], 153);  // 255 * 150 / 250

  const QImage noise = RandomColours(64, 32, 11);
  // RGB planes hold the channels themselves and must return exactly; the other models round each
  // plane to 8 bits, hence the allowance of 3 levels.
  for (PlaneModel model : {PlaneModel::Hsv, PlaneModel::Hls, PlaneModel::Rgb})
    EXPECT_IMAGES_NEAR(mergePlanes(separatePlanes(noise, model), model), noise,
                       model == PlaneModel::Rgb ? 0 : 3);
  // Greys have no saturation, so hue plays no part and the level must survive the round trip
  // without any rounding loss.
  QImage greys(256, 1, QImage::Format_RGB32);
  for (int x = 0; x < 256; ++x) greys.setPixel(x, 0, qRgb(x, x, x));
  EXPECT_IMAGES_EQ(mergePlanes(separatePlanes(greys, PlaneModel::Hls), PlaneModel::Hls), greys);
  EXPECT_IMAGES_EQ(mergePlanes(separatePlanes(greys, PlaneModel::Hsv), PlaneModel::Hsv), greys);
  // Low-saturation colours come back within 1-2 levels.
  const QImage soft = SolidImage(2, 2, qRgb(120, 110, 100));
  EXPECT_IMAGES_NEAR(mergePlanes(separatePlanes(soft, PlaneModel::Hls), PlaneModel::Hls), soft, 1);

  // Through the holder: separate, merge, same picture; mismatched planes are refused.
  TLEAD lead;
  lead.setBitmap(noise);
  lead.colorSeparate(3);
  // Overwriting the bitmap proves that the merge rebuilds the picture from the stored planes,
  // which outlive setBitmap.
  lead.setBitmap(SolidImage(64, 32, 0));
  lead.colorMerge(3);
  EXPECT_IMAGES_NEAR(lead.bitmap(), noise, 3);
  lead.setColorPlanes(1, GreyPlane(3, 3, 0));
  lead.colorMerge(3);
  EXPECT_EQ(lead.srcWidth(), 64);
}

TEST(Planes, HistogramEqualisation) {
  QImage grey(4, 2, QImage::Format_Grayscale8);
  const uchar levels[] = {10, 11, 12, 13};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) grey.scanLine(y)[x] = levels[x];
  const QImage out = equalizeHistogram(grey);
  ASSERT_EQ(out.format(), QImage::Format_Grayscale8);
  // Each level holds 2 of the 8 dots, giving running counts 2, 4, 6, 8. Taking off the first count
  // and scaling by 255 / 6 yields 0, 85, 170, 255.
  const uchar expected[] = {0, 85, 170, 255};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(out.constScanLine(1)[x], expected[x]);
  // With a single level that scaling would divide by zero, so a flat picture has to come back
  // unchanged.
  EXPECT_IMAGES_EQ(equalizeHistogram(GreyPlane(5, 5, 77)), GreyPlane(5, 5, 77));

  // An RGB picture is equalised on its lightness: a dim, narrow picture spreads to black and white.
  QImage dim(8, 1, QImage::Format_RGB32);
  for (int x = 0; x < 8; ++x) dim.setPixel(x, 0, qRgb(60 + x, 50 + x, 40 + x));
  TLEAD lead;
  lead.setBitmap(dim);
  lead.histoEqualize();
  const QImage eq = lead.bitmap();
  // Lightness runs from 50 to 57, so the end dots should reach black and white. Red is the largest
  // channel and blue the smallest, which makes each the strictest one to test at its end.
  EXPECT_LE(qRed(eq.pixel(0, 0)), 5);
  EXPECT_GE(qBlue(eq.pixel(7, 0)), 250);
}
