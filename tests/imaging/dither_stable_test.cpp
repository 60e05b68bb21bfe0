// The frame-stable reduction: the first frame is the plain one, unchanged areas keep their dots,
// changed areas are diffused afresh with the right brightness, and everything that is not an error
// diffusion stays exactly the plain reduction.
#include "imaging/kernels/dither_stable.h"
#include "imaging/kernels/dither.h"
#include "imaging/lead.h"
#include "support/dither_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using pv::kernels::reduceToPalette;
using pv::kernels::reduceToPaletteStable;
using pv::kernels::StableDitherMemory;

namespace {

const QList<QRgb> kGreys = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};

constexpr pv::DitherChoice kDiffusions[] = {
    pv::DitherMethod::kBurkes,         pv::DitherMethod::kJarvis,
    pv::DitherMethod::kFloydSteinberg, pv::DitherMethod::kAtkinson,
    pv::DitherMethod::kStucki,         pv::DitherMethod::kSierra,
    pv::DitherMethod::kSierraLite,     pv::DitherChoice{pv::DitherMethod::kBurkes, true}};

// A grey texture with detail everywhere.
QImage Texture(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  QImage img(w, h, QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.scanLine(y)[x] = static_cast<uchar>((x * 3 + y * 5) % 200 + static_cast<int>(random() % 40));
  return img;
}

// `base` with the rectangle filled with grey `level`.
QImage WithBox(const QImage& base, const QRect& box, int level) {
  QImage img = base.copy();
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) img.scanLine(y)[x] = static_cast<uchar>(level);
  return img;
}

double MeanLevel(const QImage& dots, const QRect& area) {
  double sum = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) sum += dots.pixelIndex(x, y);
  return sum / (area.width() * area.height());
}

TEST(StableDither, EveryMethodStartsWithThePlainReduction) {
  const QImage first = Texture(40, 20, 1);
  const QImage rgb = first.convertToFormat(QImage::Format_RGB32);
  for (const pv::DitherMethodEntry& entry : pv::kDitherMethods) {
    for (bool serpentine : {false, true}) {
      const pv::DitherChoice code{entry.method, serpentine};
      SCOPED_TRACE(testing::Message() << code);
      StableDitherMemory memory;
      const QImage dots = reduceToPaletteStable(first, kGreys, code, memory);
      EXPECT_EQ(dots, reduceToPalette(first, kGreys, code));
      EXPECT_EQ(dots.colorTable(), reduceToPalette(first, kGreys, code).colorTable());
      StableDitherMemory colour;
      EXPECT_EQ(reduceToPaletteStable(rgb, kGreys, code, colour), reduceToPalette(rgb, kGreys, code));
    }
  }
}

// A box moves over a still texture: the dots that are not near the box in either frame stay as
// they were, the box's own dots are made afresh and keep the box's brightness.
TEST(StableDither, OnlyTheChangedAreaAndItsBorderAreMadeAgain) {
  const QImage background = Texture(64, 32, 2);
  const QRect before(4, 10, 10, 10);
  const QRect after(20, 10, 10, 10);
  for (const pv::DitherChoice code : kDiffusions) {
    SCOPED_TRACE(testing::Message() << code);
    StableDitherMemory memory;
    const QImage a = reduceToPaletteStable(WithBox(background, before, 120), kGreys, code, memory);
    const QImage moved = WithBox(background, after, 120);
    const QImage b = reduceToPaletteStable(moved, kGreys, code, memory);
    const QImage plain = reduceToPalette(moved, kGreys, code);
    int plainChanges = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool nearBox =
            before.adjusted(-1, -1, 1, 1).contains(x, y) || after.adjusted(-1, -1, 1, 1).contains(x, y);
        if (!nearBox) {
          EXPECT_EQ(b.pixelIndex(x, y), a.pixelIndex(x, y)) << x << "," << y;
          plainChanges += plain.pixelIndex(x, y) != a.pixelIndex(x, y) ? 1 : 0;
        }
      }
    if (code.method != pv::DitherMethod::kAtkinson) {
      EXPECT_GT(plainChanges, 20) << "plain diffusion changes still dots";
    }
    // Grey 120 is 1.41 levels: the box shows it in the new place, as the plain reduction does.
    EXPECT_NEAR(MeanLevel(b, after), MeanLevel(plain, after), 0.1);
    EXPECT_NEAR(MeanLevel(b, after), 120.0 / 85, code.method == pv::DitherMethod::kAtkinson ? 0.25 : 0.1);
  }
}

