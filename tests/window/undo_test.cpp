// The UNDO command on a real window, after effects and text stamps.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <vector>

#include "support/document_access.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "window_fixture.h"

namespace pv::test {

// From effects_test.cpp.
std::vector<QImage> Frames(const TLEAD& list);

namespace {

using namespace Qt::Literals::StringLiterals;

// The tests reach into the document through Frames(), which yields a list's images to compare
// against later states.
class UndoCommand : public WindowTest {
 protected:
  static void ExpectFrames(const TLEAD& list, const std::vector<QImage>& frames) {
    // A failed count ends only this helper, not the calling test, and keeps the loop from asking
    // the list for frames it lacks.
    ASSERT_EQ(list.bitmapListCount(), static_cast<int>(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_IMAGES_EQ(list.bitmapListItem(static_cast<int>(i)), frames[i]) << i;
  }
};

TEST_F(UndoCommand, WithAnEmptyHistoryTheButtonsAreDisabledAndUndoChangesNothing) {
  TForm1& f = OpenWithOutputFrames(3);
  EXPECT_FALSE(f.abbUndo->isEnabled());
  EXPECT_FALSE(f.abbUndo2->isEnabled());
  const std::vector<QImage> colours = Frames(f.Doc().Colour());
  const std::vector<QImage> monos = Frames(f.Doc().Mono());
  // click() does nothing on a disabled button, so the command itself is called to reach the empty
  // history.
  f.ExeUndo();
  ExpectFrames(f.Doc().Colour(), colours);
  ExpectFrames(f.Doc().Mono(), monos);
  EXPECT_FALSE(f.abbUndo->isEnabled());
}

TEST_F(UndoCommand, CommandsRunWithoutFramesRecordNothing) {
  TForm1& f = OpenWithOutputFrames(0);
  // Calling the handlers directly runs them whatever state their buttons are in.
  f.abbDesideEfAClick();
  WaitForWork(f);
  f.abbInsFClick();
  f.InsertTextRange(1, 1);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);
  EXPECT_FALSE(f.abbUndo->isEnabled());
  EXPECT_FALSE(f.Doc().Colour().hasBitmapList());
  EXPECT_FALSE(f.Doc().Mono().hasBitmapList());
}

TEST_F(UndoCommand, OneUndoAfterAnEffectRestoresColourAndMonoFrames) {
  TForm1& f = OpenWithOutputFrames(4);
  f.PageControl1->setCurrentWidget(f.TabSheet2);
  f.tbOutPre->setValue(2);
  const std::vector<QImage> colours = Frames(f.Doc().Colour());
  const std::vector<QImage> monos = Frames(f.Doc().Mono());
  f.cbEffect->setCurrentIndex(4);
  // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test emits
  // it.
  emit f.cbEffect->activated(4);
  f.abbDesideEfA->click();
  WaitForWork(f);
  // An effect that left the frames alone would let the comparison after the undo pass for nothing.
  ASSERT_FALSE(ImagesMatch(f.Doc().Colour().bitmapListItem(0), colours[0]));
  ASSERT_TRUE(f.abbUndo->isEnabled());

  f.abbUndo->click();
  ExpectFrames(f.Doc().Colour(), colours);
  ExpectFrames(f.Doc().Mono(), monos);
  EXPECT_FALSE(f.abbUndo->isEnabled());
  EXPECT_FALSE(f.abbUndo2->isEnabled());
  // The current frame is selected and shown again.
  EXPECT_EQ(f.Doc().Colour().bitmapListIndex(), 1);
  // Value 2 on the track bar, which counts from 1, is index 1 in the list.
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 1);
}

TEST_F(UndoCommand, ElevenEditsLeaveTenToUndo) {
  TForm1& f = OpenWithOutputFrames(2);
  f.PageControl1->setCurrentWidget(f.TabSheet3);
  f.cbFColor->setCurrentIndex(3);
  f.Memo1->setPlainText(u"I"_s);
  // states[k] holds the mono frames after k edits; states[0] is the unstamped start.
  std::vector<std::vector<QImage>> states{Frames(f.Doc().Mono())};
  for (int edit = 0; edit < 11; ++edit) {
    // Left runs 10, 40, up to 310. Stamps on one spot could leave equal states, and an undo to the
    // wrong one would pass.
    test::SetCutField(f.Doc(), kTextFrame, &FrameRect::Left, 10 + 30 * edit);  // every stamp somewhere else
    f.abbInsFont->click();
    states.push_back(Frames(f.Doc().Mono()));
  }
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 10);
  for (int undo = 1; undo <= 10; ++undo) {
    f.abbUndo2->click();
    // The first undo must give states[10], the tenth states[1].
    ExpectFrames(f.Doc().Mono(), states[static_cast<size_t>(11 - undo)]);
  }
  // The first stamp stays.
  EXPECT_FALSE(f.abbUndo2->isEnabled());
  // An eleventh undo, past the disabled button, must change nothing.
  f.ExeUndo();
  ExpectFrames(f.Doc().Mono(), states[1]);
  // Shows that states[1] really carries a stamp, so the history ended one edit short of the start.
  EXPECT_FALSE(ImagesMatch(states[1][0], states[0][0]));
}

}  // namespace
}  // namespace pv::test
