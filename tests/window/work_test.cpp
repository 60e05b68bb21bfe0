// Long work on a real window: a creation reads its frames on a worker thread with the same result
// as reading them through the store, and a cancel of a creation or an import changes nothing.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <QFile>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "form/form_work.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class WorkTest : public WindowTest {
 protected:
  // Collects the pictures in list order, so that they can be compared after the list has changed
  // or its window is gone.
  static std::vector<QImage> Frames(const TLEAD& list) {
    std::vector<QImage> frames;
    for (int i = 0; i < list.bitmapListCount(); ++i) frames.push_back(list.bitmapListItem(i));
    return frames;
  }
  // sendEvent delivers the key before it returns, so the cancel has been asked for by the time the
  // caller goes on.
  static void PressEscape(TForm1& f) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &press);
  }
  // Holds each long work on its worker until `act` has run on this thread (once the work holds off
  // the input), or until the work is cancelled.
  static void HoldEachWork(TForm1& f, std::function<void()> act) {
    // Both hooks stay with the window after this function has returned, so they share ownership of
    // the flag. It is atomic because the worker polls it while this thread sets it.
    auto released = std::make_shared<std::atomic<bool>>(false);
    f.beforeLongWork = [released](const WorkProgress& progress) {
      while (!*released && !progress.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The flag turns true after `act` has returned, so the work cannot finish while `act` is still
    // looking at the window.
    f.onLongWorkStarted = [released, act = std::move(act)] {
      *released = false;
      act();
      *released = true;
    };
  }
};

TEST_F(WorkTest, TheWorkerReadsTheSameFramesAsTheStore) {
  // An inter-coded movie with key frames every 7 frames, so that the cut frames lie inside groups.
  UseShippedCatalogue();  // the method list
  const QString movie = Path(u"gop.mp4"_s);
  // B frames are stored in another order than they are shown, so a reader that took frames as they
  // come from the file would give the wrong ones.
  ASSERT_TRUE(MakeFfmpegMovie(movie, 40, {u"-c:v"_s, u"libx264"_s, u"-g"_s, u"7"_s, u"-bf"_s, u"2"_s}));
  struct Case {
    int method, frames, start, end;
  };
  // Key frames fall on 1, 8, 15, 22, 29 and 36, so a cut at 3 or 38 needs decoding from an earlier
  // frame. The second case runs backwards, from 40 to 2.
  for (const Case& c : {Case{0, 12, 3, 38}, Case{1, 9, 40, 2}, Case{2, 5, 9, 23}, Case{6, 4, 1, 40}}) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << ", frames " << c.start << " to " << c.end);
    std::vector<QImage> colour[2], mono[2];
    // The bool is also the index: [0] holds the result through the store, as the reference, and
    // [1] that of the worker. Each pass has a new window, so no output frames carry over.
    for (const bool worker : {false, true}) {
      form.reset();
      TForm1& f = Open();
      prompts.queueOpenFiles({movie});
      f.abbIPClick();
      ASSERT_EQ(f.FrameControl->TotalFrames(), 40);
      f.CreateOnWorker = worker;
      Create(f, c.method, c.frames, c.start, c.end);
      colour[worker] = Frames(f.LeadCLF);
      mono[worker] = Frames(f.LeadMNF);
    }
    // The sizes are asserted before the loop indexes both lists, and two empty results cannot pass
    // as equal.
    ASSERT_EQ(colour[0].size(), static_cast<std::size_t>(c.frames));
    ASSERT_EQ(colour[1].size(), colour[0].size());
    for (std::size_t i = 0; i < colour[0].size(); ++i) {
      EXPECT_TRUE(ImagesMatch(colour[1][i], colour[0][i])) << "colour frame " << i;
      EXPECT_TRUE(ImagesMatch(mono[1][i], mono[0][i])) << "mono frame " << i;
    }
  }
}

