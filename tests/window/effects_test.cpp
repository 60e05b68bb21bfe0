// The effects page on a real window: choosing an effect, its preview, applying it to every output
// frame, and the page change.
#include <QCheckBox>
#include <QComboBox>
#include <QStatusBar>
#include <QTabWidget>

#include <vector>

#include "colour/colour_conversion.h"
#include "effects/effects.h"
#include "output/output_store.h"
#include "support/document_access.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/track_bar.h"
#include "window_fixture.h"

namespace pv::test {

// A horizontal ramp, tinted differently for every frame index, so that dithering and effects show.
QImage RampFrame(int index, int width, int height) {
  // The width must be at least 2, because v divides by width - 1. Red then runs from 0 at the left
  // to 255 at the right, with blue the other way round.
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int v = x * 255 / (width - 1);
      // The modulo keeps green in range by wrapping: with v = 200, index 2 and y = 0, 274 becomes
      // 18. The step of 37 makes frames differ, so a test notices when the wrong one is used.
      picture.setPixel(x, y, qRgb(v, (v + index * 37 + y) % 256, 255 - v));
    }
  }
  return picture;
}

// Fills the output lists with n ramp frames (mono frames with the current dithering) and shows the
// first, as the creation command leaves them.
void MakeOutputFrames(TForm1& f, int n) {
  TLEAD source;
  const TLEAD overlay;
  for (int i = 0; i < n; ++i) {
    source.clearBitmapList();
    // Frames have the panel's own size, so the tests can rebuild any of them from its index with
    // RampFrame.
    source.setBitmap(RampFrame(i, f.Panel().width, f.Panel().height));
    OutputLists lists = DocumentTestAccess::Outputs(f.Doc());
    StoreOutputFrame(lists, source, overlay, i, f.CurrentDither());
  }
  // The range is refreshed before the position is set, as the bar has to know the new frame count
  // first. The handler is then called directly, so showing the first frame does not depend on the
  // bar's value having changed.
  f.UpdateOutputRange();
  f.tbOutPre->setValue(1);
  f.tbOutPreOnChange();
  f.UpdateCommandState(evOutputFrames);
}

// Keeps the pictures of a list in list order, so that a test can compare them after a command has
// replaced the frames. An empty list gives an empty vector.
std::vector<QImage> Frames(const TLEAD& list) {
  std::vector<QImage> frames;
  for (int i = 0; i < list.bitmapListCount(); ++i) frames.push_back(list.bitmapListItem(i));
  return frames;
}

// Scales through TLEAD to the view's size, because the tests compare the result exactly with what
// the window's own TLEAD objects hold.
QImage Resized(const QImage& picture, const LeadView* view) {
  TLEAD holder;
  holder.setBitmap(picture);
  holder.size(view->width(), view->height(), 0);
  return holder.bitmap();
}

