// Loaded pictures are RGB888: every kernel reads them in place and must give exactly what it gives
// for the same picture in RGB32.
#include "imaging/kernels/colour_planes.h"
#include "imaging/kernels/combine.h"
#include "imaging/kernels/dither.h"
#include "imaging/kernels/resample.h"
#include "imaging/lead.h"
#include "support/dither_print.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>

#include <random>

using pv::TLEAD;
namespace k = pv::kernels;

namespace {

// Odd width: RGB888 rows carry padding (37 * 3 = 111 bytes in a 112-byte row).
QImage Noise32(int w, int h, unsigned seed) {
  // Three separate draws a pixel make the channels differ, so a kernel that swaps red and blue in
  // RGB888 is caught.
  std::mt19937 gen(seed);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(gen() & 255, gen() & 255, gen() & 255));
  return img;
}

// The second picture is built from the first in its initialiser, so the two must stay in this
// order: members are initialised as declared.
struct Pair {
  QImage rgb32 = Noise32(37, 23, 7);
  QImage rgb888 = rgb32.convertToFormat(QImage::Format_RGB888);
};

}  // namespace

TEST(Rgb888, ResizeMatchesRgb32) {
  const Pair p;
  ASSERT_EQ(p.rgb888.format(), QImage::Format_RGB888);
  // Shrinks both axes, enlarges both, shrinks the height alone, and keeps the size. The trace
  // number is width * 100 + height, so 11 x 7 shows as 1107.
  for (const QSize size : {QSize(11, 7), QSize(80, 50), QSize(37, 10), QSize(37, 23)}) {
    SCOPED_TRACE(size.width() * 100 + size.height());
    const QImage from888 = k::resizePicture(p.rgb888, size.width(), size.height()).picture;
    EXPECT_EQ(from888.format(), QImage::Format_RGB32);
    EXPECT_IMAGES_EQ(from888, k::resizePicture(p.rgb32, size.width(), size.height()).picture);
  }
}

TEST(Rgb888, CombineMatchesRgb32ForEveryFlagAndClip) {
  const Pair p;
  const QImage base = Noise32(30, 20, 3);
  for (int flags : {800, 768, 0, 256}) {
    // On the 30 x 20 base, -4.4 cuts off the left, 3.6 + 17.8 = 21.4 the bottom, -5 the top and 12
    // + 25.3 = 37.3 the right, so clipping and the fractional source origin of 5.5 are compared in
    // both formats.
    for (const QPointF at : {QPointF(0, 0), QPointF(-4.4, 3.6), QPointF(12, -5)}) {
      SCOPED_TRACE(flags);
      QImage a = base;
      QImage b = base;
      k::combinePictures(a, at.x(), at.y(), 25.3, 17.8, p.rgb888, 5.5, 2, flags);
      k::combinePictures(b, at.x(), at.y(), 25.3, 17.8, p.rgb32, 5.5, 2, flags);
      EXPECT_EQ(a.format(), QImage::Format_RGB32);
      EXPECT_IMAGES_EQ(a, b);
    }
  }
}

TEST(Rgb888, PlanesAndPaletteReductionMatchRgb32) {
  const Pair p;
  for (auto model : {k::PlaneModel::Rgb, k::PlaneModel::Hsv, k::PlaneModel::Hls}) {
    const k::ColourPlanes a = k::separatePlanes(p.rgb888, model);
    const k::ColourPlanes b = k::separatePlanes(p.rgb32, model);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]) << i;
  }
  const QList<QRgb> palette = {qRgb(0, 0, 0), qRgb(200, 30, 30), qRgb(30, 200, 90), qRgb(255, 255, 255)};
  for (pv::DitherMethod code : {pv::DitherMethod::kNearest, pv::DitherMethod::kBurkes,
                                pv::DitherMethod::kJarvis, pv::DitherMethod::kOrdered}) {
    SCOPED_TRACE(testing::Message() << code);
    const QImage a = k::reduceToPalette(p.rgb888, palette, code);
    ASSERT_EQ(a.format(), QImage::Format_Indexed8);
    EXPECT_EQ(a, k::reduceToPalette(p.rgb32, palette, code));
  }
}

TEST(Rgb888, HolderReadsWritesAndKeepsTheFormat) {
  const Pair p;
  TLEAD lead;
  lead.setBitmap(p.rgb888);
  EXPECT_EQ(lead.bitmapBits(), 24);
  // Pixel 36 is the last of its row, bytes 108 to 110, with padding at byte 111. Reading x = 37
  // must give 0 and not the padding.
  EXPECT_EQ(lead.pixel(36, 22), p.rgb32.pixel(36, 22) & 0xFFFFFFu);
  EXPECT_EQ(lead.pixel(37, 0), 0u) << "outside";

  lead.setPixel(36, 22, qRgb(1, 2, 3));
  lead.colorRes(24, pv::kPaletteFixed, pv::kDitherNone, 0);
  EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB888) << "already 24 bits";
  EXPECT_EQ(lead.pixel(36, 22), 0x010203u);
  // The left neighbour is unchanged, so writing three bytes did not spill into it.
  EXPECT_EQ(lead.pixel(35, 22), p.rgb32.pixel(35, 22) & 0xFFFFFFu);

  lead.fill(qRgb(9, 8, 7));
  EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB888);
  EXPECT_IMAGES_EQ(lead.bitmap(), pv::test::SolidImage(37, 23, qRgb(9, 8, 7)));

  // Not deleted here: releaseBitmapDC ends the painting, and the picture is read after it.
  QPainter* dc = lead.getBitmapDC();
  ASSERT_NE(dc, nullptr);
  dc->fillRect(0, 0, 1, 1, QColor::fromRgb(qRgb(50, 60, 70)));
  lead.releaseBitmapDC();
  EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB32) << "painting widens the picture";
  // 50, 60 and 70 are 32, 3C and 46 in hexadecimal. The pixel beside it still has the fill colour,
  // so widening kept the rest.
  EXPECT_EQ(lead.pixel(0, 0), 0x323C46u);
  EXPECT_EQ(lead.pixel(1, 0), 0x090807u);
}