TEST_F(WorkTest, ACancelledCreationLeavesTheListsAndTheUndoHistory) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 0, 3, 1, 10);
  // Gives the history one entry to lose. A creation that runs to its end clears the history, so a
  // count of 1 afterwards shows that the cancelled one stopped before that step.
  f.abbDesideEfAClick();  // an undo snapshot
  ASSERT_EQ(f.UndoControl->SnapshotCount(), 1);
  const std::vector<QImage> colour = Frames(f.LeadCLF), mono = Frames(f.LeadMNF);
  const int shown = f.tbOutPre->value();

  // Cancelled with Esc, and with the Cancel button.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Esc" : "Cancel button");
    int started = 0;
    f.onLongWorkStarted = [&] {
      ++started;
      if (escape)
        PressEscape(f);
      else
        f.btnCancelWork->click();
    };
    prompts.queueInsertPosition(2);
    // Clears the record of past calls and not the queued answers, so it may follow the queueing.
    prompts.clearCalls();
    Create(f, 2, 30, 2, 9);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(f.UndoControl->SnapshotCount(), 1);
    ASSERT_EQ(f.LeadCLF.bitmapListCount(), 3);
    ASSERT_EQ(f.LeadMNF.bitmapListCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(ImagesMatch(f.LeadCLF.bitmapListItem(i), colour[static_cast<std::size_t>(i)]));
      EXPECT_TRUE(ImagesMatch(f.LeadMNF.bitmapListItem(i), mono[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(f.tbOutPre->value(), shown);
    // The window has to be ready for the next command: no work registered, the Cancel button
    // hidden and the execute button enabled again.
    EXPECT_FALSE(f.Creating);
    EXPECT_EQ(f.Working, nullptr);
    EXPECT_FALSE(f.btnCancelWork->isVisibleTo(&f));
    EXPECT_TRUE(f.abbExecute->isEnabled());
  }

  // The next creation runs as usual and clears the history.
  f.onLongWorkStarted = nullptr;
  prompts.queueInsertPosition(2);
  Create(f, 0, 2, 1, 10);
  // Two new frames join the three that survived both cancels.
  EXPECT_EQ(f.LeadCLF.bitmapListCount(), 5);
  EXPECT_EQ(f.UndoControl->SnapshotCount(), 0);
}

TEST_F(WorkTest, ACancelledImportInsertsNothing) {
  TForm1& f = OpenWithMovie(10);
  const QString still = Path(u"still.png"_s);
  ASSERT_TRUE(WritePng(still, NumberedFrame(3, 40, 30), false));
  Create(f, 0, 2, 1, 10);
  f.abbDesideEfAClick();
  ASSERT_EQ(f.UndoControl->SnapshotCount(), 1);
  // The count of the files (before the question) and their loading (after it) are each cancelled.
  for (const int cancelAt : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "cancelled in long work " << cancelAt);
    int started = 0;
    f.onLongWorkStarted = [&] {
      // Counts the long works of one import and cancels in the chosen one. In round 2 the first
      // work runs through, so the question for the position is reached.
      if (++started == cancelAt) PressEscape(f);
    };
    prompts.queueOpenFiles({still});
    prompts.queueInsertPosition(2);
    prompts.clearCalls();
    f.abbIPClick();
    EXPECT_EQ(started, cancelAt);
    // A cancel while counting comes before the question, so it is not asked. A cancel while
    // loading comes after it, so it was asked once.
    EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), cancelAt == 2 ? 1 : 0);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(f.FrameControl->TotalFrames(), 10);
    EXPECT_EQ(f.tbInFrame->maximum(), 10);
    EXPECT_EQ(f.LeadCLF.bitmapListCount(), 2);
    EXPECT_EQ(f.UndoControl->SnapshotCount(), 1);
  }
  f.onLongWorkStarted = nullptr;
  prompts.queueOpenFiles({still});
  prompts.queueInsertPosition(2);
  f.abbIPClick();
  // The still picture adds one frame to the movie's ten, which shows that the earlier cancels left
  // the import usable.
  EXPECT_EQ(f.FrameControl->TotalFrames(), 11);
}

