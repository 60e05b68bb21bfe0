// Long work on a real window: a creation reads its frames on a worker thread with the same result
// as reading them through the store, a cancel of a creation or an import changes nothing, and a
// close during long work waits for the work's end (cancelled where it can be) and then asks.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "form/form_work.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The tests compare whole frame lists before and after an action, so Frames takes a copy of a list
// that outlives both a change to the list and the window itself. PressEscape stands for the user's
// key.
class WorkTest : public WindowTest {
 protected:
  // Frames come out in list order, so index i of two results can be compared directly. An empty
  // list gives an empty vector.
  static std::vector<QImage> Frames(const TLEAD& list) {
    std::vector<QImage> frames;
    for (int i = 0; i < list.bitmapListCount(); ++i) frames.push_back(list.bitmapListItem(i));
    return frames;
  }
  // sendEvent delivers the key to the form directly and returns once it has been handled, so a
  // caller can check the state on its next line. It needs neither keyboard focus nor a turn of the
  // event loop.
  static void PressEscape(TForm1& f) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &press);
  }
};

// Each case runs twice on the same movie, each time in a new window: first through the store, then
// through the worker. The pictures of both runs are kept and compared frame by frame at the end of
// the case.
TEST_F(WorkTest, TheWorkerReadsTheSameFramesAsTheStore) {
  // An inter-coded movie with key frames every 7 frames, so that the cut frames lie inside groups.
  UseShippedCatalogue();  // the method list
  const QString movie = Path(u"gop.mp4"_s);
  ASSERT_TRUE(MakeFfmpegMovie(movie, 40, {u"-c:v"_s, u"libx264"_s, u"-g"_s, u"7"_s, u"-bf"_s, u"2"_s}));
  struct Case {
    int method, frames, start, end;
  };
  // The fields are method, frames to make, start frame and end frame. The second case runs
  // backwards, from input frame 40 to 2, and the last spans the whole movie, so reading is tried
  // in both directions and at both ends.
  for (const Case& c : {Case{0, 12, 3, 38}, Case{1, 9, 40, 2}, Case{2, 5, 9, 23}, Case{6, 4, 1, 40}}) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << ", frames " << c.start << " to " << c.end);
    std::vector<QImage> colour[2], mono[2];
    for (const bool worker : {false, true}) {
      // The old window must go before Open makes the next one, so no cuts or frames carry over
      // between the two runs. The collected images live outside this loop and survive it.
      form.reset();
      TForm1& f = Open();
      prompts.queueOpenFiles({movie});
      f.abbIPClick();
      WaitForWork(f);
      ASSERT_EQ(f.Doc().Inputs().TotalFrames(), 40);
      if (worker) {
        Create(f, c.method, c.frames, c.start, c.end);
      } else {
        // This path sets the same cut frames and passes the same frame count, method and dithering
        // as the worker path, so that a difference in the result can come only from how the frames
        // were read.
        test::SetCutField(f.Doc(), kStartCut, &FrameRect::FrameNo, c.start);
        test::SetCutField(f.Doc(), kEndCut, &FrameRect::FrameNo, c.end);
        test::CreateFromStore(
            f.Doc(), {f.Doc().StartCut(), f.Doc().EndCut(), c.frames, c.method, 0, f.CurrentDither()});
      }
      // The bool serves as the index: 0 holds the store's frames, 1 the worker's.
      colour[worker] = Frames(f.Doc().Colour());
      mono[worker] = Frames(f.Doc().Mono());
    }
    // The sizes are asserted, not just expected, because the loop below indexes the worker's
    // colour frames by the store's count.
    ASSERT_EQ(colour[0].size(), static_cast<std::size_t>(c.frames));
    ASSERT_EQ(colour[1].size(), colour[0].size());
    for (std::size_t i = 0; i < colour[0].size(); ++i) {
      EXPECT_TRUE(ImagesMatch(colour[1][i], colour[0][i])) << "colour frame " << i;
      EXPECT_TRUE(ImagesMatch(mono[1][i], mono[0][i])) << "mono frame " << i;
    }
  }
}

