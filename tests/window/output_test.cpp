// The output frame list, its number box, Delete and Clear, the preview player and the mono colour
// bars, on a real window whose output frames come from the creation command.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <vector>

#include "colour/colour_conversion.h"
#include "imaging/kernels/dot_render.h"
#include "output/output_store.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class OutputTest : public WindowTest {
 protected:
  // Output frames 1..n made by the creation command (zoom-pan one way across input frames 1..n), so
  // that output frame k shows input frame k. The output position ends on n.
  static void MakeFrames(TForm1& f, int n) {
    test::SetCutField(f.Doc(), kStartCut, &FrameRect::FrameNo, 1);
    test::SetCutField(f.Doc(), kEndCut, &FrameRect::FrameNo, n);
    f.cbCutK->setCurrentIndex(0);
    f.udGetFrm->SetPosition(n);
    f.abbExecuteClick();
    WaitForWork(f);
    ASSERT_EQ(f.Doc().Colour().bitmapListCount(), n);
  }

  // The input frame that output frame `index` (0-based) was made from, from its colour.
  static int InputFrameOf(const QImage& picture) {
    if (picture.isNull()) return -1;
    return FrameIndexOfColour(picture.pixel(picture.width() / 2, picture.height() / 2), 2);
  }
  static int Shown(TForm1& f) { return InputFrameOf(f.LeadColor.bitmap()); }

};

TEST_F(OutputTest, NumberBoxMovesTheSliderAndCapsAtKeyRelease) {
  TForm1& f = OpenWithMovie(12);
  MakeFrames(f, 12);
  EXPECT_EQ(f.tbOutPre->maximum(), 12);
  EXPECT_EQ(f.OutPreFrm->text(), u"12"_s);

  f.OutPreFrm->clear();
  Type(f.OutPreFrm, u"7"_s);
  EXPECT_EQ(f.tbOutPre->value(), 7);
  EXPECT_EQ(Shown(f), 7);

  f.OutPreFrm->clear();
  Type(f.OutPreFrm, u"50"_s);  // "5" moves to 5; "50" is out of range and capped at the release
  EXPECT_EQ(f.OutPreFrm->text(), u"12"_s);
  EXPECT_EQ(f.tbOutPre->value(), 12);

  f.OutPreFrm->clear();
  Type(f.OutPreFrm, u"0"_s);
  EXPECT_EQ(f.OutPreFrm->text(), u"1"_s);
  EXPECT_EQ(f.tbOutPre->value(), 1);
  EXPECT_EQ(Shown(f), 1);

  // Leaving the box with a text that is no position restores the position.
  f.OutPreFrm->clear();
  f.OutPreFrmExit();
  EXPECT_EQ(f.OutPreFrm->text(), u"1"_s);
}

TEST_F(OutputTest, RangeTicksFollowTheList) {
  TForm1& f = OpenWithMovie(25);
  MakeFrames(f, 25);
  // step (25 - 1) div 10 = 2: ticks at 1, 3, ..., 23 (every value below 25).
  std::vector<int> expected;
  for (int v = 1; v < 25; v += 2) expected.push_back(v);
  EXPECT_EQ(f.tbOutPre->Ticks(), expected);
}

TEST_F(OutputTest, DeleteKeepsTheListsAndThePositionTogether) {
  struct Case {
    int position;
    int expectedPosition;
    int expectedShown;  // input frame shown afterwards
  };
  for (const Case& c : {Case{5, 4, 4}, Case{2, 2, 3}}) {
    SCOPED_TRACE(c.position);
    TForm1& f = OpenWithMovie(5);
    MakeFrames(f, 5);
    f.tbOutPre->setValue(c.position);
    f.abbOutPreDelClick();
    EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 4);
    EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 4);
    EXPECT_EQ(f.tbOutPre->maximum(), 4);
    EXPECT_EQ(f.tbOutPre->value(), c.expectedPosition);
    EXPECT_EQ(f.OutPreFrm->text(), QString::number(c.expectedPosition));
    EXPECT_EQ(Shown(f), c.expectedShown);
    EXPECT_EQ(f.Doc().Colour().bitmapListIndex(), c.expectedPosition - 1);
    EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), c.expectedPosition - 1);
    std::vector<int> left;
    for (int i = 0; i < 4; ++i) left.push_back(InputFrameOf(f.Doc().Colour().bitmapListItem(i)));
    EXPECT_EQ(left, c.position == 5 ? std::vector<int>({1, 2, 3, 4}) : std::vector<int>({1, 3, 4, 5}));
    form.reset();
  }
}

