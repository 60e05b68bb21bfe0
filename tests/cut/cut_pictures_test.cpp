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
  // A cut reaching past the picture is copied into a picture of its own (700 x 200 here) before
  // it is resized; a cut inside it is resized straight from the picture to the panel's size.
  const FrameRect beyond = Cut(100, 150, 800, 350, 100, 0, 0);
  const FrameRect inside = Cut(100, 50, 700, 250, 100, 0, 0);
  const struct {
    FrameRect cut;
    qint64 faultDots;
  } cases[] = {{beyond, qint64{700 * 200}}, {beyond, qint64{160 * 54}}, {inside, qint64{160 * 54}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faultDots);
    const PictureAllocationFault fault(c.faultDots);
    const Made made = CutToPanelBitmap(c.cut, picture, 100, target, 160, 54);
    EXPECT_FALSE(made);
    EXPECT_GE(qint64{made.Unmade().width()} * made.Unmade().height(), c.faultDots);
  }
  EXPECT_TRUE(CutToPanelBitmap(inside, picture, 100, target, 160, 54));
  EXPECT_EQ(target.pixel(0, 0), kRed);
  EXPECT_EQ(target.pixel(159, 53), kBlue);
}

// Noise, so that every source pixel a cut takes shows in its result.
QImage Noise(int w, int h, QImage::Format format, quint32 seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      img.setPixel(x, y, 0xFF000000u | (seed >> 8));
    }
  return img.convertToFormat(format);
}

TEST(CutToPanelBitmap, EqualsTheCutsCopyResizedToThePanel) {
  // The cut as a copy of its part (black beyond the picture), then resized to the panel.
  const auto reference = [](const QImage& source, float l, float t, float r, float b, QSize panel) {
    TLEAD copy;
    copy.createBitmap(static_cast<int>(r - l), static_cast<int>(b - t), 24);
    copy.combine(0, 0, r - l, b - t, source, l, t, kCombineCopy);
    copy.size(panel.width(), panel.height(), 0);
    return copy.bitmap();
  };
  // Cuts in pixels of the picture shown at `zoom` percent: 200 and 300 percent give edges on
  // halves and thirds of a picture pixel.
  const struct {
    int l, t, r, b, zoom;
  } cuts[] = {
      {0, 0, 203, 55, 100},      // the whole picture
      {10, 5, 150, 45, 100},     // inside
      {21, 9, 301, 89, 200},     // edges on halves, rounded as the copy rounds them
      {31, 14, 452, 133, 300},   // edges on thirds
      {200, 40, 406, 110, 200},  // against the right and bottom edges
      {201, 40, 407, 110, 200},  // a left edge rounded up, the part reaching past the right edge
      {-3, 0, 100, 30, 100},     // past the left edge
      {150, 40, 260, 70, 100},   // past the right and bottom edges
      {7, 3, 9, 4, 100},         // smaller than the panel: grows
  };
  for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
    const QImage source = Noise(203, 55, format, 7);
    TLEAD picture;
    picture.setBitmap(source);
    for (const auto& c : cuts) {
      for (const QSize panel : {QSize(160, 54), QSize(40, 12)}) {
        SCOPED_TRACE(testing::Message() << format << ": " << c.l << "," << c.t << " - " << c.r << "," << c.b
                                        << " at " << c.zoom << "%, panel " << panel.width());
        TLEAD target;
        ASSERT_TRUE(CutToPanelBitmap(Cut(c.l, c.t, c.r, c.b, c.zoom, 0, 0), picture, c.zoom, target,
                                     panel.width(), panel.height()));
        const float f = static_cast<float>(c.zoom) * 0.01f;
        EXPECT_IMAGES_EQ(target.bitmap(),
                         reference(source, static_cast<float>(c.l) / f, static_cast<float>(c.t) / f,
                                   static_cast<float>(c.r) / f, static_cast<float>(c.b) / f, panel));
      }
    }
  }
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