// Three frames, one undo snapshot and the preview position form the reference state. Both
// cancelled rounds are checked against that same state, so a change left by the first would also
// show in the second.
TEST_F(WorkTest, ACancelledCreationLeavesTheListsAndTheUndoHistory) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 0, 3, 1, 10);
  f.abbDesideEfAClick();  // an undo snapshot
  WaitForWork(f);
  ASSERT_EQ(f.Doc().Undo().SnapshotCount(), 1);
  const std::vector<QImage> colour = Frames(f.Doc().Colour()), mono = Frames(f.Doc().Mono());
  const int shown = f.tbOutPre->value();

  // Cancelled with Esc, and with the Cancel button.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel button");
    // The lists already hold frames, so a creation here needs an answer to where the new ones go.
    prompts.queueInsertPosition(2);
    prompts.clearCalls();
    // Unlike Create, this returns while the work is still going, as the next line asserts. Asking
    // for 30 frames gives the cancel something to interrupt.
    StartCreation(f, 2, 30, 2, 9);
    ASSERT_TRUE(f.Work->Running());
    if (escape)
      PressEscape(f);
    else
      f.btnCancelWork->click();
    // Running is already false when the key or click returns, without a turn of the event loop.
    // Busy is checked only after WaitForWork has let the rest wind up.
    EXPECT_FALSE(f.Work->Running());
    WaitForWork(f);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 1);
    ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 3);
    ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(ImagesMatch(f.Doc().Colour().bitmapListItem(i), colour[static_cast<std::size_t>(i)]));
      EXPECT_TRUE(ImagesMatch(f.Doc().Mono().bitmapListItem(i), mono[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(f.tbOutPre->value(), shown);
    EXPECT_FALSE(f.Work->Busy());
    // isVisibleTo tells whether the button would show if the form did, so the check also holds for
    // a form that is not on screen.
    EXPECT_FALSE(f.btnCancelWork->isVisibleTo(&f));
    EXPECT_TRUE(f.abbExecute->isEnabled());
  }

  // The next creation runs as usual and clears the history.
  prompts.queueInsertPosition(2);
  Create(f, 0, 2, 1, 10);
  // The 2 new frames join the 3 kept through both cancels: 3 + 2 = 5.
  EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 5);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);
}

// An import is two long works with the insert question between them. The first round cancels the
// counting, the second the loading, and a last import without a cancel shows that the window still
// works.
TEST_F(WorkTest, ACancelledImportInsertsNothing) {
  TForm1& f = OpenWithMovie(10);
  const QString still = Path(u"still.png"_s);
  ASSERT_TRUE(WritePng(still, NumberedFrame(3, 40, 30), false));
  Create(f, 0, 2, 1, 10);
  f.abbDesideEfAClick();
  WaitForWork(f);
  ASSERT_EQ(f.Doc().Undo().SnapshotCount(), 1);
  // The count of the files (before the question) and their loading (after it) are each cancelled.
  for (const int cancelAt : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "cancelled in long work " << cancelAt);
    // Esc goes in as the first work runs, or as the second starts: queued at the question, before
    // the second work's end can be.
    if (cancelAt == 2) {
      prompts.afterInsertPosition = [&f] {
        // A queued call runs from the event loop and not inside the question, where the second
        // work would not have started yet.
        QMetaObject::invokeMethod(
            &f, [&f] { PressEscape(f); }, Qt::QueuedConnection);
      };
    }
    prompts.queueOpenFiles({still});
    prompts.queueInsertPosition(2);
    prompts.clearCalls();
    f.abbIPClick();
    ASSERT_TRUE(f.Work->Running());
    if (cancelAt == 1) PressEscape(f);
    WaitForWork(f);
    // The hook would otherwise fire again in the import after the loop and cancel that one too.
    prompts.afterInsertPosition = nullptr;
    // A cancel during the count ends the import before the question is asked; a cancel during
    // loading comes after it was asked once.
    EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), cancelAt == 2 ? 1 : 0);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 10);
    EXPECT_EQ(f.tbInFrame->maximum(), 10);
    EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 2);
    EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 1);
  }
  prompts.queueOpenFiles({still});
  prompts.queueInsertPosition(2);
  f.abbIPClick();
  WaitForWork(f);
  // The 10 movie frames and the one still make 11, the total that the cancelled rounds left at 10.
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 11);
}

