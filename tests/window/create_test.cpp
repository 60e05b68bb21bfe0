// The creation command on a real window: the runs of each method from input movies whose frames have
// recognisable colours, the frame limit, the insert position and the number box of frames to make.
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>

#include <vector>

#include "dialogs/errors.h"
#include "form/form_work.h"
#include "imaging/picture_memory.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class CreateTest : public WindowTest {
 protected:
  // The input frame (1-based) whose colour a picture shows at (x, y).
  static int InputFrameAt(const QImage& picture, int x, int y) {
    return FrameIndexOfColour(picture.pixel(x, y), 2);
  }
  static std::vector<int> Run(const TForm1& f) {
    std::vector<int> frames;
    for (int i = 0; i < f.Doc().Colour().bitmapListCount(); ++i)
      frames.push_back(InputFrameAt(f.Doc().Colour().bitmapListItem(i), 80, 27));
    return frames;
  }

};

TEST_F(CreateTest, StillPictureIntoEmptyListsGivesOneFrame) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 0, 1, 4, 10);
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);
  EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 1);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 1);
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 0);
  EXPECT_EQ(f.Doc().Mono().bitmapBits(), 2);
  EXPECT_EQ(f.tbOutPre->minimum(), 1);
  EXPECT_EQ(f.tbOutPre->maximum(), 1);
  EXPECT_EQ(f.tbOutPre->value(), 1);
  EXPECT_EQ(Run(f), std::vector<int>({4}));
  EXPECT_EQ(InputFrameAt(f.LeadColor.bitmap(), 10, 10), 4);
  EXPECT_TRUE(f.abbOutPreDel->isEnabled());
  EXPECT_TRUE(f.abbFSave->isEnabled());
  EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty());
  EXPECT_FALSE(f.Work->Busy());
}

TEST_F(CreateTest, ZoomPanRuns) {
  struct Case {
    int method;
    int frames;
    std::vector<int> run;
  };
  // One way, N = 5: df = 2.25, middle frames from input frames 3, 6 and 8. There and back, N = 6:
  // one middle frame (from frame 6), the end twice, then the way back as copies.
  for (const Case& c : {Case{0, 5, {1, 3, 6, 8, 10}}, Case{1, 6, {1, 6, 10, 10, 6, 1}}, Case{0, 2, {1, 10}},
                        Case{1, 3, {1, 10, 1}}, Case{1, 4, {1, 10, 10, 1}}}) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << ", N " << c.frames);
    TForm1& f = OpenWithMovie(10);
    Create(f, c.method, c.frames, 1, 10);
    EXPECT_EQ(Run(f), c.run);
    EXPECT_EQ(f.Doc().Mono().bitmapListCount(), c.frames);
    // The last frame stored is the current one and is shown.
    EXPECT_EQ(f.tbOutPre->maximum(), c.frames);
    EXPECT_EQ(f.tbOutPre->value(), c.frames);
    EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), c.frames - 1);
    EXPECT_EQ(InputFrameAt(f.LeadColor.bitmap(), 10, 10), c.run.back());
    form.reset();
  }
}

TEST_F(CreateTest, WipeDownReplacesBandsFromTheTop) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 4, 4, 2, 9);
  ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 4);
  // step 54 / 3 = 18: frame 2 shows the end picture in rows 0..17, frame 3 in rows 0..35.
  for (int frame : {1, 2}) {
    const QImage picture = f.Doc().Colour().bitmapListItem(frame);
    const int lastEndRow = 18 * frame - 1;
    for (int y = 0; y < 54; ++y) {
      const int expected = y <= lastEndRow ? 9 : 2;
      EXPECT_EQ(InputFrameAt(picture, 0, y), expected) << "frame " << frame << " row " << y;
      EXPECT_EQ(InputFrameAt(picture, 159, y), expected) << "frame " << frame << " row " << y;
    }
  }
}

TEST_F(CreateTest, DissolveChangesHalfTheDotsInTheMiddleFrame) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 2, 3, 2, 9);
  ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 3);
  const QImage middle = f.Doc().Colour().bitmapListItem(1);
  int end = 0;
  int start = 0;
  for (int y = 0; y < 54; ++y) {
    for (int x = 0; x < 160; ++x) {
      const int k = InputFrameAt(middle, x, y);
      end += k == 9;
      start += k == 2;
    }
  }
  EXPECT_EQ(end, 4320);  // (1 + 8640) div 2
  EXPECT_EQ(start, 8640 - 4320);
}

