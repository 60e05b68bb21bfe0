// The error-diffusion kernels beside Burkes and Jarvis, the ordered methods beside Bayer 8x8, and
// serpentine scanning.
#include "imaging/kernels/dither.h"
#include "imaging/lead.h"
#include "support/dither_print.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using pv::kernels::reduceToPalette;

namespace {

const QList<QRgb> kPanelGreys = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};
const QList<QRgb> kBlackWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255)};

struct Method {
  const char* name;
  pv::DitherMethod code;
  bool diffusion;
  double flatTolerance;      // mean grey of a flat picture
  double gradientTolerance;  // mean grey of each 16-column band of a ramp
};

// Bayer 2x2 has only four steps between two greys (85 / 8 off at worst). Atkinson passes on 3/4 of
// the error by design and so pulls a flat grey towards its nearest palette grey: its textbook form
// turns grey 20 into a mean of 13.5 and 64 into 70.8 on the panel greys.
const Method kMethods[] = {
    {"Floyd-Steinberg", pv::DitherMethod::kFloydSteinberg, true, 1.5, 3},
    {"Atkinson", pv::DitherMethod::kAtkinson, true, 8, 8},
    {"Stucki", pv::DitherMethod::kStucki, true, 1.5, 3},
    {"Sierra", pv::DitherMethod::kSierra, true, 1.5, 3},
    {"Sierra Lite", pv::DitherMethod::kSierraLite, true, 1.5, 3},
    {"Bayer 2x2", pv::DitherMethod::kBayer2, false, 11, 11},
    {"Bayer 4x4", pv::DitherMethod::kBayer4, false, 3, 4},
    {"blue noise", pv::DitherMethod::kBlueNoise, false, 1, 2},
};

QImage GreyPlane(int w, int h, int level) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(static_cast<uint>(level));
  return img;
}

double MeanGrey(const QImage& img, int x0, int x1) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1; ++x) sum += qRed(img.pixel(x, y));
  return sum / ((x1 - x0) * img.height());
}

// Palette indices, row by row, rows ended by '/'.
std::string Pattern(const QImage& img) {
  std::string s;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) s += static_cast<char>('0' + img.pixelIndex(x, y));
    s += '/';
  }
  return s;
}

QImage Mirrored(const QImage& img) { return img.mirrored(true, false); }

}  // namespace

TEST(DitherMethods, FlatGreysKeepTheirMean) {
  for (const Method& m : kMethods)
    for (int level : {20, 64, 100, 128, 150, 200, 240}) {
      const QImage out = reduceToPalette(GreyPlane(64, 64, level), kPanelGreys, m.code);
      EXPECT_NEAR(MeanGrey(out, 0, 64), level, m.flatTolerance) << m.name << " grey " << level;
    }
}

TEST(DitherMethods, PaletteGreysStayExact) {
  for (const Method& m : kMethods)
    for (QRgb grey : kPanelGreys) {
      const QImage out = reduceToPalette(GreyPlane(40, 20, qRed(grey)), kPanelGreys, m.code);
      EXPECT_EQ(Pattern(out), Pattern(reduceToPalette(GreyPlane(40, 20, qRed(grey)), kPanelGreys, pv::kDitherNone)))
          << m.name << " grey " << qRed(grey);
    }
}

TEST(DitherMethods, RampKeepsTheMeanOfEveryBand) {
  QImage ramp(256, 64, QImage::Format_Grayscale8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) ramp.scanLine(y)[x] = static_cast<uchar>(x);
  for (const Method& m : kMethods) {
    const QImage out = reduceToPalette(ramp, kPanelGreys, m.code);
    EXPECT_NEAR(MeanGrey(out, 0, 256), 127.5, m.gradientTolerance / 2) << m.name;
    for (int band = 0; band < 16; ++band)
      EXPECT_NEAR(MeanGrey(out, band * 16, band * 16 + 16), band * 16 + 7.5, m.gradientTolerance)
          << m.name << " band " << band;
  }
}

TEST(DitherMethods, ErrorDiffusionPatternsOfAFlatGrey) {
  // Grey 77 on black and white, 5 x 3 dots, worked out with the textbook (real-valued) form of each
  // kernel; every method gives a different pattern, none of them Burkes' or Jarvis'.
  const std::pair<pv::DitherMethod, const char*> cases[] = {
      {pv::DitherMethod::kFloydSteinberg, "00010/01000/00101/"},
      {pv::DitherMethod::kAtkinson, "00000/00100/00100/"},
      {pv::DitherMethod::kStucki, "00000/01010/00100/"},
      {pv::DitherMethod::kSierra, "00000/01010/00010/"},
      {pv::DitherMethod::kSierraLite, "00100/01001/00100/"},
      {pv::DitherMethod::kBurkes, "00000/01101/00000/"},
      {pv::DitherMethod::kJarvis, "00000/01001/00100/"},
  };
  for (const auto& [code, expected] : cases)
    EXPECT_EQ(Pattern(reduceToPalette(GreyPlane(5, 3, 77), kBlackWhite, code)), expected) << "code " << code;
}