// A hand-made job takes the place of real work: it reports 3 of 10 and then waits until the test
// releases it or it is cancelled. That keeps the timing in the test's hands and not in the speed
// of decoding.
TEST_F(WorkTest, ProgressIsShownOnceTheWorkTakesLongerThanAMoment) {
  UseShippedCatalogue();
  TForm1& f = Open();
  // Work that cannot be cancelled (a file being written) shows no Cancel button and goes on past Esc.
  for (const bool cancellable : {true, false}) {
    SCOPED_TRACE(cancellable ? "cancellable" : "not cancellable");
    // The worker's lambda holds its own share of the flag, so the flag stays alive for the worker
    // even if a failed assertion leaves this scope early.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Empty until the done callback runs, then true for finished or false for cancelled. This
    // tells a callback that never came apart from a cancelled one.
    std::optional<bool> ended;
    LongWork::Job job;
    job.statusText = f.WorkingText;
    job.cancelling = cancellable ? LongWork::kCancellable : LongWork::kNotCancellable;
    job.work = [release](const WorkProgress& progress) {
      progress.Report(3, 10);
      while (!*release && !progress.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    job.done = [&ended](bool finished) { ended = finished; };
    f.Work->Start(std::move(job));
    EXPECT_FALSE(f.WorkProgressBar->isVisibleTo(&f)) << "not at once";

    QElapsedTimer clock;
    clock.start();
    // Events must be processed here for the delayed display to appear. The wait runs 200 ms past
    // the threshold to leave a margin.
    while (clock.elapsed() < LongWork::kShowAfterMs + 200)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(f.StatusBar1->currentMessage(), u"処理中 3 / 10"_s);
    EXPECT_TRUE(f.WorkProgressBar->isVisibleTo(&f));
    EXPECT_EQ(f.WorkProgressBar->value(), 3);
    EXPECT_EQ(f.WorkProgressBar->maximum(), 10);
    EXPECT_EQ(f.btnCancelWork->isVisibleTo(&f), cancellable);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    PressEscape(f);
    // Cancellable work stops running as soon as Esc is handled. The other kind is still waiting
    // for the release set on the next line, so WaitForWork would not come back without it.
    EXPECT_EQ(f.Work->Running(), !cancellable);
    *release = true;
    WaitForWork(f);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, !cancellable);
    EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty());
    EXPECT_FALSE(f.WorkProgressBar->isVisibleTo(&f));
    EXPECT_FALSE(f.btnCancelWork->isVisibleTo(&f));
    // No override cursor means that the wait cursor was taken off again, so the second round
    // starts without one.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// Both commands are cancelled with Esc and compared with the same reference frames. Only the undo
// history may differ, and by a fixed amount for each command.
TEST_F(WorkTest, ACancelledEffectOrLoadChangesNothing) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 0, 3, 1, 10);
  // The file receives the three frames just created, which the uncancelled load at the end relies
  // on: 3 + 3 = 6.
  const QString panelFile = Path(u"two.qla"_s);
  prompts.queueSaveFile(panelFile);
  f.abbFSaveClick();
  WaitForWork(f);
  f.cbEffect->setCurrentIndex(3);
  f.abbDesideEfAClick();  // an undo snapshot
  WaitForWork(f);
  ASSERT_EQ(f.Doc().Undo().SnapshotCount(), 1);
  const std::vector<QImage> colour = Frames(f.Doc().Colour()), mono = Frames(f.Doc().Mono());
  const uint8_t code = f.Doc().MonoColorCode();

  struct Case {
    const char* name;
    std::function<void()> command;
    int snapshotsAfter;  // a load clears the history before it reads, answered or not
  };
  // The order matters: the effect expects the one snapshot taken above to be still there, while
  // the load leaves none. Swapped, the effect's check would find 0.
  const Case cases[] = {
      {"effect", [&f] { f.abbDesideEfAClick(); }, 1},
      {"load",
       [&] {
         prompts.queueOpenFile(panelFile);
         prompts.queueInsertPosition(2);
         f.abbFLoadClick();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts.clearCalls();
    c.command();
    ASSERT_TRUE(f.Work->Running());
    PressEscape(f);
    WaitForWork(f);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(f.Doc().Undo().SnapshotCount(), c.snapshotsAfter);
    EXPECT_EQ(f.Doc().MonoColorCode(), code);
    ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 3);
    ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(ImagesMatch(f.Doc().Colour().bitmapListItem(i), colour[static_cast<std::size_t>(i)])) << i;
      EXPECT_TRUE(ImagesMatch(f.Doc().Mono().bitmapListItem(i), mono[static_cast<std::size_t>(i)])) << i;
    }
    EXPECT_EQ(f.tbOutPre->maximum(), 3);
  }

  // Not cancelled, the same load inserts the file's frames.
  prompts.queueOpenFile(panelFile);
  prompts.queueInsertPosition(2);
  f.abbFLoadClick();
  WaitForWork(f);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 6);
}