TEST_F(OutputTest, DeletingTheOnlyFrameDropsTheLists) {
  TForm1& f = OpenWithMovie(1);
  f.udGetFrm->SetPosition(1);
  f.abbExecuteClick();
  WaitForWork(f);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 1);
  f.cbEffect->setCurrentIndex(2);
  DocumentTestAccess::Snapshot(f.Doc(), 0, 1);

  f.abbOutPreDelClick();
  EXPECT_FALSE(f.Doc().Colour().hasBitmapList());
  EXPECT_FALSE(f.Doc().Mono().hasBitmapList());
  EXPECT_EQ(f.tbOutPre->minimum(), 1);
  EXPECT_EQ(f.tbOutPre->maximum(), 1);
  EXPECT_EQ(f.cbEffect->currentIndex(), 0);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);
  EXPECT_FALSE(f.abbOutPreDel->isEnabled());
  EXPECT_FALSE(f.abbOutPreClr->isEnabled());
  EXPECT_FALSE(f.LeadColor.hasBitmap());
  EXPECT_FALSE(f.LeadMono.hasBitmap());
}

TEST_F(OutputTest, TheStrengthBarGoesWhenTheLastFrameGoes) {
  // Clear, and deleting the only frame: the effect box goes back to "none", which takes no strength.
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "clear" : "delete");
    TForm1& f = OpenWithMovie(1);
    MakeFrames(f, 1);
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    f.cbEffect->setCurrentIndex(2);  // contrast takes a strength
    f.cbEffectChange(f.cbEffect);
    ASSERT_FALSE(f.tbEffect->isHidden());
    if (clear)
      f.abbOutPreClrClick();
    else
      f.abbOutPreDelClick();
    EXPECT_EQ(f.cbEffect->currentIndex(), 0);
    EXPECT_TRUE(f.tbEffect->isHidden());
    form.reset();
  }
}

TEST_F(OutputTest, PreviewsWithoutAFrameShowBlankAsAtStartUp) {
  TForm1& f = OpenWithMovie(2);
  const auto shot = [](LeadView* view) { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage blank = shot(f.LeadColorView);
  ASSERT_EQ(blank.pixel(1, 1), blank.pixel(blank.width() / 2, blank.height() / 2));
  // A cut editing started and ended with no output frames.
  f.abbCutS->click();
  f.abbCutS->click();
  ASSERT_FALSE(f.Doc().StartCut().Editing);
  for (LeadView* view : {f.LeadColorView, f.LeadMonoView}) EXPECT_IMAGES_EQ(shot(view), blank);

  // The effect previews after Clear.
  MakeFrames(f, 2);
  f.PageControl1->setCurrentWidget(f.TabSheet2);
  ASSERT_TRUE(f.LeadEfColor.hasBitmap());
  f.abbOutPreClrClick();
  for (LeadView* view : {f.LeadEfColorView, f.LeadEfMonoView, f.LeadColorView, f.LeadMonoView})
    EXPECT_IMAGES_EQ(shot(view), blank);
}

TEST_F(OutputTest, ClearEmptiesTheViewsAndEndsUndo) {
  TForm1& f = OpenWithMovie(3);
  MakeFrames(f, 3);
  DocumentTestAccess::Snapshot(f.Doc(), 0, 3);
  f.UpdateCommandState(evOutputFrames);
  ASSERT_TRUE(f.abbUndo->isEnabled());
  f.PageControl1->setCurrentWidget(f.TabSheet2);  // the effect preview gets pictures
  f.tbOutPre->setValue(2);
  ASSERT_TRUE(f.LeadEfColor.hasBitmap());
  f.PageControl1->setCurrentWidget(f.TabSheet1);

  f.abbOutPreClrClick();
  for (const TLEAD* view : {&f.LeadColor, &f.LeadMono, &f.LeadEfColor, &f.LeadEfMono, &f.LeadFont})
    EXPECT_FALSE(view->hasBitmap());
  EXPECT_FALSE(f.Doc().Colour().hasBitmapList());
  EXPECT_FALSE(f.Doc().Mono().hasBitmapList());
  EXPECT_EQ(f.tbOutPre->maximum(), 1);
  EXPECT_EQ(f.tbOutPre->value(), 1);
  EXPECT_EQ(f.OutPreFrm->text(), u"1"_s);
  EXPECT_FALSE(f.abbUndo->isEnabled());
  EXPECT_FALSE(f.abbUndo2->isEnabled());
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);

  // A new dithering choice without an effect preview picture changes nothing.
  f.cbDither->setCurrentIndex(2);
  f.cbDitherOnChange();
  EXPECT_FALSE(f.LeadEfMono.hasBitmap());
  EXPECT_FALSE(f.PreviewGrWk.hasBitmap());
}

