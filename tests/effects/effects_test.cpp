/*
 * Checks the picture effects, first on single pictures and then on whole lists of output frames.
 * The single-picture tests go through Apply, which puts a picture in a holder, runs one effect and
 * takes the result out. The list tests store frames with StoreOutputFrame, run
 * ApplyEffectToAllFrames and compare each colour frame with its expected picture and each mono
 * frame with a separate dithering of that picture. Frames are stored before the effect runs, and
 * old frames are copied out first, because the lists are changed in place.
 */
#include "effects/effects.h"

#include <gtest/gtest.h>
#include <QColor>

#include <algorithm>
#include <cmath>

#include "colour/colour_conversion.h"
#include "support/image_compare.h"

namespace pv {
namespace {

using test::SolidImage;

QImage Gradient(int width, int height) { return test::GradientImage(width, height, 40); }

// Both holders are new for each call, so no effect can see what an earlier one left in the work
// holder wk1.
QImage Apply(const QImage& picture, int effect, int strength) {
  TLEAD lead, wk1;
  lead.setBitmap(picture);
  ApplyEffect(lead, effect, strength, wk1);
  return lead.bitmap();
}

// The mean of Qt's weighted grey over all pixels. An empty picture would divide 0 by 0 and give no
// number.
double MeanGrey(const QImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) sum += qGray(img.pixel(x, y));
  return sum / (img.width() * img.height());
}

TEST(ApplyEffect, NoneAndUnknownIndicesChangeNothing) {
  const QImage picture = Gradient(12, 6);
  for (int index : {0, 7, -1, 1000})
    EXPECT_IMAGES_EQ(Apply(picture, index, 500), picture) << "index " << index;
}

TEST(ApplyEffect, StrengthEffects) {
  // A middle grey leaves room on both sides, so neither the raised nor the lowered intensity is
  // hidden by clipping.
  const QImage mid = SolidImage(8, 8, qRgb(100, 100, 100));
  EXPECT_GT(MeanGrey(Apply(mid, kEffectIntensity, 500)), 110.0);
  EXPECT_LT(MeanGrey(Apply(mid, kEffectIntensity, -500)), 90.0);

  QImage lowContrast(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) lowContrast.setPixel(x, y, x < 4 ? qRgb(100, 100, 100) : qRgb(150, 150, 150));
  const QImage stretched = Apply(lowContrast, kEffectContrast, 500);
  // The two halves start 50 grey levels apart, so a larger distance means the contrast has grown.
  EXPECT_GT(qGray(stretched.pixel(7, 4)) - qGray(stretched.pixel(0, 4)), 50);

  // Sharpening steepens an edge: the dark side next to the edge gets darker or the bright side brighter.
  const QImage sharpened = Apply(lowContrast, kEffectSharpen, 800);
  // Columns 3 and 4 are the two sides of the edge, where x < 4 changes to the brighter half.
  EXPECT_TRUE(qGray(sharpened.pixel(3, 4)) < 100 || qGray(sharpened.pixel(4, 4)) > 150);
}

TEST(ApplyEffect, InvertAndMedian) {
  // Each channel becomes 255 minus itself: 10, 100 and 250 give 245, 155 and 5.
  EXPECT_IMAGES_EQ(Apply(SolidImage(4, 4, qRgb(10, 100, 250)), kEffectInvert, 0),
                   SolidImage(4, 4, qRgb(245, 155, 5)));

  QImage speck = SolidImage(7, 7, qRgb(20, 40, 60));
  // A single bright pixel among equal neighbours cannot be the middle value of its surroundings,
  // so the median has to remove it completely.
  speck.setPixel(3, 3, qRgb(255, 255, 255));
  EXPECT_IMAGES_EQ(Apply(speck, kEffectMedian, 0), SolidImage(7, 7, qRgb(20, 40, 60)));
}

TEST(ApplyEffect, EmptyHolderStaysEmpty) {
  TLEAD lead, wk1;
  for (int index = 0; index <= 6; ++index) ApplyEffect(lead, index, 100, wk1);
  EXPECT_FALSE(lead.hasBitmap());
}

// Effect 6 equalises the lightness plane: a low-contrast picture spreads out while its hue stays.
TEST(ApplyEffect, EqualisationSpreadsLightnessAndKeepsHue) {
  // Two bands of three rows with hues 20 and 200. In both the lightness runs from 100 to 131
  // across the 32 columns, a spread of about 31, which the result has to more than triple.
  constexpr int kW = 32, kH = 6;
  QImage picture(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      picture.setPixel(x, y, QColor::fromHsl(y < 3 ? 20 : 200, 180, 100 + x).rgb());

  const QImage result = Apply(picture, kEffectMedianEqualize, 0);
  ASSERT_EQ(result.size(), picture.size());
  ASSERT_EQ(result.format(), QImage::Format_RGB32);

  auto spread = [](const QImage& img) {
    int lo = 255, hi = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const int l = QColor(img.pixel(x, y)).lightness();
        lo = std::min(lo, l);
        hi = std::max(hi, l);
      }
    return hi - lo;
  };
  EXPECT_LT(spread(picture), 40);
  EXPECT_GT(spread(result), 3 * spread(picture));

  // Hue where the lightness leaves enough colour to carry it.
  int checked = 0;
  // The middle row of each band, whose direct neighbours above and below have the same hue, so
  // that filtering cannot mix the bands here.
  for (int y : {1, 4})
    for (int x = 0; x < kW; ++x) {
      const QColor before(picture.pixel(x, y));
      const QColor after(result.pixel(x, y));
      // Close to black or white the channels hardly differ, and rounding alone could turn the hue.
      if (after.lightness() < 40 || after.lightness() > 215) continue;
      int diff = std::abs(after.hslHue() - before.hslHue());
      // Hue is a circle: 358 and 4 are 354 apart by subtraction but 6 the short way round.
      diff = std::min(diff, 360 - diff);
      EXPECT_LE(diff, 12) << "at " << x << "," << y;
      ++checked;
    }
  // Makes sure the lightness limits did not skip nearly everything: more than 16 of the 64 pixels
  // must have been compared.
  EXPECT_GT(checked, kW / 2);
}

TEST(EffectTakesStrength, OnlyTheFirstThreeEffects) {
  for (int index = -1; index <= 8; ++index)
    EXPECT_EQ(EffectTakesStrength(index), index >= 1 && index <= 3) << "index " << index;
}

// Three small stored frames with their mono twins, dithered by the default choice. The tests ask
// for other methods, so a mono frame that was not made again would show.
class ApplyToAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    overlay.setBitmap(SolidImage(kW, kH, 0));
    for (int i = 0; i < kFrames; ++i) {
      QImage frame(kW, kH, QImage::Format_RGB32);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) frame.setPixel(x, y, qRgb((x * 16 + i * 5) % 256, y * 20, i * 30));
      source.setBitmap(frame);
      StoreOutputFrame(lists, source, overlay, i, DitherChoice{});
    }
    // Selects a frame other than the first, so a run that moved the selection while walking
    // through the lists would be noticed.
    colour.setBitmapListIndex(1);
    mono.setBitmapListIndex(1);
  }

  std::vector<QImage> Items(const TLEAD& lead) const {
    std::vector<QImage> out;
    for (int i = 0; i < lead.bitmapListCount(); ++i) out.push_back(lead.bitmapListItem(i));
    return out;
  }

  // The expected mono frame, dithered by itself in a new holder and so independent of the lists.
  static QImage Mono(const QImage& picture, DitherChoice dither) {
    TLEAD lead;
    lead.setBitmap(picture);
    ToMonochrome(lead, dither);
    return lead.bitmap();
  }

  static constexpr int kW = 16, kH = 6, kFrames = 3;
  TLEAD colour, mono, grWk, wk1, source, overlay;
  // Stands for the three holders above: what is written through lists is read back from colour and
  // mono.
  OutputLists lists{colour, mono, grWk};
};

