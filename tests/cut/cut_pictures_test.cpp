#include "cut/cut_pictures.h"

#include <gtest/gtest.h>

#include "imaging/picture_memory.h"
#include "support/image_compare.h"

namespace pv {
namespace {

using test::SolidImage;

constexpr QRgb kRed = 0xFF0000u;
constexpr QRgb kBlue = 0x0000FFu;

// Left part (x < split) red, the rest blue.
QImage TwoPart(int w, int h, int split) {
  QImage img = SolidImage(w, h, qRgb(0, 0, 255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < split; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
  return img;
}

FrameRect Cut(int l, int t, int r, int b, int zoom, int sw, int sh) {
  FrameRect f;
  f.Left = l;
  f.Top = t;
  f.Right = r;
  f.Bottom = b;
  f.Zoom = zoom;
  f.SourceWidth = sw;
  f.SourceHeight = sh;
  return f;
}

TEST(CutToPanelBitmap, CutsInPicturePixelsOfTheCutsZoom) {
  TLEAD picture;
  picture.setBitmap(TwoPart(203, 55, 100));
  TLEAD target;
  // At 200 percent, (200,0)-(406,110) is the picture's right part from x = 100.
  CutToPanelBitmap(Cut(200, 0, 406, 110, 200, 0, 0), picture, 200, target, 160, 54);
  EXPECT_DOUBLE_EQ(picture.paintZoomFactor(), 200.0);
  EXPECT_IMAGES_EQ(target.bitmap(), SolidImage(160, 54, qRgb(0, 0, 255)));

  // The start-up cut at 100 percent takes the whole picture, resized to the panel.
  CutToPanelBitmap(Cut(0, 0, 202, 54, 100, 0, 0), picture, 100, target, 160, 54);
  EXPECT_EQ(target.bitmap().size(), QSize(160, 54));
  EXPECT_EQ(target.pixel(0, 0), kRed);
  EXPECT_EQ(target.pixel(159, 53), kBlue);
}

TEST(CutToPanelBitmap, FailsWhenTheCutsPictureCannotBeMade) {
  TLEAD picture;
  picture.setBitmap(TwoPart(800, 300, 400));
  TLEAD target;
  // The cut's own picture (600 x 200) before it is resized, then the panel-sized result.
  for (const qint64 faultDots : {qint64{600 * 200}, qint64{160 * 54}}) {
    SCOPED_TRACE(faultDots);
    ClearPictureMemoryFailure();
    const PictureAllocationFault fault(faultDots);
    EXPECT_FALSE(CutToPanelBitmap(Cut(100, 50, 700, 250, 100, 0, 0), picture, 100, target, 160, 54));
    ASSERT_TRUE(PictureMemoryFailure());
    EXPECT_GE(qint64{PictureMemoryFailure()->width()} * PictureMemoryFailure()->height(), faultDots);
  }
  ClearPictureMemoryFailure();
  EXPECT_TRUE(CutToPanelBitmap(Cut(100, 50, 700, 250, 100, 0, 0), picture, 100, target, 160, 54));
  EXPECT_EQ(target.pixel(0, 0), kRed);
  EXPECT_EQ(target.pixel(159, 53), kBlue);
}

TEST(CutInterpolated, CarriesCutsAsFractionsOfTheirPictures) {
  // Cuts recorded on a 200 x 50 picture, applied to a 400 x 100 one split at x = 200.
  TLEAD picture;
  picture.setBitmap(TwoPart(400, 100, 200));
  TLEAD target;
  const FrameRect start = Cut(0, 0, 100, 50, 100, 200, 50);     // fractions 0 .. 0.5
  const FrameRect end = Cut(100, 0, 200, 50, 100, 200, 50);     // fractions 0.5 .. 1
  CutInterpolated(picture, start, end, 2, 1, target, 160, 54);  // halfway: x 100 .. 300
  EXPECT_DOUBLE_EQ(picture.paintZoomFactor(), 100.0);
  ASSERT_EQ(target.bitmap().size(), QSize(160, 54));
  EXPECT_EQ(target.pixel(40, 20), kRed);
  EXPECT_EQ(target.pixel(120, 20), kBlue);

  // Zoom is undone before the fractions are taken; fractions above 1 become 1.
  const FrameRect zoomed = Cut(0, 0, 200, 100, 200, 200, 50);   // the left half at 200 percent
  const FrameRect beyond = Cut(100, 0, 900, 80, 100, 200, 50);  // right and bottom past the picture
  CutInterpolated(picture, zoomed, zoomed, 4, 1, target, 160, 54);
  EXPECT_IMAGES_EQ(target.bitmap(), SolidImage(160, 54, qRgb(255, 0, 0)));
  CutInterpolated(picture, beyond, beyond, 4, 3, target, 160, 54);
  EXPECT_IMAGES_EQ(target.bitmap(), SolidImage(160, 54, qRgb(0, 0, 255)));
}

TEST(CutInterpolated, UnrecordedSourceSizeDoesNotDivideByZero) {
  TLEAD picture;
  picture.setBitmap(TwoPart(400, 100, 200));
  TLEAD target;
  const FrameRect none = Cut(10, 10, 100, 50, 0, 0, 0);
  CutInterpolated(picture, none, none, 2, 1, target, 160, 54);
  EXPECT_EQ(target.bitmap().size(), QSize(160, 54));
}

}  // namespace
}  // namespace pv
