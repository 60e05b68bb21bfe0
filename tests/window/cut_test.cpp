// Editing the start and end cuts on a real window: the cut buttons, mouse drags, linking, the fixed
// aspect, the restored size and the zoom change.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <vector>

#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/panel.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

QRect Edges(const FrameRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)); }

class CutWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UseShippedCatalogue();
    Open();
  }

  // A still of w x h: left half red, right half blue.
  QString Picture(const QString& name, int w, int h) const {
    QImage p = SolidImage(w, h, qRgb(220, 20, 20));
    for (int y = 0; y < h; ++y)
      for (int x = w / 2; x < w; ++x) p.setPixel(x, y, qRgb(20, 20, 220));
    EXPECT_TRUE(WritePng(Path(name), p, false));
    return Path(name);
  }

  void ImportFrames(int count, int w = 300, int h = 200) {
    QStringList files;
    for (int i = 0; i < count; ++i) files << Picture(QStringLiteral("f%1.png").arg(i), w, h);
    prompts.queueOpenFiles(files);
    form->abbIPClick();
    WaitForWork(*form);
  }

  // The outline that the view shows for the cut.
  QRectF Outline(const FrameRect& cut) const {
    return QRectF(form->LeadIn.dstLeft() + cut.Left, form->LeadIn.dstTop() + cut.Top, cut.Right - cut.Left,
                  cut.Bottom - cut.Top);
  }

  void Mouse(QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(form->LeadInView->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->LeadInView, &e);
  }
  // A drag with the left button from `from` by (dx, dy) in one step.
  void Drag(QPoint from, int dx, int dy) {
    Mouse(QEvent::MouseMove, from);
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, from + QPoint(dx, dy));
    Mouse(QEvent::MouseButtonRelease, from + QPoint(dx, dy));
  }
};

TEST_F(CutWindow, TheFirstClickPlacesTheCutWithoutAQuestion) {
  TForm1& f = *form;
  ImportFrames(1, 800, 600);
  ASSERT_TRUE(f.abbCutS->isEnabled());
  EXPECT_FALSE(f.abbAreaResize->isEnabled());
  f.abbCutS->click();

  EXPECT_EQ(prompts.count(PromptCall::kConfirm), 0);
  EXPECT_TRUE(f.abbCutS->Down());
  EXPECT_TRUE(f.Doc().StartCut().Editing);
  EXPECT_FALSE(f.StartCutNotPlaced);
  EXPECT_TRUE(f.abbAreaResize->isEnabled());
  EXPECT_EQ(Edges(f.Doc().StartCut()), QRect(0, 0, 203, 55));
  EXPECT_EQ(f.LeadIn.dstLeft(), 0);
  EXPECT_EQ(f.LastCutWidth, 202);
  EXPECT_EQ(f.LastCutHeight, 54);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{Outline(f.Doc().StartCut())}));
  // The previews show the cut as the panel would: all red (the left half of the picture).
  const QImage colour = f.LeadColor.bitmap();
  EXPECT_EQ(colour.size(), f.LeadColorView->size());
  EXPECT_IMAGES_NEAR(colour, SolidImage(colour.width(), colour.height(), qRgb(220, 20, 20)), 2);
  const QImage mono = f.LeadMono.bitmap();
  EXPECT_EQ(mono.size(), f.LeadMonoView->size());
  EXPECT_EQ(f.PreviewWk1.hasBitmap(), false);

  // Releasing records it and takes the outline off.
  f.abbCutS->click();
  EXPECT_FALSE(f.Doc().StartCut().Editing);
  EXPECT_TRUE(f.LeadIn.xorRectangles().empty());
  EXPECT_EQ(f.Doc().StartCut().SourceWidth, 800);
  EXPECT_EQ(f.Doc().StartCut().SourceHeight, 600);
  EXPECT_EQ(f.Doc().StartCut().Zoom, 100);
}

TEST_F(CutWindow, TheCutFollowsTheCentredView) {
  TForm1& f = *form;
  ImportFrames(1, 800, 600);
  f.StartCutNotPlaced = false;
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Left, 500);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Right, 600);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Top, 400);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Bottom, 450);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::FrameNo, 1);
  f.abbCutS->SetDown(true);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Editing, true);
  FrameRect placed = f.Doc().StartCut();
  f.PlaceCut(placed);
  // sx = 500 - (414 - 100 - 2) / 2 = 344, sy = 400 - (292 - 50 - 2) / 2 = 280.
  EXPECT_EQ(f.LeadIn.dstLeft(), -344);
  EXPECT_EQ(f.LeadIn.dstClipLeft(), -344);
  EXPECT_EQ(f.LeadIn.dstTop(), -280);
  EXPECT_EQ(f.LeadIn.dstClipTop(), -280);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{QRectF(156, 120, 100, 50)}));
}