TEST_F(ApplyToAllTest, NoEffectKeepsColourAndRedithersMono) {
  const auto colourBefore = Items(colour);
  const auto monoBefore = Items(mono);
  std::vector<std::pair<int, int>> calls;
  ApplyEffectToAllFrames(lists, wk1, kEffectNone, 0, DitherMethod::kNearest,
                         [&](int done, int total) { calls.emplace_back(done, total); });

  ASSERT_EQ(colour.bitmapListCount(), kFrames);
  ASSERT_EQ(mono.bitmapListCount(), kFrames);
  int changed = 0;
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_IMAGES_EQ(colour.bitmapListItem(i), colourBefore[static_cast<size_t>(i)]);
    // The new mono frame comes from the colour frame and not from the old mono one, so it equals a
    // fresh dithering.
    EXPECT_IMAGES_EQ(mono.bitmapListItem(i),
                     Mono(colourBefore[static_cast<size_t>(i)], DitherMethod::kNearest));
    EXPECT_EQ(mono.bitmapListItem(i).colorCount(), 4);
    if (!test::ImagesMatch(mono.bitmapListItem(i), monoBefore[static_cast<size_t>(i)])) ++changed;
  }
  EXPECT_EQ(changed, kFrames);  // the gradients dither differently without error diffusion
  // The callback comes once after each frame, with the number done and the total.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(colour.bitmapListIndex(), 1);
  EXPECT_EQ(mono.bitmapListIndex(), 1);
}