namespace {

class EffectsPage : public WindowTest {
 protected:
  TForm1& OpenWithFrames(int n) {
    UseShippedCatalogue();
    TForm1& f = Open();
    // The frames are made before the effects page is opened, so the page finds them on entry. With
    // n = 0 the output lists are left as they are after opening.
    if (n > 0) MakeOutputFrames(f, n);
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    return f;
  }
  // The user picks item `index` of the effect list.
  static void Choose(TForm1& f, int index) {
    // Setting the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the signal is sent by hand.
    f.cbEffect->setCurrentIndex(index);
    emit f.cbEffect->activated(index);
  }
};

TEST_F(EffectsPage, ChoosingAnEffectWithoutFramesPutsTheListBackToNone) {
  TForm1& f = OpenWithFrames(0);
  // The tests here pick items up to index 6, so the list needs at least seven entries.
  ASSERT_GT(f.cbEffect->count(), 6);
  Choose(f, 2);
  EXPECT_EQ(f.cbEffect->currentIndex(), 0);
  EXPECT_TRUE(f.tbEffect->isHidden());
}

TEST_F(EffectsPage, OnlyTheStrengthEffectsShowTheBarAndTheListResetsItsPosition) {
  TForm1& f = OpenWithFrames(3);
  // A position other than 0 makes the reset by the list visible.
  f.tbEffect->setValue(300);
  Choose(f, 2);
  EXPECT_FALSE(f.tbEffect->isHidden());
  EXPECT_EQ(f.tbEffect->value(), 0);
  EXPECT_EQ(f.tbEffect->minimum(), -1000);
  EXPECT_EQ(f.tbEffect->maximum(), 1000);
  std::vector<int> ticks;
  for (int v = -1000; v <= 1000; v += 200) ticks.push_back(v);
  EXPECT_EQ(f.tbEffect->TickValues(), ticks);

  // Called by the apply command the position stays.
  f.tbEffect->setValue(400);
  // The argument stands for the sender: with the apply button the 400 survives, whereas the pick
  // from the list above went back to 0.
  f.cbEffectChange(f.abbDesideEfA);
  EXPECT_EQ(f.tbEffect->value(), 400);

  for (int index : {4, 5, 6, 0}) {
    Choose(f, index);
    EXPECT_TRUE(f.tbEffect->isHidden()) << index;
  }
  Choose(f, 1);
  EXPECT_FALSE(f.tbEffect->isHidden());
}

TEST_F(EffectsPage, PreviewShowsTheEffectOnTheCurrentFrameInTheBarsColour) {
  TForm1& f = OpenWithFrames(3);
  // Bar positions count from 1 and list items from 0, so position 2 is item 1 below.
  f.tbOutPre->setValue(2);
  f.tbRed->setValue(2);
  f.tbGreen->setValue(1);
  Choose(f, 4);

  TLEAD expected;
  expected.setBitmap(f.Doc().Colour().bitmapListItem(1));
  expected.invert();
  EXPECT_IMAGES_EQ(f.LeadEfColor.bitmap(), Resized(expected.bitmap(), f.LeadEfColorView));
  // The order matters: the effect comes first, then the dithering, then the colour ramp, and the
  // scaling to the view last.
  ToMonochrome(expected, f.CurrentDither());
  ApplyColourRamp(expected, ColourCodeOf(2, 1, 3), f.Panel());
  EXPECT_IMAGES_EQ(f.LeadEfMono.bitmap(), Resized(expected.bitmap(), f.LeadEfMonoView));
  // The frames themselves are not touched by the preview.
  TLEAD untouched;
  untouched.setBitmap(RampFrame(1, f.Panel().width, f.Panel().height));
  EXPECT_IMAGES_EQ(f.Doc().Colour().bitmapListItem(1), untouched.bitmap());
}

TEST_F(EffectsPage, SerpentineRemakesThePreviewAndJoinsTheDitheringChoice) {
  TForm1& f = OpenWithFrames(2);
  f.cbDither->setCurrentIndex(4);  // Floyd-Steinberg
  emit f.cbDither->activated(4);
  const QImage plain = f.LeadEfMono.bitmap();

  f.ckSerpentine->click();
  const DitherChoice snake{DitherMethod::kFloydSteinberg, true};
  EXPECT_EQ(f.CurrentDither(), snake);
  TLEAD expected;
  expected.setBitmap(f.LeadEfColor.bitmap());
  ToMonochrome(expected, snake);
  ApplyColourRamp(expected, f.Doc().MonoColorCode(), f.Panel());
  EXPECT_IMAGES_EQ(f.LeadEfMono.bitmap(), Resized(expected.bitmap(), f.LeadEfMonoView));
  // Guards the comparison above, which would prove little if both scans gave the same picture.
  EXPECT_FALSE(ImagesMatch(f.LeadEfMono.bitmap(), plain)) << "serpentine scanning changes the pattern";

  f.ckSerpentine->click();
  EXPECT_EQ(f.CurrentDither(), DitherChoice{DitherMethod::kFloydSteinberg});
  EXPECT_IMAGES_EQ(f.LeadEfMono.bitmap(), plain);
  // Without a selection the choice is plain Burkes, the flag not added.
  f.ckSerpentine->setChecked(true);
  f.cbDither->setCurrentIndex(-1);
  EXPECT_EQ(f.CurrentDither(), DitherChoice{});
}

TEST_F(EffectsPage, PreviewIsClearedWhenNoFrameIsLeft) {
  TForm1& f = OpenWithFrames(2);
  Choose(f, 4);
  ASSERT_TRUE(f.LeadEfColor.hasBitmap());
  OutputLists lists = DocumentTestAccess::Outputs(f.Doc());
  // The lists are emptied behind the window's back, so EffectChange has to be called by hand to
  // bring the preview up to date.
  ClearOutputFrames(lists);
  f.EffectChange();
  EXPECT_FALSE(f.LeadEfColor.hasBitmap());
  EXPECT_FALSE(f.LeadEfMono.hasBitmap());
}

TEST_F(EffectsPage, ApplyingNoEffectRemakesEveryMonoFrameWithTheCurrentDithering) {
  TForm1& f = OpenWithFrames(4);
  // Both lists are copied before the command runs: the colours must come out unchanged, the monos
  // must not.
  const std::vector<QImage> colours = Frames(f.Doc().Colour());
  const std::vector<QImage> monos = Frames(f.Doc().Mono());
  f.cbDither->setCurrentIndex(2);  // nearest grey instead of Burkes
  Choose(f, 0);
  f.abbDesideEfA->click();
  WaitForWork(f);

  ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 4);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 4);
  bool someMonoChanged = false;
  for (int i = 0; i < 4; ++i) {
    EXPECT_IMAGES_EQ(f.Doc().Colour().bitmapListItem(i), colours[static_cast<size_t>(i)]);
    TLEAD expected;
    expected.setBitmap(colours[static_cast<size_t>(i)]);
    ToMonochrome(expected, DitherMethod::kNearest);
    EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(i), expected.bitmap()) << i;
    // One differing frame is enough to show that the new dithering took effect.
    someMonoChanged =
        someMonoChanged || !ImagesMatch(f.Doc().Mono().bitmapListItem(i), monos[static_cast<size_t>(i)]);
  }
  EXPECT_TRUE(someMonoChanged);
  // The whole run over four frames counts as a single undo step.
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 1);
  EXPECT_TRUE(f.abbUndo->isEnabled());
}

