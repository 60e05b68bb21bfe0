// The optimised halftone: the levels each dot may take, flat greys, the search's own bookkeeping
// checked against an independent measure of the eye-filtered error, and stillness across frames.
#include "imaging/kernels/dither_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "imaging/kernels/dither.h"
#include "imaging/kernels/dither_stable.h"
#include "support/eye_error.h"

namespace pv::kernels {
namespace {

const QList<QRgb> kGreys = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};

QImage Flat(int w, int h, int grey) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(static_cast<uint>(grey));
  return img;
}

// A picture with everything a photograph has: a ramp over all greys, noise, flat parts on and
// between the panel greys, black and white.
QImage Mixed(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  QImage img(w, h, QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = x * 255 / (w - 1);
      if (y >= h / 4 && y < h / 2) v = std::clamp(v + static_cast<int>(random() % 61) - 30, 0, 255);
      if (y >= h / 2 && y < 3 * h / 4) v = (x / 8) % 2 == 0 ? 85 : 120;
      if (y >= 3 * h / 4) v = x < w / 3 ? 0 : (x < 2 * w / 3 ? 255 : 170);
      img.scanLine(y)[x] = static_cast<uchar>(v);
    }
  return img;
}

QImage Optimised(const QImage& grey, float sigma = 1.1f) { return optimisedHalftone(grey, kGreys, sigma); }

TEST(OptimisedHalftone, FlatGreysOnAPanelGreyStayThatGreyAndOthersMixTheirTwoGreys) {
  for (float sigma : {0.5f, 1.1f, 3.0f}) {
    SCOPED_TRACE(sigma);
    for (int level : {0, 85, 170, 255}) {
      const QImage out = Optimised(Flat(40, 20, level), sigma);
      ASSERT_FALSE(out.isNull());
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(qRed(out.color(out.pixelIndex(x, y))), level) << x << "," << y;
    }
    for (int grey : {1, 30, 100, 128, 160, 200, 254}) {
      const QImage out = Optimised(Flat(48, 24, grey), sigma);
      const int below = grey / 85 * 85, above = below + 85;
      double sum = 0;
      int lower = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
          const int shown = qRed(out.color(out.pixelIndex(x, y)));
          ASSERT_TRUE(shown == below || shown == above) << "grey " << grey << " shows " << shown;
          sum += shown;
          lower += shown == below ? 1 : 0;
        }
      // An eye as narrow as half a dot sees a lone dot of the other grey as a speck: greys near a
      // panel grey may show as that grey. From one dot on, the mean is kept.
      if (sigma < 1.0f) continue;
      EXPECT_NEAR(sum / (48 * 24), grey, 1.0) << "grey " << grey;
      if (grey % 85 > 8 && grey % 85 < 77) {
        EXPECT_GT(lower, 0) << "grey " << grey << " mixes both greys";
      }
    }
  }
}

// Every dot of a picture takes one of the two panel greys around its own grey, so black stays
// black and white stays white; the same through the mono conversion's reduction at every eye width.
TEST(OptimisedHalftone, EveryDotTakesOneOfTheTwoGreysAroundItsGrey) {
  const QImage picture = Mixed(160, 54, 3);
  for (float sigma : {0.5f, 1.0f, 1.5f, 3.0f}) {
    SCOPED_TRACE(sigma);
    const QImage out =
        reduceToPalette(picture, kGreys, DitherChoice{DitherMethod::kOptimised, false, false, sigma});
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    EXPECT_EQ(out.colorTable(), kGreys);
    EXPECT_EQ(test::DotsOffTheirPair(out, picture, kGreys), 0);
    for (int y = 3 * 54 / 4; y < 54; ++y)
      for (int x = 0; x < 160; ++x) {
        const int grey = picture.constScanLine(y)[x];
        ASSERT_EQ(qRed(out.color(out.pixelIndex(x, y))), grey) << x << "," << y;
      }
  }
}

TEST(OptimisedHalftone, LooksNearerThePictureThanErrorDiffusion) {
  const QImage picture = Mixed(160, 54, 5);
  for (float sigma : {1.0f, 1.5f}) {
    const double optimised = test::EyeFilteredPsnr(Optimised(picture, sigma), picture, sigma);
    for (DitherMethod method : {DitherMethod::kFloydSteinberg, DitherMethod::kSierraLite}) {
      const double diffused =
          test::EyeFilteredPsnr(reduceToPalette(picture, kGreys, DitherChoice{method, true}), picture, sigma);
      EXPECT_GT(optimised, diffused + 1.0) << "sigma " << sigma << " method " << static_cast<int>(method);
    }
  }
}

