/*
 * Checks how a LeadView paints the picture of a TLEAD and reports input. The painting tests set a
 * picture, offset, zoom or pen on the TLEAD, grab the view into an image and compare chosen pixels
 * or the whole image. The scroll bar test goes both ways, from bar to offset and from offset to
 * bar. The mouse test sends events straight to the view and reads what its signals carry. The
 * TLEAD is declared before its view, so it is destroyed after it.
 */
#include "widgets/lead_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "imaging/kernels/dot_render.h"
#include "imaging/kernels/resample.h"
#include "support/image_compare.h"

namespace pv {
namespace {

constexpr QRgb kBack = 0xFF4D4C4B;
constexpr QRgb kRed = 0xFFFF0000;

QImage Solid(int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

TEST(LeadView, PaintsThePictureAtItsOffsetAndZoom) {
  TLEAD lead;
  lead.setBackColor(kBack);
  // Mode 4 paints at the zoom and offset; left out, the picture fills the view, as the next test
  // shows.
  lead.setPaintSizeMode(4);
  lead.setBitmap(Solid(20, 10, kRed));
  LeadView view(lead);
  view.resize(100, 60);

  // grab() paints a widget that was never shown. Its pixels match view coordinates only at a
  // device pixel ratio of 1.
  QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixel(5, 5), kRed);
  EXPECT_EQ(shot.pixel(30, 5), kBack);

  lead.setPaintZoomFactor(200.0);
  lead.setDstLeft(-10);
  lead.setDstTop(0);
  lead.forceRepaint();
  shot = view.grab().toImage();
  // At 200 % the picture covers x -10..29 and y 0..19, so this is its bottom right pixel.
  EXPECT_EQ(shot.pixel(29, 19), kRed) << "40 x 20 shown from x = -10";
  EXPECT_EQ(shot.pixel(31, 5), kBack);
  EXPECT_EQ(shot.pixel(5, 21), kBack);
}

TEST(LeadView, StretchesThePictureWhenNotPaintingAtAZoom) {
  TLEAD lead;
  lead.setBitmap(Solid(10, 10, kRed));
  LeadView view(lead);
  view.resize(50, 30);
  const QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixel(0, 0), kRed);
  // The far corner is red too: a square picture fills 50 x 30 without keeping its proportions.
  EXPECT_EQ(shot.pixel(49, 29), kRed);
}

TEST(LeadView, PaintsMonoFramesThroughTheirPalette) {
  QImage mono(4, 1, QImage::Format_Indexed8);
  // The table comes before the pixels because setPixel refuses an index outside it.
  mono.setColorTable({0xFF000000, 0xFF002000, 0xFF004000, 0xFF00FF00});
  for (int x = 0; x < 4; ++x) mono.setPixel(x, 0, static_cast<uint>(x));
  TLEAD lead;
  lead.setBitmap(mono);
  LeadView view(lead);
  view.resize(40, 10);
  const QImage shot = view.grab().toImage();
  // Each of the 4 pixels is stretched over 10 columns, so x = 35 falls in index 3 and x = 5 in
  // index 0.
  EXPECT_EQ(shot.pixel(35, 5), 0xFF00FF00u);
  EXPECT_EQ(shot.pixel(5, 5), 0xFF000000u);
}

// In the dots look a holder that shows a 2-bit frame enlarged is painted as the device shows the
// frame, in the frame's colours; any other picture is painted as it is.
TEST(LeadView, DotsLookPaintsTheEnlargedFrameAsTheDeviceShowsIt) {
  QImage frame(16, 6, QImage::Format_Indexed8);
  frame.setColorTable({0xFF000000, 0xFF002000, 0xFF004000, 0xFF00FF00});
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) frame.setPixel(x, y, static_cast<uint>((x + y) % 4));
  TLEAD lead;
  lead.setBitmap(kernels::resizePicture(frame, 64, 24).picture);
  LeadView view(lead);
  view.resize(64, 24);
  const QImage plain = view.grab().toImage();

  // The size is the frame's own, not the enlarged one: 64 / 16 and 24 / 6 both give cells of 4
  // pixels.
  view.setDotsLook(QSize(16, 6));
  QList<QRgb> table = frame.colorTable();
  // The renderer gets a fifth entry, black, behind the four level colours.
  table.push_back(0xFF000000);
  const QImage device =
      kernels::renderDotCells(kernels::dotLevels(frame), table, 4, kernels::dotCellMask(4, true));
  EXPECT_IMAGES_EQ(view.grab().toImage(), device.convertToFormat(QImage::Format_RGB32));
  // Shows that the two looks differ, without which the last comparison would prove nothing.
  EXPECT_FALSE(test::ImagesMatch(view.grab().toImage(), plain));

  lead.setBitmap(Solid(64, 24, kRed));  // no mono frame
  EXPECT_EQ(view.grab().toImage().pixel(63, 23), kRed);
  view.setDotsLook(QSize());
  lead.setBitmap(kernels::resizePicture(frame, 64, 24).picture);
  EXPECT_IMAGES_EQ(view.grab().toImage(), plain);
}