TEST_F(CutWindow, DraggingPastTheViewScrollsThePictureJustEnough) {
  TForm1& f = *form;
  ImportFrames(1, 800, 600);
  f.abbCutS->click();
  Drag(QPoint(100, 30), 300, 0);  // (300, 0)-(502, 54): 502 is beyond 414 - 16
  EXPECT_EQ(f.Doc().StartCut().Left, 300);
  EXPECT_EQ(f.LeadIn.dstLeft(), -104);
  EXPECT_EQ(f.LeadIn.dstClipLeft(), -104);
  EXPECT_EQ(f.LeadIn.dstTop(), 0);
  EXPECT_EQ(f.LeadInView->horizontalScrollBar()->value(), 104);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{QRectF(196, 0, 202, 54)}));

  // Scrolling with the bar repaints the picture; the outline comes back at the new place.
  f.LeadInView->horizontalScrollBar()->setValue(50);
  EXPECT_EQ(f.LeadIn.dstLeft(), -50);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{QRectF(250, 0, 202, 54)}));
}

TEST_F(CutWindow, ACutOnAnotherFrameAsksWhereToEditIt) {
  TForm1& f = *form;
  ImportFrames(5);
  f.GoToInputFrame(3);
  f.abbCutS->click();  // placed on frame 3
  f.abbCutS->click();  // recorded
  ASSERT_EQ(f.Doc().StartCut().FrameNo, 3);

  f.GoToInputFrame(5);
  prompts.queueConfirm(kResultOk);
  f.abbCutS->click();
  auto asked = prompts.callsOf(PromptCall::kConfirm);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, f.StartPosText);
  EXPECT_EQ(asked[0].confirmTexts.caption, f.ConfirmDialogTexts().caption);
  EXPECT_EQ(f.Doc().StartCut().FrameNo, 5);
  EXPECT_EQ(f.tbInFrame->value(), 5);
  EXPECT_EQ(f.LeadIn.xorRectangles().size(), 1u);
  f.abbCutS->click();

  f.GoToInputFrame(2);
  prompts.queueConfirm(kResultCancel);
  f.abbCutS->click();
  EXPECT_EQ(f.tbInFrame->value(), 5) << "the view goes back to the cut's frame";
  EXPECT_EQ(f.FrmNo->text(), u"5"_s);
  EXPECT_TRUE(f.Doc().StartCut().Editing);
  EXPECT_EQ(f.Doc().StartCut().FrameNo, 5);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{Outline(f.Doc().StartCut())}));

  // The end cut asks its own question.
  f.abbCutE->click();  // placed without a question (first time), ends the start cut
  EXPECT_FALSE(f.Doc().StartCut().Editing);
  EXPECT_FALSE(f.abbCutS->Down());
  f.abbCutE->click();
  f.GoToInputFrame(1);
  prompts.clearCalls();
  f.abbCutE->click();
  EXPECT_EQ(prompts.callsOf(PromptCall::kConfirm).at(0).text, f.EndPosText);
}