TEST_F(CreateTest, APictureThatCannotBeMadeShowsItsSizeAndInsertsNothing) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 0, 2, 1, 10);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 2);
  prompts.clearCalls();
  {
    // Every picture of the panel's size or more.
    const PictureAllocationFault fault(160 * 54);
    Create(f, 0, 5, 1, 10);
  }
  ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1);
  const PromptCall box = prompts.callsOf(PromptCall::kMessageBox).front();
  // The box names the picture that failed: one of the panel's size or more.
  ASSERT_FALSE(f.ErrorText.noMemory.isEmpty());
  QString pattern = QRegularExpression::escape(f.ErrorText.noMemory);
  pattern.replace(QRegularExpression::escape(u"%1"_s), u"(\\d+)"_s)
      .replace(QRegularExpression::escape(u"%2"_s), u"(\\d+)"_s);
  const QRegularExpressionMatch match = QRegularExpression(u"^"_s + pattern + u"$"_s).match(box.text);
  ASSERT_TRUE(match.hasMatch()) << box.text.toStdString();
  EXPECT_GE(match.captured(1).toLongLong() * match.captured(2).toLongLong(), 160 * 54);
  EXPECT_EQ(box.caption, u"Error"_s);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 2);
  EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 2);
}

TEST_F(CreateTest, TooManyFramesShowsError9AndChangesNothing) {
  TForm1& f = OpenWithMovie(85);
  Create(f, 0, 85, 1, 85);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 85);
  DocumentTestAccess::Snapshot(f.Doc(), 0, 1);
  f.UpdateCommandState(evOutputFrames);
  ASSERT_TRUE(f.abbUndo->isEnabled());
  const std::vector<int> before = Run(f);
  prompts.clearCalls();

  Create(f, 0, 6, 1, 85);
  ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1);
  const PromptCall box = prompts.callsOf(PromptCall::kMessageBox).front();
  EXPECT_EQ(box.text, f.ErrorText.text[9]);
  EXPECT_FALSE(box.text.isEmpty());
  EXPECT_EQ(box.caption, u"Error"_s);
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 85);
  EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 85);
  EXPECT_EQ(Run(f), before);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);
  EXPECT_FALSE(f.abbUndo->isEnabled());

  // 85 + 5 fits.
  Create(f, 0, 5, 1, 85);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 90);
  EXPECT_FALSE(f.abbFLoad->isEnabled());
}

TEST_F(CreateTest, InsertPositionAroundTheCurrentFrame) {
  struct Case {
    int answer;
    std::vector<int> run;
    int current;  // position of the last frame stored
  };
  // Output frames 1, 2, 3 (from input frames 1..3), the position on 2; a run S = 5, E = 6.
  // "Before" (1) puts the run at the current frame's index, which moves behind it; "after" (2)
  // behind it; a dialog closed without an answer (0) makes nothing.
  for (const Case& c :
       {Case{1, {1, 5, 6, 2, 3}, 3}, Case{2, {1, 2, 5, 6, 3}, 4}, Case{0, {1, 2, 3}, 2}}) {
    SCOPED_TRACE(c.answer);
    TForm1& f = OpenWithMovie(6);
    Create(f, 0, 3, 1, 3);
    ASSERT_EQ(Run(f), std::vector<int>({1, 2, 3}));
    f.tbOutPre->setValue(2);
    prompts.clearCalls();
    prompts.queueInsertPosition(c.answer);
    Create(f, 0, 2, 5, 6);
    ASSERT_EQ(prompts.count(PromptCall::kInsertPosition), 1);
    EXPECT_EQ(prompts.callsOf(PromptCall::kInsertPosition).front().frameCount, 2);
    EXPECT_EQ(Run(f), c.run);
    EXPECT_EQ(f.tbOutPre->value(), c.current);
    EXPECT_EQ(f.tbOutPre->maximum(), static_cast<int>(c.run.size()));
    EXPECT_EQ(InputFrameAt(f.LeadColor.bitmap(), 10, 10), c.answer == 0 ? 2 : 6);
    EXPECT_EQ(f.Doc().Mono().bitmapListCount(), f.Doc().Colour().bitmapListCount());
    EXPECT_FALSE(f.abbUndo->isEnabled());  // the history was cleared before the question
    form.reset();
  }
}