TEST(LeadView, DrawsOutlinesInXorWithThePen) {
  TLEAD lead;
  lead.setPaintSizeMode(4);
  lead.setBitmap(Solid(60, 60, 0xFF000000));
  lead.setDrawPenColor(0xFFFFFFFF);
  lead.setDrawPenWidth(2);
  LeadView view(lead);
  view.resize(60, 60);

  // The last two numbers are width and height: the outline spans y 10 to 30, so (20, 20) lies
  // inside.
  lead.drawRectangle(10, 10, 30, 20);
  QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixel(20, 10), 0xFFFFFFFFu) << "top edge";
  EXPECT_EQ(shot.pixel(20, 20), 0xFF000000u) << "inside";

  // XOR: over white the pen gives black.
  lead.setBitmap(Solid(60, 60, 0xFFFFFFFF));
  // Setting a bitmap drops the earlier outline; had it stayed, this one would cancel it and leave
  // white.
  lead.drawRectangle(10, 10, 30, 20);
  shot = view.grab().toImage();
  EXPECT_EQ(shot.pixel(20, 10), 0xFF000000u);

  lead.drawRectangle(10, 10, 30, 20);  // the same outline again removes it
  shot = view.grab().toImage();
  EXPECT_EQ(shot.pixel(20, 10), 0xFFFFFFFFu);
}

TEST(LeadView, ScrollBarsFollowAndDriveTheOffset) {
  TLEAD lead;
  lead.setPaintSizeMode(4);
  LeadView view(lead);
  view.setScrollBarsEnabled(true);
  view.resize(414, 292);

  lead.setBitmap(Solid(300, 200, kRed));
  // isVisibleTo is asked because isVisible is false for children of a window that is not shown.
  EXPECT_FALSE(view.horizontalScrollBar()->isVisibleTo(&view));
  EXPECT_FALSE(view.verticalScrollBar()->isVisibleTo(&view));

  lead.setBitmap(Solid(800, 600, kRed));
  ASSERT_TRUE(view.horizontalScrollBar()->isVisibleTo(&view));
  ASSERT_TRUE(view.verticalScrollBar()->isVisibleTo(&view));
  // The range is the hidden part of the picture; each bar shortens the other's visible length by
  // its own extent.
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 800 - (414 - LeadView::kScrollBarExtent));
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 600 - (292 - LeadView::kScrollBarExtent));

  int scrolls = 0;
  QObject::connect(&view, &LeadView::scrolled, [&] { ++scrolls; });
  // An outline is drawn first so that its disappearance can be put down to the scrolling.
  lead.drawRectangle(5, 5, 10, 10);
  view.horizontalScrollBar()->setValue(50);
  EXPECT_EQ(lead.dstLeft(), -50.0);
  EXPECT_EQ(lead.dstClipLeft(), -50.0);
  EXPECT_TRUE(lead.xorRectangles().empty()) << "scrolling repaints the picture";
  EXPECT_EQ(scrolls, 1);

  // Offsets set by code are followed at the next change notification.
  lead.setDstTop(-40);
  lead.forceRepaint();
  EXPECT_EQ(view.verticalScrollBar()->value(), 40);
  // Still 1: a bar moved by an offset set in code does not emit scrolled.
  EXPECT_EQ(scrolls, 1);

  // Only horizontally too large: the bar takes room, so 280 rows still fit beside it.
  lead.setDstLeft(0);
  lead.setDstTop(0);
  lead.setBitmap(Solid(500, 270, kRed));
  EXPECT_TRUE(view.horizontalScrollBar()->isVisibleTo(&view));
  EXPECT_FALSE(view.verticalScrollBar()->isVisibleTo(&view));
}

TEST(LeadView, ReportsMouseEventsInViewCoordinates) {
  TLEAD lead;
  LeadView view(lead);
  view.resize(50, 50);
  Qt::MouseButton pressed = Qt::NoButton;
  QPoint down, moved, up;
  QObject::connect(&view, &LeadView::mouseDown, [&](Qt::MouseButton b, QPoint p) {
    pressed = b;
    down = p;
  });
  QObject::connect(&view, &LeadView::mouseMove, [&](QPoint p) { moved = p; });
  QObject::connect(&view, &LeadView::mouseUp, [&](QPoint p) { up = p; });

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  // A move has no button of its own, only the held one; the release below no longer counts its
  // button as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(7, 8), QPointF(7, 8), Qt::NoButton, Qt::RightButton,
                   Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(9, 10), QPointF(9, 10), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers before it returns and leaves ownership here, so events on the stack are
  // fine.
  QApplication::sendEvent(&view, &press);
  QApplication::sendEvent(&view, &move);
  QApplication::sendEvent(&view, &release);
  EXPECT_EQ(pressed, Qt::RightButton);
  EXPECT_EQ(down, QPoint(3, 4));
  EXPECT_EQ(moved, QPoint(7, 8));
  EXPECT_EQ(up, QPoint(9, 10));
}

}  // namespace
}  // namespace pv