// Each command writes one file undisturbed and a second one with Esc pressed during the work.
// Equal bytes show that the key neither stopped nor altered the writing.
TEST_F(WorkTest, EscDoesNotStopASaveOrAnExport) {
  TForm1& f = OpenWithOutputFrames(3);
  struct Case {
    const char* name;
    const char16_t* extension;
    std::function<void(const QString&)> command;
  };
  const Case cases[] = {
      {"save", u".qla",
       [&](const QString& path) {
         prompts.queueSaveFile(path);
         f.abbFSaveClick();
       }},
      {"export", u".gif",
       [&](const QString& path) {
         prompts.queueSaveFile(path);
         prompts.queueExportOptions({true, 4, true});
         f.abbExportClick();
       }},
  };
  // A file that cannot be opened reads as empty. The reference is therefore asserted to be
  // non-empty, or two missing files would compare as equal.
  const auto bytes = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two runs write under different names, for example save-free.qla and save-held.qla, so
    // that neither overwrites the other.
    const QString reference = Path(QString::fromLatin1(c.name) + u"-free"_s + QString::fromUtf16(c.extension));
    const QString held = Path(QString::fromLatin1(c.name) + u"-held"_s + QString::fromUtf16(c.extension));
    c.command(reference);
    WaitForWork(f);
    ASSERT_FALSE(bytes(reference).isEmpty());

    // Esc leaves the work running to its end.
    prompts.clearCalls();
    c.command(held);
    ASSERT_TRUE(f.Work->Running());
    PressEscape(f);
    EXPECT_TRUE(f.Work->Running());
    WaitForWork(f);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(bytes(held), bytes(reference));
    EXPECT_FALSE(f.WorkProgressBar->isVisibleTo(&f));
  }
}