TEST_F(CreateTest, AnInputFrameThatDoesNotDecodeShowsError7NamingTheFileAndChangesNothing) {
  // A movie of 10 frames whose frame 6 does not decode.
  UseShippedCatalogue();
  TForm1& f = Open();
  const QString path = Path(u"short.avi"_s);
  ASSERT_TRUE(WriteAviWithBrokenFrame(path, 10, 6, 203, 55));
  prompts.queueOpenFiles({path});
  f.abbIPClick();
  WaitForWork(f);
  ASSERT_EQ(f.Doc().Inputs().TotalFrames(), 10);
  Create(f, 0, 3, 1, 3);
  ASSERT_EQ(Run(f), std::vector<int>({1, 2, 3}));
  f.tbOutPre->setValue(2);

  struct Case {
    int method, frames, startFrame, endFrame;
  };
  // The end cut on the broken frame (zoom-pan, wipe down), the start cut on it.
  for (const Case& c : {Case{0, 5, 1, 6}, Case{4, 3, 2, 6}, Case{0, 9, 6, 1}}) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << ", " << c.startFrame << " to " << c.endFrame);
    prompts.clearCalls();
    prompts.queueInsertPosition(2);
    Create(f, c.method, c.frames, c.startFrame, c.endFrame);
    ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1);
    const QString shown = prompts.callsOf(PromptCall::kMessageBox).front().text;
    EXPECT_EQ(shown, FileErrorText(7, f.ErrorText, path, f.LoadFailureReason(LoadFailure::kFrameNotDecoded)));
    EXPECT_TRUE(shown.startsWith(f.ErrorText.text[7])) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"short.avi"_s)) << shown.toStdString();
    EXPECT_EQ(Run(f), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 3);
    EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 1);
    EXPECT_EQ(f.tbOutPre->value(), 2);
    EXPECT_EQ(f.tbOutPre->maximum(), 3);
    EXPECT_EQ(InputFrameAt(f.LeadColor.bitmap(), 10, 10), 2);
    EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty());
    EXPECT_FALSE(f.Work->Busy());
  }
}

TEST_F(CreateTest, CreationEndsACutEditingFirst) {
  TForm1& f = OpenWithMovie(3);
  f.abbCutS->click();
  ASSERT_TRUE(f.Doc().StartCut().Editing);
  Create(f, 0, 1, 1, 3);
  EXPECT_FALSE(f.abbCutS->Down());
  EXPECT_FALSE(f.Doc().StartCut().Editing);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 1);
}

TEST_F(CreateTest, FramesToMakeBox) {
  TForm1& f = OpenWithMovie(3);
  ASSERT_EQ(f.udGetFrm->Position(), 30);

  f.MkFrm->clear();
  Type(f.MkFrm, u"95"_s);  // "9" is taken; "95" is capped at the key release
  EXPECT_EQ(f.MkFrm->text(), u"90"_s);
  EXPECT_EQ(f.udGetFrm->Position(), 90);

  f.MkFrm->clear();
  Type(f.MkFrm, u"0"_s);
  EXPECT_EQ(f.MkFrm->text(), u"1"_s);
  EXPECT_EQ(f.udGetFrm->Position(), 1);
  EXPECT_FALSE(f.abbCutE->isEnabled());  // a still picture needs no end cut

  f.MkFrm->clear();
  Type(f.MkFrm, u"12"_s);
  EXPECT_EQ(f.udGetFrm->Position(), 12);
  EXPECT_TRUE(f.abbCutE->isEnabled());

  // Leaving the box empty restores the number.
  f.MkFrm->clear();
  f.MkFrmExit();
  EXPECT_EQ(f.MkFrm->text(), u"12"_s);

  EXPECT_TRUE(TForm1::IsAllDigits(u""_s));
  EXPECT_TRUE(TForm1::IsAllDigits(u"0123456789"_s));
  EXPECT_FALSE(TForm1::IsAllDigits(u"1a"_s));
  EXPECT_FALSE(TForm1::IsAllDigits(u"-1"_s));
  EXPECT_FALSE(TForm1::IsAllDigits(u"１"_s));  // a full-width digit is no digit here
}

}  // namespace
}  // namespace pv::test
