/*
 * Tests the conversion of colour pictures to four-level grey frames, and the colour code that
 * tints such frames afterwards. A picture goes into a TLEAD, is converted there in place and is
 * read back as a paletted image whose indices 0 to 3 are the dot levels. MonoRun does the same for
 * a sequence: frame by frame, where the order of calls matters once the choice is stable, or for
 * whole lists with Finish, which is also run with failing allocations. ColourRamp turns a code and
 * the panel's levels into the four palette entries that ApplyColourRamp puts into a converted
 * frame.
 */
#include "colour/colour_conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "imaging/picture_memory.h"
#include "support/image_compare.h"
#include "support/new_faults.h"

namespace pv {
namespace {

using test::SolidImage;

QImage Gradient(int width, int height) { return test::GradientImage(width, height, 0); }

TEST(DitherMethodAt, ListIndicesAreMethodsAndOthersFallBackToBurkes) {
  for (int i = 0; i < kDitherMethodCount; ++i) EXPECT_EQ(static_cast<int>(DitherMethodAt(i)), i);
  // The first index past the table is tried as well as a negative and a far one, so an off-by-one
  // in the range check shows.
  for (int outside : {-1, kDitherMethodCount, 100}) EXPECT_EQ(DitherMethodAt(outside), DitherMethod::kBurkes);
}

// A run converts its frames as ToMonochrome does unless the choice is stable; then the first frame
// still is ToMonochrome's, and a frame whose picture is unchanged keeps its dots.
TEST(MonoRun, PlainChoicesConvertEachFrameAndStableOnesKeepUnchangedDots) {
  const QImage a = Gradient(48, 16);
  QImage b = a.copy();
  // The two pictures differ in columns 0 to 5 of all 16 rows. The comparisons below start at
  // column 8 and take the 40 columns up to the right edge.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 6; ++x) b.setPixel(x, y, qRgb(200, 30, 30));
  // With a run given, `choice` has no effect: the run uses the one it was built with.
  const auto mono = [](const QImage& picture, DitherChoice choice, MonoRun* run) {
    TLEAD lead;
    lead.setBitmap(picture);
    if (run != nullptr)
      run->ToMonochrome(lead);
    else
      ToMonochrome(lead, choice);
    return lead.bitmap();
  };
  const DitherChoice floyd{DitherMethod::kFloydSteinberg};
  const DitherChoice stable{DitherMethod::kFloydSteinberg, false, true};
  MonoRun plainRun(floyd);
  EXPECT_IMAGES_EQ(mono(a, floyd, &plainRun), mono(a, floyd, nullptr));
  // The same run has already converted `a`; equality with a lone conversion shows that a plain run
  // carries nothing over from one frame to the next.
  EXPECT_IMAGES_EQ(mono(b, floyd, &plainRun), mono(b, floyd, nullptr));
  EXPECT_IMAGES_EQ(mono(b, stable, nullptr), mono(b, floyd, nullptr)) << "a lone frame ignores stable";

  MonoRun stableRun(stable);
  const QImage first = mono(a, stable, &stableRun);
  EXPECT_IMAGES_EQ(first, mono(a, floyd, nullptr));
  EXPECT_EQ(first.colorTable(), mono(a, floyd, nullptr).colorTable());
  // This must follow the conversion of `a` by the same run, since the dots to keep come from that
  // earlier frame.
  const QImage second = mono(b, stable, &stableRun);
  EXPECT_IMAGES_EQ(second.copy(8, 0, 40, 16), first.copy(8, 0, 40, 16));
  // The control for the check above: without the stable choice the unchanged columns do differ, so
  // their equality there is not an accident of the pictures.
  EXPECT_FALSE(test::ImagesMatch(mono(b, floyd, nullptr).copy(8, 0, 40, 16), first.copy(8, 0, 40, 16)))
      << "plain diffusion carries the change's error into the unchanged part";
}

// Frames converted on several threads hand each one's outcome back with its picture: the first
// frame in the run's order that could not be made tells its size, and the lists stay as they were.
TEST(MonoRun, AFrameThatCannotBeMadeOnAnyThreadIsTheFailureOfTheFirstInOrder) {
  // The frames have 40, 48, 60, 768, 1200 and 40 pixels. The fault below is set at 768, and 60x20
  // is larger still, so a thread that meets that frame first must not have its size reported in
  // place of 48x16.
  const QSize sizes[] = {{10, 4}, {12, 4}, {10, 6}, {48, 16}, {60, 20}, {10, 4}};
  TLEAD colour, mono, work;
  for (const QSize& size : sizes) {
    colour.insertBitmapListItem(-1, Gradient(size.width(), size.height()));
    mono.insertBitmapListItem(-1, Gradient(size.width(), size.height()));
  }
  work.setBitmap(Gradient(10, 4));
  std::vector<QImage> before;
  for (int i = 0; i < mono.bitmapListCount(); ++i) before.push_back(mono.bitmapListItem(i));
  // The passes share the same lists, which works because a failed Finish leaves them as they were.
  for (int threads : {2, 4, 0}) {
    SCOPED_TRACE(threads);
    MonoRun run(DitherChoice{DitherMethod::kFloydSteinberg}, threads);
    Made made;
    {
      // The fault ends with this block, before the comparisons handle pictures of their own.
      const PictureAllocationFault fault(48 * 16);
      made = run.Finish(colour, mono, work);
    }
    EXPECT_FALSE(made);
    EXPECT_EQ(made.Unmade(), QSize(48, 16));
    for (int i = 0; i < mono.bitmapListCount(); ++i)
      EXPECT_IMAGES_EQ(mono.bitmapListItem(i), before[static_cast<std::size_t>(i)]) << i;
  }
}

// A helper thread that runs out of memory ends; the frames it did not convert are converted by the
// caller, and the run's result is the one the memory allows there.
TEST(MonoRun, FramesOfAThreadOutOfMemoryAreConvertedByTheCaller) {
  if (!test::NewFaultOffThread::Available()) GTEST_SKIP() << "the sanitizer's heap keeps operator new";
  // Runs the same conversion with and without the fault. Sizes from 40x12 to 47x12 make a frame
  // stored in another's place visible, and the black pictures in `mono` would show a frame that
  // was left unconverted.
  const auto finished = [](bool fault) {
    TLEAD colour, mono, work;
    for (int i = 0; i < 8; ++i) {
      colour.insertBitmapListItem(-1, test::GradientImage(40 + i, 12, i));
      mono.insertBitmapListItem(-1, SolidImage(40 + i, 12, qRgb(0, 0, 0)));
    }
    work.setBitmap(Gradient(10, 4));
    MonoRun run(DitherChoice{DitherMethod::kFloydSteinberg}, 4);
    Made made;
    {
      // The optional lets the fault exist in one of the two runs and still end with the block,
      // before the frames are collected.
      std::optional<test::NewFaultOffThread> failing;
      if (fault) failing.emplace();
      made = run.Finish(colour, mono, work);
    }
    EXPECT_TRUE(made);
    std::vector<QImage> frames;
    for (int i = 0; i < mono.bitmapListCount(); ++i) frames.push_back(mono.bitmapListItem(i));
    return frames;
  };
  const std::vector<QImage> expected = finished(false);
  const std::vector<QImage> made = finished(true);
  ASSERT_EQ(made.size(), expected.size());
  for (std::size_t i = 0; i < made.size(); ++i) EXPECT_IMAGES_EQ(made[i], expected[i]) << i;
}

// The expected entries are 0xRRGGBB with a zero top byte, in the order of the dot levels 0 to 3.
struct RampCase {
  const char* name;
  int code;
  PanelGeometry geometry;
  std::array<QRgb, 4> expected;
};

// Level 3 is what a code with red part 3 uses, such as 48.
PanelGeometry WithRedLevel3(int32_t level) {
  PanelGeometry g;
  g.red.levels[3] = level;
  return g;
}

PanelGeometry WithGreenCount(int32_t count) {
  PanelGeometry g;
  g.green.count = count;
  return g;
}

// Entry i of a primary is its level * i / 3, truncated: level 200 gives 0, 66, 133 and 200. For
// code 27 the parts are 1, 2 and 3 with levels 85, 170 and 255, so entry 1 is 28, 56, 85, or
// 0x1C3855. A part at or above its primary's count gives 0.
TEST(ColourRamp, EntriesFollowTheLevels) {
  const std::vector<RampCase> cases{
      {"white shows the panel greys", 63, PanelGeometry{}, kPanelGreys},
      {"full red", 48, PanelGeometry{}, {0x000000u, 0x550000u, 0xAA0000u, 0xFF0000u}},
      {"red level 200 truncates", 48, WithRedLevel3(200), {0x000000u, 0x420000u, 0x850000u, 0xC80000u}},
      // 300 -> 0, 100, 200, 300 % 256 = 44
      {"levels above 255 wrap", 48, WithRedLevel3(300), {0x000000u, 0x640000u, 0xC80000u, 0x2C0000u}},
      {"green beyond its count is dark", 15, WithGreenCount(2), {0x000000u, 0x000055u, 0x0000AAu, 0x0000FFu}},
      {"green below its count stays", 5, WithGreenCount(2), {0x000000u, 0x001C1Cu, 0x003838u, 0x005555u}},
      {"black", 0, PanelGeometry{}, {0u, 0u, 0u, 0u}},
      {"mixed code 27", 27, PanelGeometry{}, {0x000000u, 0x1C3855u, 0x3871AAu, 0x55AAFFu}},
  };
  for (const auto& c : cases) {
    const auto ramp = ColourRamp(c.code, c.geometry);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(ramp[i], c.expected[i]) << c.name << ", entry " << i << std::hex << " got " << ramp[i];
  }
}

TEST(ColourRamp, OddCodesAndHugeLevelsStayInRange) {
  PanelGeometry g;
  g.red.levels[3] = 2'000'000'001;  // level * 3 would overflow 32 bits
  g.blue.count = 9;                 // a count above 4 reads no level beyond the table
  const auto ramp = ColourRamp(51, g);
  // Code 51 is red 3, green 0, blue 3. The low byte of 2,000,000,001 is 1, so the entry is
  // 0x0100FF.
  EXPECT_EQ(ramp[3], static_cast<QRgb>(((2'000'000'001 & 0xFF) << 16) | 0xFF));
  // Only the low 6 bits of a code count: -1 is code 63, 64 is code 0.
  EXPECT_EQ(ColourRamp(-1, PanelGeometry{}), kPanelGreys);
  EXPECT_EQ(ColourRamp(64, PanelGeometry{}), ColourRamp(0, PanelGeometry{}));
}

// A code is red * 16 + green * 4 + blue, so 27 is 16 + 8 + 3.
TEST(ColourCode, SplitAndJoin) {
  const ColourParts parts = SplitColourCode(27);
  EXPECT_EQ(parts.red, 1);
  EXPECT_EQ(parts.green, 2);
  EXPECT_EQ(parts.blue, 3);
  EXPECT_EQ(ColourCodeOf(1, 2, 3), 27);
  EXPECT_EQ(ColourCodeOf(3, 3, 3), 63);
  for (int code = 0; code < 64; ++code) {
    const ColourParts p = SplitColourCode(code);
    EXPECT_EQ(ColourCodeOf(p.red, p.green, p.blue), code);
  }
  // Parts outside 0 to 3 are clamped, not masked: 7, -2 and 4 become 3, 0 and 3, which is 51.
  // Keeping their low two bits would give 3, 2 and 0, which is 56.
  EXPECT_EQ(ColourCodeOf(7, -2, 4), 3 * 16 + 0 * 4 + 3);
}

TEST(ToMonochrome, MakesATwoBitGreyFrame) {
  TLEAD lead;
  lead.setBitmap(SolidImage(6, 3, qRgb(10, 200, 30)));
  ToMonochrome(lead, DitherChoice{});
  const QImage mono = lead.bitmap();
  ASSERT_EQ(mono.format(), QImage::Format_Indexed8);
  EXPECT_EQ(mono.size(), QSize(6, 3));
  // The holder reports 2 bits although the image stores a byte per dot, because four palette
  // entries make it a mono frame.
  EXPECT_EQ(lead.bitmapBits(), 2);
  ASSERT_EQ(mono.colorCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lead.bitmapPalette(i), kPanelGreys[static_cast<size_t>(i)]);
}

// Pure red has 255 as its largest primary and must come out white. A weighted luminance would make
// it about 76, which is nearest to level 1. As 255 is itself a grey level, there is no error to
// spread and the dots must be uniform.
TEST(ToMonochrome, BrightnessFollowsTheBrightestPrimary) {
  for (int choice = 0; choice < 4; ++choice) {
    TLEAD lead;
    lead.setBitmap(SolidImage(5, 4, qRgb(255, 0, 0)));
    ToMonochrome(lead, DitherMethodAt(choice));
    const QImage mono = lead.bitmap();
    for (int y = 0; y < mono.height(); ++y)
      for (int x = 0; x < mono.width(); ++x) {
        ASSERT_EQ(mono.pixelIndex(x, y), 3) << "choice " << choice << " at " << x << "," << y;
        ASSERT_EQ(lead.pixel(x, y), 0xFFFFFFu);
      }
  }
}

TEST(ToMonochrome, NoDitheringTakesTheNearestGrey) {
  TLEAD lead;
  lead.setBitmap(SolidImage(4, 4, qRgb(100, 100, 100)));
  ToMonochrome(lead, DitherMethod::kNearest);
  // The greys are 0, 85, 170 and 255; 100 is 15 away from 85 and 70 away from 170.
  EXPECT_IMAGES_EQ(lead.bitmap(), SolidImage(4, 4, 0x555555));

  TLEAD ramp;
  const QImage gradient = Gradient(32, 2);
  ramp.setBitmap(gradient);
  ToMonochrome(ramp, DitherMethod::kNearest);
  for (int x = 0; x < 32; ++x) {
    const int v = qRed(gradient.pixel(x, 0));
    const int level = ramp.bitmap().pixelIndex(x, 0);
    // Neighbouring greys are 85 apart, so the nearest one is at most 42.5 away; 43 leaves room for
    // rounding at the midpoint.
    EXPECT_LE(std::abs(level * 85 - v), 43) << "x " << x << " value " << v << " level " << level;
  }
}

TEST(ToMonochrome, ErrorDiffusionKeepsTheMeanBrightness) {
  for (int choice : {0, 1, 3}) {
    TLEAD lead;
    lead.setBitmap(SolidImage(16, 16, qRgb(100, 100, 100)));
    ToMonochrome(lead, DitherMethodAt(choice));
    const QImage mono = lead.bitmap();
    double sum = 0;
    bool mixed = false;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        sum += qRed(mono.pixel(x, y));
        mixed = mixed || mono.pixelIndex(x, y) != 1;
      }
    // Plain rounding would give a mean of 85, outside the tolerance of 10. A mean of 100 needs
    // about 45 of the 256 dots at 170 and the others at 85.
    EXPECT_NEAR(sum / 256.0, 100.0, 10.0) << "choice " << choice;
    EXPECT_TRUE(mixed) << "choice " << choice << " does not dither";
  }
}

TEST(ToMonochrome, EmptyHolderStaysEmpty) {
  TLEAD lead;
  ToMonochrome(lead, DitherChoice{});
  EXPECT_FALSE(lead.hasBitmap());
}

TEST(ApplyColourRamp, RecoloursOnlyMonoFrames) {
  PanelGeometry g;
  TLEAD mono;
  mono.setBitmap(SolidImage(3, 3, 0xFFFFFF));
  ToMonochrome(mono, DitherMethod::kNearest);
  // Only the palette changes: the white dots keep index 3, whose entry for code 48 is full red.
  ApplyColourRamp(mono, 48, g);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mono.bitmapPalette(i), ColourRamp(48, g)[static_cast<size_t>(i)]);
  EXPECT_EQ(mono.pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(mono.bitmap().pixelIndex(1, 1), 3);  // the dots keep their levels

  TLEAD colour;
  const QImage picture = SolidImage(3, 3, qRgb(1, 2, 3));
  colour.setBitmap(picture);
  ApplyColourRamp(colour, 48, g);
  EXPECT_IMAGES_EQ(colour.bitmap(), picture);

  TLEAD paletted;  // an 8-bit paletted picture is not a mono frame
  QImage eight(2, 2, QImage::Format_Indexed8);
  eight.setColorCount(256);
  for (int i = 0; i < 256; ++i) eight.setColor(i, qRgb(i, i, i));
  eight.fill(7);
  paletted.setBitmap(eight);
  ApplyColourRamp(paletted, 48, g);
  // Applying the ramp would have put 0x550000 here; the picture's 256 colours tell it apart from a
  // mono frame.
  EXPECT_EQ(paletted.bitmapPalette(1), 0x010101u);

  TLEAD empty;
  ApplyColourRamp(empty, 48, g);
  EXPECT_FALSE(empty.hasBitmap());
}

}  // namespace
}  // namespace pv