// A slow fade keeps its dots while it stays within the tolerance of the colour they were made for
// and is made again as a whole once it goes beyond: small steps do not add up unnoticed.
TEST(StableDither, ChangesAddUpAgainstTheColourTheDotsWereMadeFor) {
  StableDitherMemory memory;
  const pv::DitherChoice code = pv::DitherMethod::kFloydSteinberg;
  const auto flat = [](int level) {
    QImage img(30, 12, QImage::Format_Grayscale8);
    img.fill(static_cast<uint>(level));
    return img;
  };
  const QImage first = reduceToPaletteStable(flat(100), kGreys, code, memory);
  for (int level = 101; level <= 100 + pv::kernels::kStableTolerance; ++level)
    EXPECT_EQ(reduceToPaletteStable(flat(level), kGreys, code, memory), first) << level;
  const int beyond = 101 + pv::kernels::kStableTolerance;
  EXPECT_EQ(reduceToPaletteStable(flat(beyond), kGreys, code, memory),
            reduceToPalette(flat(beyond), kGreys, code));
}

// What is not an error diffusion is stable by itself and stays the plain reduction; a frame that
// does not continue the run (other size, code or palette) starts it anew.
TEST(StableDither, OtherMethodsAndBrokenRunsGiveThePlainReduction) {
  const QImage a = Texture(40, 20, 3);
  const QImage b = WithBox(a, QRect(5, 5, 8, 8), 250);
  for (pv::DitherMethod code :
       {pv::DitherMethod::kNearest, pv::DitherMethod::kOrdered, pv::DitherMethod::kBayer2,
        pv::DitherMethod::kBayer4, pv::DitherMethod::kBlueNoise}) {
    SCOPED_TRACE(testing::Message() << code);
    StableDitherMemory memory;
    reduceToPaletteStable(a, kGreys, code, memory);
    EXPECT_EQ(reduceToPaletteStable(b, kGreys, code, memory), reduceToPalette(b, kGreys, code));
  }
  struct Next {
    const char* what;
    QImage picture;
    pv::DitherMethod code;
    QList<QRgb> palette;
  };
  const QList<QRgb> blackWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  const Next nexts[] = {
      {"another size", Texture(41, 20, 3), pv::DitherMethod::kBurkes, kGreys},
      {"another code", b, pv::DitherMethod::kJarvis, kGreys},
      {"another palette", b, pv::DitherMethod::kBurkes, blackWhite},
      {"another format", b.convertToFormat(QImage::Format_RGB32), pv::DitherMethod::kBurkes, kGreys},
  };
  for (const Next& n : nexts) {
    SCOPED_TRACE(n.what);
    StableDitherMemory memory;
    reduceToPaletteStable(a, kGreys, pv::DitherMethod::kBurkes, memory);
    EXPECT_EQ(reduceToPaletteStable(n.picture, n.palette, n.code, memory),
              reduceToPalette(n.picture, n.palette, n.code));
  }
  StableDitherMemory memory;
  EXPECT_TRUE(reduceToPaletteStable(QImage(), kGreys, pv::DitherMethod::kBurkes, memory).isNull());
  EXPECT_TRUE(memory.dots.isNull());
}

// Colour pictures on a colour palette keep their dots too (every channel is compared).
TEST(StableDither, ColourPicturesKeepTheirDots) {
  const QList<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                               qRgb(255, 255, 255)};
  QImage a(48, 24, QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) a.setPixel(x, y, qRgb(x * 5, y * 10, (x + y) * 3));
  QImage b = a.copy();
  b.setPixel(40, 20, qRgb(0, 250, 0));  // one pixel, far down the scan
  StableDitherMemory memory;
  const QImage first = reduceToPaletteStable(a, palette, pv::DitherMethod::kStucki, memory);
  const QImage second = reduceToPaletteStable(b, palette, pv::DitherMethod::kStucki, memory);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(x - 40) > 1 || std::abs(y - 20) > 1) {
        EXPECT_EQ(second.pixelIndex(x, y), first.pixelIndex(x, y));
      }
  EXPECT_NE(reduceToPalette(b, palette, pv::DitherMethod::kStucki), first)
      << "the plain reduction changes beyond it";
}

}  // namespace