TEST_F(EffectsPage, AfterApplyingThePreviewShowsTheEffectOnceMoreOnTheChangedFrame) {
  TForm1& f = OpenWithFrames(5);
  f.tbOutPre->setValue(3);
  Choose(f, 1);
  // The strength is set after the choice, since picking from the list puts the bar back to 0.
  f.tbEffect->setValue(300);
  const QImage original = f.Doc().Colour().bitmapListItem(2);
  f.abbDesideEfA->click();
  WaitForWork(f);

  TLEAD once;
  once.setBitmap(original);
  once.intensity(300);
  EXPECT_IMAGES_EQ(f.Doc().Colour().bitmapListItem(2), once.bitmap());
  // The preview works on the stored frame, which already carries the effect, so the expected
  // picture applies 300 to the result of the first 300.
  TLEAD twice;
  twice.setBitmap(once.bitmap());
  twice.intensity(300);
  EXPECT_IMAGES_EQ(f.LeadEfColor.bitmap(), Resized(twice.bitmap(), f.LeadEfColorView));
  EXPECT_EQ(f.tbEffect->value(), 300);
  EXPECT_FALSE(f.tbEffect->isHidden());
  // The current frame stays selected and shown.
  EXPECT_EQ(f.Doc().Colour().bitmapListIndex(), 2);
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 2);
  // The ordinary colour preview shows the stored frame, with the effect applied once, unlike the
  // effects page.
  EXPECT_IMAGES_EQ(f.LeadColor.bitmap(), Resized(once.bitmap(), f.LeadColorView));
  EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty());
}

TEST_F(EffectsPage, PageChangesReportToTheControllerAndRefreshTheirPage) {
  TForm1& f = OpenWithFrames(3);
  EXPECT_FALSE(f.abbInPic->isEnabled());
  Choose(f, 4);
  f.PageControl1->setCurrentWidget(f.TabSheet1);
  EXPECT_TRUE(f.abbInPic->isEnabled());

  // The effects page shows the effect on the frame current when it opens.
  f.tbOutPre->setValue(3);
  f.PageControl1->setCurrentWidget(f.TabSheet2);
  TLEAD expected;
  expected.setBitmap(f.Doc().Colour().bitmapListItem(2));
  expected.invert();
  EXPECT_IMAGES_EQ(f.LeadEfColor.bitmap(), Resized(expected.bitmap(), f.LeadEfColorView));

  // The text page selects the current mono frame and draws the text view.
  DocumentTestAccess::Mono(f.Doc()).setBitmapListIndex(0);
  // Emptied first, so that a bitmap found afterwards must come from opening the page.
  f.LeadFont.clearBitmapList();
  f.PageControl1->setCurrentWidget(f.TabSheet3);
  // The bar still stands at 3, so the page has to move the mono list from item 0 to item 2.
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 2);
  EXPECT_TRUE(f.LeadFont.hasBitmap());
}

}  // namespace
}  // namespace pv::test