TEST_F(WorkTest, ProgressIsShownOnceTheWorkTakesLongerThanAMoment) {
  UseShippedCatalogue();
  TForm1& f = Open();
  // Set by the timer on this thread and polled by the worker, hence atomic.
  std::atomic<bool> release{false};
  bool seen = false;
  // Fires in the event loop that runs while the work is going on, 200 ms after the progress is
  // due, which leaves time for it to appear.
  QTimer::singleShot(LongWork::kShowAfterMs + 200, &f, [&] {
    seen = true;
    EXPECT_EQ(f.StatusBar1->currentMessage(), u"処理中 3 / 10"_s);
    EXPECT_TRUE(f.WorkProgressBar->isVisibleTo(&f));
    EXPECT_EQ(f.WorkProgressBar->value(), 3);
    EXPECT_EQ(f.WorkProgressBar->maximum(), 10);
    EXPECT_TRUE(f.btnCancelWork->isVisibleTo(&f));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    release = true;
  });
  bool finished = false;
  {
    LongWork work(f, f.WorkingText);
    // The worker reports 3 of 10 and then waits for the timer's checks, so the shown values cannot
    // change under them. Run gives true for work that was not cancelled.
    finished = work.Run([&release](const WorkProgress& progress) {
      progress.Report(3, 10);
      while (!release && !progress.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(finished);
  // The LongWork object is gone by here, and with it the message, the bar and the wait cursor must
  // be gone too.
  EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty());
  EXPECT_FALSE(f.WorkProgressBar->isVisibleTo(&f));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WorkTest, ACancelledEffectOrLoadChangesNothing) {
  TForm1& f = OpenWithMovie(10);
  Create(f, 0, 3, 1, 10);
  const QString panelFile = Path(u"two.qla"_s);
  prompts.queueSaveFile(panelFile);
  // Saved while there are three output frames, so loading the file later has three to insert.
  f.abbFSaveClick();
  f.cbEffect->setCurrentIndex(3);
  f.abbDesideEfAClick();  // an undo snapshot
  ASSERT_EQ(f.UndoControl->SnapshotCount(), 1);
  const std::vector<QImage> colour = Frames(f.LeadCLF), mono = Frames(f.LeadMNF);
  const uint8_t code = f.MonoColorCode;

  // The effect has to come first: the load empties the history, and the effect's expected count of
  // 1 could not hold after it.
  struct Case {
    const char* name;
    std::function<void()> command;
    int snapshotsAfter;  // a load clears the history before it reads, answered or not
  };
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
    int started = 0;
    HoldEachWork(f, [&] {
      // Counted before the Esc, so that a command which never started long work cannot pass as
      // cancelled.
      ++started;
      PressEscape(f);
    });
    prompts.clearCalls();
    c.command();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(f.UndoControl->SnapshotCount(), c.snapshotsAfter);
    // A load that had got as far as taking over the file's settings could change the colour code,
    // even with the lists untouched.
    EXPECT_EQ(f.MonoColorCode, code);
    ASSERT_EQ(f.LeadCLF.bitmapListCount(), 3);
    ASSERT_EQ(f.LeadMNF.bitmapListCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(ImagesMatch(f.LeadCLF.bitmapListItem(i), colour[static_cast<std::size_t>(i)])) << i;
      EXPECT_TRUE(ImagesMatch(f.LeadMNF.bitmapListItem(i), mono[static_cast<std::size_t>(i)])) << i;
    }
    EXPECT_EQ(f.Working, nullptr);
    EXPECT_EQ(f.tbOutPre->maximum(), 3);
  }

  // Not held, the same load inserts the file's frames.
  f.beforeLongWork = nullptr;
  f.onLongWorkStarted = nullptr;
  prompts.queueOpenFile(panelFile);
  prompts.queueInsertPosition(2);
  f.abbFLoadClick();
  // Three frames were there and three come from the file.
  EXPECT_EQ(f.LeadMNF.bitmapListCount(), 6);
}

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
  // A file that cannot be opened gives an empty array, so the one check for emptiness below also
  // covers a file that was not written.
  const auto bytes = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same command writes two files, one undisturbed and one held with Esc pressed, so that
    // their bytes can be compared.
    const QString reference = Path(QString::fromLatin1(c.name) + u"-free"_s + QString::fromUtf16(c.extension));
    const QString held = Path(QString::fromLatin1(c.name) + u"-held"_s + QString::fromUtf16(c.extension));
    // The hooks of the previous round refer to its local `checked`, so they have to go before the
    // next command runs.
    f.beforeLongWork = nullptr;
    f.onLongWorkStarted = nullptr;
    c.command(reference);
    ASSERT_FALSE(bytes(reference).isEmpty());

    // Esc, then the progress shows without a Cancel button; the work goes on to the end.
    bool checked = false;
    HoldEachWork(f, [&] {
      PressEscape(f);
      // The nested loop lets this thread handle timers while the worker is held, so that the
      // progress can come up before it is checked.
      QEventLoop wait;
      QTimer::singleShot(LongWork::kShowAfterMs + 100, &wait, &QEventLoop::quit);
      wait.exec();
      checked = true;
      EXPECT_TRUE(f.WorkProgressBar->isVisibleTo(&f));
      EXPECT_FALSE(f.btnCancelWork->isVisibleTo(&f));
    });
    prompts.clearCalls();
    c.command(held);
    EXPECT_TRUE(checked);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    // Equal bytes show that the Esc neither cut the output short nor changed it.
    EXPECT_EQ(bytes(held), bytes(reference));
    EXPECT_EQ(f.Working, nullptr);
    EXPECT_FALSE(f.WorkProgressBar->isVisibleTo(&f));
  }
}

}  // namespace
}  // namespace pv::test