// A close arriving during work is refused at first, kept, and answered when the work has ended.
// Creations and the import are expected to leave the document as it was; the save and the export
// must have written their complete file.
TEST_F(WorkTest, AClosingDuringLongWorkWaitsForItsEndThenAsks) {
  const QString still = Path(u"still.png"_s);
  ASSERT_TRUE(WritePng(still, NumberedFrame(3, 40, 30), false));
  const auto bytes = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  struct Case {
    const char* name;
    std::function<void(TForm1&, const QString&)> start;
    const char16_t* target;  // the file the work writes, or none
    int answer;              // to the close question
  };
  const Case cases[] = {
      {"creation",
       [&](TForm1& f, const QString&) {
         prompts.queueInsertPosition(2);
         StartCreation(f, 2, 30, 2, 9);
       },
       nullptr, kResultOk},
      {"creation, the close refused",
       [&](TForm1& f, const QString&) {
         prompts.queueInsertPosition(2);
         StartCreation(f, 2, 30, 2, 9);
       },
       nullptr, kResultCancel},
      {"import",
       [&](TForm1& f, const QString&) {
         prompts.queueOpenFiles({still});
         prompts.queueInsertPosition(2);
         f.abbIPClick();
       },
       nullptr, kResultOk},
      {"save",
       [&](TForm1& f, const QString& path) {
         prompts.queueSaveFile(path);
         f.abbFSaveClick();
       },
       u"out.qla", kResultOk},
      {"export",
       [&](TForm1& f, const QString& path) {
         prompts.queueSaveFile(path);
         prompts.queueExportOptions({true, 4, true});
         f.abbExportClick();
       },
       u"out.gif", kResultOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.reset();
    TForm1& f = OpenWithMovie(10);
    Create(f, 0, 3, 1, 10);
    // The window has to be really on screen, because the check after the close uses isVisible to
    // tell whether it went away.
    f.show();
    const QString target = c.target != nullptr ? Path(QString::fromUtf16(c.target)) : QString();
    QByteArray complete;
    if (!target.isEmpty()) {
      // What the work writes when it runs undisturbed; the run under the close replaces an old file.
      c.start(f, target);
      WaitForWork(f);
      complete = bytes(target);
      ASSERT_FALSE(complete.isEmpty());
      // With the old content put back, a later match with the complete bytes can only come from
      // the second run, not from a leftover of the first.
      WriteFile(QString::fromUtf16(c.target), "old");
    }

    prompts.clearCalls();
    c.start(f, target);
    ASSERT_TRUE(f.Work->Running());
    prompts.queueMessageBox(c.answer);
    // close returns false because the window did not accept the close. The question follows later,
    // while WaitForWork processes events.
    EXPECT_FALSE(f.close()) << "the window waits for its work";
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0) << "no question while the work runs";
    WaitForWork(f);

    ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1) << "the close is not thrown away";
    EXPECT_EQ(prompts.calls().back().text, f.EndConfirmText);
    // OK lets the window go, and Cancel leaves it on screen.
    EXPECT_EQ(f.isVisible(), c.answer != kResultOk);
    EXPECT_FALSE(f.Work->Running());
    if (!target.isEmpty()) {
      EXPECT_EQ(bytes(target), complete) << "finished, not cancelled";
    }
    // The cancellable work changed nothing.
    EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 10);
    EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 3);
    // The window goes, with any worker of the cancelled work (the import's reads its store).
    form.reset();
  }
}

// No WaitForWork follows the end here: the call itself has to return with the work over, a save
// completed or a creation cancelled.
TEST_F(WorkTest, AnEndWithoutQuestionsStopsTheWorkAndWritesTheSettings) {
  const auto bytes = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  struct Case {
    const char* name;
    bool save;  // else a creation
  };
  for (const Case& c : {Case{"save", true}, Case{"creation", false}}) {
    SCOPED_TRACE(c.name);
    form.reset();
    TForm1& f = OpenWithMovie(10);
    Create(f, 0, 3, 1, 10);
    const QString name = QString::fromLatin1(c.name) + u".qla"_s;
    const QString target = Path(name);
    QByteArray complete;
    if (c.save) {
      prompts.queueSaveFile(target);
      f.abbFSaveClick();
      WaitForWork(f);
      complete = bytes(target);
      WriteFile(name, "old");
    }
    const QString settings = f.CompanionPath(u".INI"_s);
    // With the settings file removed first, its existence afterwards proves that the end wrote it.
    QFile::remove(settings);

    prompts.clearCalls();
    if (c.save) {
      prompts.queueSaveFile(target);
      f.abbFSaveClick();
    } else {
      prompts.queueInsertPosition(2);
      StartCreation(f, 2, 30, 2, 9);
    }
    ASSERT_TRUE(f.Work->Running());
    f.EndWithoutQuestions();
    EXPECT_FALSE(f.Work->Busy());
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0) << "no question, no box";
    EXPECT_TRUE(QFile::exists(settings));
    if (c.save) {
      EXPECT_EQ(bytes(target), complete) << "the save ran to its end";
    } else {
      EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 3) << "the creation was cancelled";
    }
    // The filter matches names that contain the target's name, hidden files included, so a
    // temporary file named after the target would raise the count. A save leaves only the target,
    // 1; a creation writes nothing, 0.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(name).size(), c.save ? 1 : 0)
        << "no temporary file beside the target";
    form.reset();
  }
}

}  // namespace
}  // namespace pv::test