TEST_F(ApplyToAllTest, EffectChangesEveryColourFrameAndItsMonoTwin) {
  const auto colourBefore = Items(colour);
  colour.setBitmapListIndex(2);
  mono.setBitmapListIndex(2);
  ApplyEffectToAllFrames(lists, wk1, kEffectInvert, 0, DitherMethod::kJarvis);
  for (int i = 0; i < kFrames; ++i) {
    QImage inverted = colourBefore[static_cast<size_t>(i)];
    // Qt's own inversion gives the expected picture, so the effect is not checked against itself.
    inverted.invertPixels();
    EXPECT_IMAGES_EQ(colour.bitmapListItem(i), inverted) << "frame " << i;
    EXPECT_IMAGES_EQ(mono.bitmapListItem(i), Mono(inverted, DitherMethod::kJarvis)) << "frame " << i;
  }
  EXPECT_EQ(colour.bitmapListIndex(), 2);
  EXPECT_EQ(mono.bitmapListIndex(), 2);
}

// With a stable choice the frames are re-dithered as one run: the first as ToMonochrome does it,
// each following one keeping the dots where its picture equals the previous one.
TEST(ApplyToAll, StableChoiceKeepsTheDotsOfUnchangedParts) {
  TLEAD colour, mono, grWk, wk1, overlay;
  OutputLists lists{colour, mono, grWk};
  const QImage still = test::GradientImage(40, 12, 3);
  for (int i = 0; i < 3; ++i) {
    QImage frame = still.copy();
    // The white line stands at x = 2, 6 and 10 in the three frames; the rest of the picture is the
    // same in each.
    for (int y = 0; y < 12; ++y) frame.setPixel(2 + 4 * i, y, qRgb(255, 255, 255));  // a moving line
    TLEAD source;
    source.setBitmap(frame);
    StoreOutputFrame(lists, source, overlay, i, DitherChoice{});
  }
  // The whole list goes through one call, since a stable run compares each frame with the one
  // before. Plain error diffusion would carry the moving line's errors into the dots on its right,
  // which the last check rules out.
  ApplyEffectToAllFrames(lists, wk1, kEffectNone, 0,
                         DitherChoice{DitherMethod::kFloydSteinberg, false, true});
  TLEAD first;
  first.setBitmap(colour.bitmapListItem(0));
  ToMonochrome(first, DitherMethod::kFloydSteinberg);
  EXPECT_IMAGES_EQ(mono.bitmapListItem(0), first.bitmap());
  // Right of the line's path (x 1..11) nothing changes from frame to frame.
  for (int i = 1; i < 3; ++i)
    EXPECT_IMAGES_EQ(mono.bitmapListItem(i).copy(12, 0, 28, 12), mono.bitmapListItem(0).copy(12, 0, 28, 12));
}

TEST(ApplyToAll, EmptyListsReportNothing) {
  TLEAD colour, mono, grWk, wk1;
  OutputLists lists{colour, mono, grWk};
  int calls = 0;
  // With no frames the callback is never called, and the lists must not be created by the attempt.
  ApplyEffectToAllFrames(lists, wk1, kEffectInvert, 0, DitherChoice{}, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(colour.hasBitmapList());
  EXPECT_FALSE(mono.hasBitmapList());
}

}  // namespace
}  // namespace pv