TEST_F(OutputTest, MovingTheSliderWhileTheStartCutIsEditedEndsTheEditing) {
  TForm1& f = OpenWithMovie(3);
  MakeFrames(f, 3);
  f.abbCutS->click();  // starts editing the start cut
  ASSERT_TRUE(f.abbCutS->Down());
  ASSERT_TRUE(f.Doc().StartCut().Editing);

  f.tbOutPre->setValue(1);
  EXPECT_FALSE(f.abbCutS->Down());
  EXPECT_FALSE(f.Doc().StartCut().Editing);
  EXPECT_EQ(f.OutPreFrm->text(), u"1"_s);
  EXPECT_EQ(Shown(f), 1);
}

TEST_F(OutputTest, ShownFrameIsTheListItemInTheMonoColour) {
  TForm1& f = OpenWithMovie(3);
  MakeFrames(f, 3);
  f.tbOutPre->setValue(2);
  EXPECT_EQ(f.LeadColor.bitmap().size(), f.LeadColorView->size());
  EXPECT_EQ(f.LeadMono.bitmap().size(), f.LeadMonoView->size());
  EXPECT_EQ(f.LeadMono.bitmapBits(), 2);
  EXPECT_EQ(Shown(f), 2);

  // A bar move makes a new code and colours the preview with it; the stored greys stay.
  f.tbRed->setValue(0);
  EXPECT_EQ(f.Doc().MonoColorCode(), 15);
  const auto ramp = ColourRamp(15, f.Panel());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.LeadMono.bitmapPalette(i) & 0xFFFFFFu, ramp[size_t(i)]) << i;
  EXPECT_EQ(f.Doc().Mono().bitmapListItem(0).color(3) & 0xFFFFFFu, 0xFFFFFFu);

  // ShowColourCode moves the bars only.
  f.ShowColourCode(27);
  EXPECT_EQ(f.tbRed->value(), 1);
  EXPECT_EQ(f.tbGreen->value(), 2);
  EXPECT_EQ(f.tbBlue->value(), 3);
  EXPECT_EQ(f.Doc().MonoColorCode(), 15);
  EXPECT_EQ(f.LeadMono.bitmapPalette(3) & 0xFFFFFFu, ramp[3]);

  // The next frame shown puts the bars back at the code and shows it in that colour.
  f.tbOutPre->setValue(3);
  EXPECT_EQ(f.tbRed->value(), 0);
  EXPECT_EQ(f.tbGreen->value(), 3);
  EXPECT_EQ(f.tbBlue->value(), 3);
  EXPECT_EQ(f.LeadMono.bitmapPalette(3) & 0xFFFFFFu, ramp[3]);
}

// With the dots view on, the preview paints the shown frame in the device's look in the mono colour
// at the view's size, and follows the output position.
TEST_F(OutputTest, DotsViewPaintsTheShownFrameAsTheDevice) {
  TForm1& f = OpenWithMovie(3);
  MakeFrames(f, 3);
  f.tbGreen->setValue(1);  // a colour other than white
  const QImage plain = f.LeadMonoView->grab().toImage();
  f.ckDots->click();
  const auto expected = [&f] {
    TLEAD shown;
    shown.setBitmap(f.Doc().Mono().bitmap());
    ApplyColourRamp(shown, f.Doc().MonoColorCode(), f.Panel());
    QList<QRgb> table = shown.bitmap().colorTable();
    table.push_back(0xFF000000);
    return kernels::renderDotsAtSize(kernels::dotLevels(shown.bitmap()), table,
                                     f.LeadMonoView->pictureArea().size())
        .convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_IMAGES_EQ(f.LeadMonoView->grab().toImage(), expected());
  EXPECT_FALSE(ImagesMatch(f.LeadMonoView->grab().toImage(), plain));
  f.tbOutPre->setValue(1);
  EXPECT_IMAGES_EQ(f.LeadMonoView->grab().toImage(), expected());
  f.ckDots->click();
  f.tbOutPre->setValue(3);
  EXPECT_IMAGES_EQ(f.LeadMonoView->grab().toImage(), plain);
}

TEST_F(OutputTest, BarsRecolourPreviewsSmallerThanThePanel) {
  // A panel larger than the previews: the shown copies are shrunk (averaged) and keep no palette.
  WriteFile(u"picvane.INI"_s, "[Panel]\nWidth=320\nHeight=120\n");
  TForm1& f = Open();
  TLEAD white;
  white.createBitmap(f.Panel().width, f.Panel().height, 24);
  white.fill(qRgb(255, 255, 255));
  OutputLists lists = DocumentTestAccess::Outputs(f.Doc());
  StoreOutputFrame(lists, white, TLEAD(), 0, DitherMethod::kNearest);
  f.UpdateOutputRange();
  f.tbOutPreOnChange();
  ASSERT_NE(f.LeadMono.bitmapBits(), 2) << "the fixture must shrink the preview";

  f.tbRed->setValue(0);  // code 15: cyan
  const QImage shown = f.LeadMono.bitmap();
  EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFFu, 0x00FFFFu);
}