TEST_F(CutWindow, MouseDragsMoveAndResizeAndLinkingCopiesTheEdgesOnRelease) {
  TForm1& f = *form;
  ImportFrames(1);
  f.ckFix->setChecked(false);
  f.ckLink->setChecked(true);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::FrameNo, 7);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Zoom, 50);
  f.abbCutS->click();
  ASSERT_EQ(Edges(f.Doc().StartCut()), QRect(0, 0, 203, 55));
  const QPoint origin = f.LeadInView->pos();  // the view's own coordinates start at (0, 0)
  ASSERT_EQ(origin, QPoint(0, 0));

  // Inside: a move.
  Drag(QPoint(50, 20), 10, 5);
  EXPECT_EQ(f.LeadInView->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(Edges(f.Doc().StartCut()), QRect(10, 5, 203, 55));
  EXPECT_EQ(f.StatusText(0), u"Start 1:(10,5)-(212,59)"_s);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{Outline(f.Doc().StartCut())}));
  EXPECT_EQ(Edges(f.Doc().EndCut()), Edges(f.Doc().StartCut())) << "linked at the release";
  EXPECT_EQ(f.Doc().EndCut().FrameNo, 7);
  EXPECT_EQ(f.Doc().EndCut().Zoom, 50);

  // The right edge: a free resize, at least 10 wide; a step onto the left edge is refused.
  Drag(QPoint(212, 30), -195, 0);
  EXPECT_EQ(f.LeadInView->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_EQ(f.Doc().StartCut().Right, 20);
  Drag(QPoint(20, 30), -10, 0);
  EXPECT_EQ(f.Doc().StartCut().Right, 20);

  // The bottom-right corner and the far outside.
  Drag(QPoint(20, 59), 100, 41);
  EXPECT_EQ(f.LeadInView->cursor().shape(), Qt::SizeFDiagCursor);
  EXPECT_EQ(Edges(f.Doc().StartCut()), QRect(QPoint(10, 5), QPoint(120, 100)));
  Drag(QPoint(250, 150), 10, 10);
  EXPECT_EQ(f.LeadInView->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(Edges(f.Doc().StartCut()), QRect(QPoint(10, 5), QPoint(120, 100)));

  // A move against the right edge of the 300-pixel picture stops there.
  Drag(QPoint(60, 50), 400, 0);
  EXPECT_EQ(f.Doc().StartCut().Right, 300);
  EXPECT_EQ(f.Doc().StartCut().Left, 190);
}

TEST_F(CutWindow, TheFixedAspectComesFromTheStartCutThenFromTheEditedCut) {
  TForm1& f = *form;
  ImportFrames(1);
  f.abbCutS->click();
  f.abbCutS->click();
  f.EndCutNotPlaced = false;
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Left, 0);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Top, 0);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Right, 100);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Bottom, 100);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::FrameNo, 1);
  f.abbCutE->click();
  EXPECT_EQ(f.AspectA, 202);
  EXPECT_EQ(f.AspectB, 54);
  // Dragging the bottom-right corner keeps the start cut's shape.
  ASSERT_TRUE(f.ckFix->isChecked());
  Drag(QPoint(100, 100), 102, 0);
  EXPECT_EQ(Edges(f.Doc().EndCut()), QRect(QPoint(0, 0), QPoint(202, 54)));

  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Right, 100);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Bottom, 100);
  f.ckFix->click();  // off
  f.ckFix->click();  // on: the end cut's own shape
  EXPECT_EQ(f.AspectA, 100);
  EXPECT_EQ(f.AspectB, 100);

  f.ckLink->click();  // the end cut is edited: the start cut takes its edges
  EXPECT_EQ(Edges(f.Doc().StartCut()), Edges(f.Doc().EndCut()));
}

TEST_F(CutWindow, RestoringTheSizeKeepsTheTopLeftCorner) {
  TForm1& f = *form;
  ImportFrames(1, 400, 300);
  f.ckLink->setChecked(true);
  f.abbCutS->click();
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Left, 30);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Top, 40);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Right, 60);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Bottom, 50);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Left, 5);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::Top, 6);
  f.LeadIn.forceRepaint();
  f.ToggleCutOutline(f.Doc().StartCut());
  f.abbAreaResizeClick();
  EXPECT_EQ(Edges(f.Doc().StartCut()), QRect(QPoint(30, 40), QPoint(232, 94)));
  EXPECT_EQ(Edges(f.Doc().EndCut()), QRect(QPoint(5, 6), QPoint(207, 60)));
  EXPECT_EQ(f.StatusText(0), u"Start 1:(30,40)-(232,94)"_s);
  EXPECT_EQ(f.StatusText(1), u"End 1:(5,6)-(207,60)"_s);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{Outline(f.Doc().StartCut())}));
  EXPECT_EQ(f.AspectA, 202);
  EXPECT_EQ(f.AspectB, 54);
}