// Where the search stops, no toggle of a dot to another level it may take and no swap with a
// neighbour lowers the error as measured on its own, also at the frame's edges: the search's
// incremental bookkeeping agrees with the measure.
TEST(SearchLevels, EndsWhereNoToggleOrSwapLowersTheMeasuredError) {
  constexpr int w = 13, h = 9;
  std::mt19937 random(9);
  for (float sigma : {1.0f, 1.5f}) {
    SCOPED_TRACE(sigma);
    LevelSearch s;
    s.width = w;
    s.height = h;
    s.sigma = sigma;
    s.maxPasses = 1000;
    s.levels = {0, 85, 170, 255};
    QImage target(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        target.scanLine(y)[x] = static_cast<uchar>(random() % 256);
        s.target.push_back(target.scanLine(y)[x]);
        s.dots.push_back(static_cast<uint8_t>(random() % 4));
      }
    s.low.assign(s.dots.size(), 0);
    s.high.assign(s.dots.size(), 3);
    const auto picture = [&](const std::vector<uint8_t>& dots) {
      QImage img(w, h, QImage::Format_Indexed8);
      img.setColorTable(kGreys);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, dots[static_cast<size_t>(y * w + x)]);
      return img;
    };
    const double before = test::EyeFilteredMse(picture(s.dots), target, sigma);
    const int passes = SearchLevels(s);
    EXPECT_LT(passes, 1000);
    const double found = test::EyeFilteredMse(picture(s.dots), target, sigma);
    EXPECT_LT(found, before);
    // The search's least win is 1e-3 of squared grey over the frame.
    const double least = 1e-3 / (w * h) + 1e-9;
    for (size_t p = 0; p < s.dots.size(); ++p) {
      for (uint8_t l = 0; l < 4; ++l) {
        std::vector<uint8_t> tried = s.dots;
        tried[p] = l;
        ASSERT_GE(test::EyeFilteredMse(picture(tried), target, sigma), found - least) << "toggle at " << p;
      }
      const int x = static_cast<int>(p) % w, y = static_cast<int>(p) / w;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
          std::vector<uint8_t> tried = s.dots;
          std::swap(tried[p], tried[static_cast<size_t>((y + dy) * w + x + dx)]);
          ASSERT_GE(test::EyeFilteredMse(picture(tried), target, sigma), found - least) << "swap at " << p;
        }
    }
  }
}

// A run with stable frames: the first frame is the still result, a frame again unchanged keeps
// every dot, and a change moves only dots near it.
TEST(OptimisedHalftone, StableRunsKeepTheDotsOfStillParts) {
  const DitherChoice stable{DitherMethod::kOptimised, false, true};
  const QImage a = Mixed(160, 54, 11);
  QImage b = a.copy();
  for (int y = 20; y < 30; ++y)
    for (int x = 60; x < 70; ++x) b.scanLine(y)[x] = 200;
  StableDitherMemory memory;
  const QImage first = reduceToPaletteStable(a, kGreys, stable, memory);
  EXPECT_EQ(first, reduceToPalette(a, kGreys, stable));
  EXPECT_EQ(reduceToPaletteStable(a, kGreys, stable, memory), first);
  const QImage second = reduceToPaletteStable(b, kGreys, stable, memory);
  EXPECT_EQ(test::DotsOffTheirPair(second, b, kGreys), 0);
  // Beyond the blur's reach twice over from the box nothing has a reason to change.
  const int reach = 2 * static_cast<int>(std::ceil(4 * kDefaultEyeSigma)) + 2;
  int near = 0, changedNear = 0;
  for (int y = 0; y < 54; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool inBox = x >= 60 - 1 && x < 70 + 1 && y >= 20 - 1 && y < 30 + 1;
      const bool close = x >= 60 - reach && x < 70 + reach && y >= 20 - reach && y < 30 + reach;
      if (!close) {
        ASSERT_EQ(second.pixelIndex(x, y), first.pixelIndex(x, y)) << x << "," << y;
      } else if (!inBox) {
        ++near;
        changedNear += second.pixelIndex(x, y) != first.pixelIndex(x, y) ? 1 : 0;
      }
    }
  EXPECT_LT(changedNear, near / 20) << "the still dots around the change keep their dots";
  double boxSum = 0;
  for (int y = 21; y < 29; ++y)
    for (int x = 61; x < 69; ++x) boxSum += qRed(second.color(second.pixelIndex(x, y)));
  EXPECT_NEAR(boxSum / 64, 200, 12) << "the changed part is made for its new grey";
}

}  // namespace
}  // namespace pv::kernels