TEST(DitherMethods, OrderedPatternsOfFlatGreys) {
  struct Case {
    pv::DitherMethod code;
    const QList<QRgb>* palette;
    int grey;
    int size;
    const char* tile;
  };
  const Case cases[] = {
      // Mid grey between 85 and 170: the 2x2 checkerboard of the two.
      {pv::DitherMethod::kBayer2, &kPanelGreys, 128, 2, "12/21/"},
      // A quarter of the way to white: the dot of the highest rank.
      {pv::DitherMethod::kBayer2, &kBlackWhite, 64, 2, "00/10/"},
      {pv::DitherMethod::kBayer2, &kBlackWhite, 192, 2, "01/11/"},
      {pv::DitherMethod::kBayer4, &kPanelGreys, 128, 4, "1212/2121/1212/2121/"},
      // A quarter of the way from 85 to 170: the four dots of ranks 12 to 15.
      {pv::DitherMethod::kBayer4, &kPanelGreys, 106, 4, "1111/2121/1111/2121/"},
  };
  for (const Case& c : cases) {
    const QImage out = reduceToPalette(GreyPlane(4 * c.size, 4 * c.size, c.grey), *c.palette, c.code);
    for (int y = 0; y < out.height(); y += c.size)
      for (int x = 0; x < out.width(); x += c.size)
        ASSERT_EQ(Pattern(out.copy(x, y, c.size, c.size)), c.tile)
            << "code " << c.code << " grey " << c.grey << " tile at " << x << "," << y;
  }
}

TEST(DitherMethods, BlueNoiseSpreadsSparseDotsApart) {
  // Grey 16 on black and white lights about one dot in sixteen; the mask keeps every lit dot clear
  // of the other lit dots' eight neighbours, across the tile's edges too (it repeats every 64 dots).
  const QImage out = reduceToPalette(GreyPlane(128, 128, 16), kBlackWhite, pv::DitherMethod::kBlueNoise);
  int lit = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(out.pixelIndex(x, y), out.pixelIndex(x + 64, y + 64)) << x << "," << y;
      if (out.pixelIndex(x + 32, y + 32) == 0) continue;
      ++lit;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx != 0 || dy != 0) {
            EXPECT_EQ(out.pixelIndex(x + 32 + dx, y + 32 + dy), 0) << x << "," << y;
          }
        }
    }
  EXPECT_NEAR(lit, 4096 * 16 / 255, 16);
}

TEST(DitherMethods, SerpentineScanning) {
  const QImage noiseRow = [] {
    std::mt19937 gen(5);
    QImage row(37, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 37; ++x) row.scanLine(0)[x] = static_cast<uchar>(gen() & 255);
    return row;
  }();
  // Row 1 of this picture gets no error from the black row 0, so scanned right to left with the
  // mirrored kernel it comes out as the mirror image of the raster row.
  // At this width no method's row reads the same both ways.
  QImage blackThenGrey = GreyPlane(10, 2, 100);
  std::fill_n(blackThenGrey.scanLine(0), 10, uchar{0});
  for (const Method& m : kMethods) {
    const pv::DitherChoice serpentine{m.code, true};
    // The first row is always scanned left to right.
    EXPECT_EQ(Pattern(reduceToPalette(noiseRow, kPanelGreys, serpentine)),
              Pattern(reduceToPalette(noiseRow, kPanelGreys, m.code)))
        << m.name;
    const QImage raster = reduceToPalette(blackThenGrey, kBlackWhite, m.code).copy(0, 1, 10, 1);
    const QImage snake = reduceToPalette(blackThenGrey, kBlackWhite, serpentine).copy(0, 1, 10, 1);
    if (m.diffusion) {
      EXPECT_EQ(Pattern(snake), Pattern(Mirrored(raster))) << m.name;
      EXPECT_NE(Pattern(snake), Pattern(raster)) << m.name;
    } else {
      EXPECT_EQ(Pattern(snake), Pattern(raster)) << m.name << " is ordered and ignores the scan order";
    }
  }
  // Three rows with Floyd-Steinberg, row 1 scanned backwards (textbook form, as above). At grey 34
  // the kernel that is not mirrored on row 1 would light dot 1 of row 2 instead of dot 2.
  for (const auto& [grey, expected] : {std::pair{77, "00010/10100/00010/"}, std::pair{34, "00000/00000/00100/"}})
    EXPECT_EQ(Pattern(reduceToPalette(GreyPlane(5, 3, grey), kBlackWhite,
                                      pv::DitherChoice{pv::DitherMethod::kFloydSteinberg, true})),
              expected)
        << "grey " << grey;
}

TEST(DitherMethods, ColourPicturesTakeTheSameKernels) {
  // A grey RGB picture on a grey palette goes through the three-channel path and must match the
  // one-channel path dot for dot.
  std::mt19937 gen(11);
  QImage grey(50, 20, QImage::Format_Grayscale8);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x) grey.scanLine(y)[x] = static_cast<uchar>(gen() & 255);
  const QImage rgb = grey.convertToFormat(QImage::Format_RGB32);
  for (const Method& m : kMethods)
    for (const pv::DitherChoice code : {pv::DitherChoice{m.code}, pv::DitherChoice{m.code, true}})
      EXPECT_EQ(Pattern(reduceToPalette(rgb, kPanelGreys, code)), Pattern(reduceToPalette(grey, kPanelGreys, code)))
          << m.name << " code " << code;
}