TEST_F(CutWindow, AZoomChangeKeepsTheCutOnScreenAndFitsItToThePicture) {
  TForm1& f = *form;
  ImportFrames(1, 300, 200);
  f.abbCutS->click();
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Left, 90);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Top, 140);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Right, 292);
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::Bottom, 194);
  f.cbScale->setCurrentIndex(f.cbScale->findText(u"50"_s));
  f.cbScaleOnChange(f.cbScale);
  EXPECT_EQ(f.Doc().StartCut().Zoom, 50);
  EXPECT_EQ(f.Doc().Inputs().Current()->Scale, 50);
  EXPECT_EQ(f.LeadIn.dstWidth(), 150);
  EXPECT_EQ(Edges(f.Doc().StartCut()), QRect(QPoint(0, 46), QPoint(150, 100)));
  EXPECT_EQ(f.StatusText(0), u"Start 1:(0,46)-(150,100)"_s);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{Outline(f.Doc().StartCut())}));

  // Recording takes the box's zoom; coming back to the cut's frame restores it.
  f.abbCutS->click();
  f.cbScale->setCurrentIndex(f.cbScale->findText(u"200"_s));
  f.cbScaleOnChange(f.cbScale);
  f.abbCutS->click();
  EXPECT_EQ(f.cbScale->currentText(), u"50"_s);
  EXPECT_EQ(f.LeadIn.paintZoomFactor(), 50);
}

TEST_F(CutWindow, PlaybackAndOneFrameToMakeEndTheEditing) {
  TForm1& f = *form;
  ImportFrames(3);
  f.abbCutS->click();
  f.abbInFramePlay->click();
  EXPECT_FALSE(f.abbCutS->Down());
  EXPECT_FALSE(f.Doc().StartCut().Editing);
  f.abbInFrameStop->click();

  f.abbCutE->click();
  ASSERT_TRUE(f.Doc().EndCut().Editing);
  f.udGetFrm->SetPosition(1);
  f.UpdateCommandState(evFramesToMake);
  EXPECT_FALSE(f.abbCutE->Down());
  EXPECT_FALSE(f.Doc().EndCut().Editing);
  EXPECT_FALSE(f.abbCutE->isEnabled());
}

TEST_F(CutWindow, SteppingCarriesTheEditedCutAlong) {
  TForm1& f = *form;
  ImportFrames(3);
  f.GoToInputFrame(1);
  f.abbCutS->click();
  f.abbInFrameNextClick();
  EXPECT_EQ(f.Doc().StartCut().FrameNo, 2);
  EXPECT_TRUE(f.Doc().StartCut().Editing);
  EXPECT_EQ(f.LeadIn.xorRectangles(), (std::vector<QRectF>{Outline(f.Doc().StartCut())}));
}

// The window as the user sees it while a cut is edited: the outline on the input view, the cut in
// both previews. With PV_SCREENSHOT set, the picture is also saved there.
TEST_F(CutWindow, TheRenderedWindowShowsTheOutlineAndThePreviews) {
  TForm1& f = *form;
  ImportFrames(1, 300, 200);
  f.abbCutS->click();
  f.ckFix->setChecked(false);
  Drag(QPoint(100, 30), 40, 60);  // moved to (40, 60)-(242, 114)
  f.show();
  QApplication::processEvents();
  const QImage shot = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (const QByteArray path = qgetenv("PV_SCREENSHOT"); !path.isEmpty())
    shot.save(QString::fromLocal8Bit(path));

  const QPoint view = f.LeadInView->mapTo(&f, QPoint(0, 0));
  // On the outline: red XOR white = cyan-ish; inside: the picture.
  const QRgb onEdge = shot.pixel(view + QPoint(f.Doc().StartCut().Left + 50, f.Doc().StartCut().Top));
  const QRgb inside = shot.pixel(view + QPoint(f.Doc().StartCut().Left + 50, f.Doc().StartCut().Top + 20));
  EXPECT_EQ(onEdge & 0xFFFFFFu, (qRgb(220, 20, 20) ^ 0xFFFFFFu) & 0xFFFFFFu);
  EXPECT_EQ(inside & 0xFFFFFFu, qRgb(220, 20, 20) & 0xFFFFFFu);
  // The colour preview shows the cut: red on the left, blue on the right (the cut spans x = 150).
  const QRect colour(f.LeadColorView->mapTo(&f, QPoint(0, 0)), f.LeadColorView->size());
  EXPECT_TRUE(qRed(shot.pixel(colour.left() + 5, colour.center().y())) > 150);
  EXPECT_TRUE(qBlue(shot.pixel(colour.right() - 5, colour.center().y())) > 150);
  // The mono preview: panel greys in the device colour (white), none of them black here.
  const QRect mono(f.LeadMonoView->mapTo(&f, QPoint(0, 0)), f.LeadMonoView->size());
  const QRgb grey = shot.pixel(mono.center());
  EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey) && qRed(grey) >= 0x55)
      << std::hex << grey;
}

}  // namespace
}  // namespace pv::test