TEST_F(OutputTest, PlayerStepsOnceOrInALoop) {
  TForm1& f = OpenWithMovie(5);
  MakeFrames(f, 5);
  f.tbOutPre->setValue(1);

  f.abbOutPrePlay->click();
  EXPECT_TRUE(f.abbOutPrePlay->Down());
  EXPECT_TRUE(f.TimerOutPre->isActive());
  EXPECT_EQ(f.TimerOutPre->interval(), 100);
  EXPECT_FALSE(f.abbOutPreDel->isEnabled());  // editing waits while playing
  EXPECT_TRUE(f.abbOutPreNext->isEnabled());
  std::vector<int> shown;
  for (int tick = 0; tick < 5; ++tick) {
    f.OutPreOnTimer();
    shown.push_back(Shown(f));
  }
  EXPECT_EQ(shown, std::vector<int>({2, 3, 4, 5, 5}));
  EXPECT_FALSE(f.abbOutPrePlay->Down());
  EXPECT_FALSE(f.TimerOutPre->isActive());
  EXPECT_EQ(f.tbOutPre->value(), 5);
  EXPECT_TRUE(f.abbOutPreDel->isEnabled());

  // Play with the last frame shown starts from 1; with the loop button down 5 is followed by 1.
  f.abbOutPreRep->click();
  ASSERT_TRUE(f.abbOutPreRep->Down());
  f.abbOutPrePlay->click();
  EXPECT_EQ(f.tbOutPre->value(), 1);
  shown.clear();
  for (int tick = 0; tick < 6; ++tick) {
    f.OutPreOnTimer();
    shown.push_back(Shown(f));
  }
  EXPECT_EQ(shown, std::vector<int>({2, 3, 4, 5, 1, 2}));
  EXPECT_TRUE(f.abbOutPrePlay->Down());

  // Pause stops the timer, a second click resumes; Stop ends where playback was.
  f.abbOutPrePause->click();
  EXPECT_TRUE(f.abbOutPrePause->Down());
  EXPECT_FALSE(f.TimerOutPre->isActive());
  f.abbOutPrePause->click();
  EXPECT_TRUE(f.TimerOutPre->isActive());
  f.abbOutPreStop->click();
  EXPECT_FALSE(f.abbOutPrePlay->Down());
  EXPECT_FALSE(f.abbOutPrePause->Down());
  EXPECT_FALSE(f.TimerOutPre->isActive());
  EXPECT_EQ(f.tbOutPre->value(), 2);
  EXPECT_TRUE(f.abbOutPreDel->isEnabled());

  // Pause while stopped only raises the button again.
  f.abbOutPrePause->click();
  EXPECT_FALSE(f.abbOutPrePause->Down());
  EXPECT_FALSE(f.TimerOutPre->isActive());
}

TEST_F(OutputTest, StepButtonsStopAtTheEnds) {
  TForm1& f = OpenWithMovie(3);
  MakeFrames(f, 3);
  f.abbOutPreNext->click();
  EXPECT_EQ(f.tbOutPre->value(), 3);
  f.abbOutPreBack->click();
  EXPECT_EQ(f.tbOutPre->value(), 2);
  EXPECT_EQ(Shown(f), 2);
  f.abbOutPreBack->click();
  f.abbOutPreBack->click();
  EXPECT_EQ(f.tbOutPre->value(), 1);
  EXPECT_EQ(Shown(f), 1);
}

TEST_F(OutputTest, PlayingOneFrame) {
  TForm1& f = OpenWithMovie(1);
  f.udGetFrm->SetPosition(1);
  f.abbExecuteClick();
  WaitForWork(f);
  f.abbOutPrePlay->click();
  f.OutPreOnTimer();
  EXPECT_FALSE(f.abbOutPrePlay->Down());
  EXPECT_FALSE(f.TimerOutPre->isActive());

  f.abbOutPreRep->click();
  f.abbOutPrePlay->click();
  f.OutPreOnTimer();
  f.OutPreOnTimer();
  EXPECT_TRUE(f.abbOutPrePlay->Down());
  EXPECT_EQ(f.tbOutPre->value(), 1);
  EXPECT_EQ(Shown(f), 1);
  f.abbOutPreStop->click();
}

}  // namespace
}  // namespace pv::test
