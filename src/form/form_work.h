#pragma once
// Long work of the window as jobs on a worker thread: a command starts its job and returns; the
// job's `done` runs later on the user-interface thread, from the event loop, and makes the commit.
// While a job runs the window keeps painting and can be moved, the user's input is held off except
// the cancel (Esc or the Cancel button of the status bar), and after about 0.3 s the status bar
// shows the progress with a bar and the wait cursor is shown. No event loop runs inside a handler.
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

#include "document/document.h"

namespace pv {

class TForm1;

// True when `error` says that memory, or a thread (which is memory), could not be had.
bool IsMemoryShortage(const std::exception& error);

class LongWork final : public QObject {
 public:
  static constexpr int kShowAfterMs = 300;

  enum Cancelling { kCancellable, kNotCancellable };

  struct Job {
    // The status bar's text while it runs; "%1" and "%2" take the progress (done, total)
    // (empty: "%1 / %2").
    QString statusText;
    // Work that is not cancellable (a file being written) ignores Esc and shows no Cancel button.
    Cancelling cancelling = kCancellable;
    // Runs on the worker. Whatever it reads or writes must be owned by the job: after a cancel it
    // may still run while the window goes on.
    std::function<void(const WorkProgress&)> work;
    // On this thread when the job is cancelled, before `done`.
    std::function<void()> onCancel;
    // On this thread once the job has ended: true when the work ran to its end, false when it was
    // cancelled. A work that ran out of memory ends as a cancelled one, with the Error box (work
    // that is not cancellable, a file being written, commits nothing: `done` does not run); any
    // other exception of the work is taken to the window's fatal path.
    std::function<void(bool finished)> done;
  };

  explicit LongWork(TForm1& form);
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;
  // The worker thread is started with the window, while memory is there, and kept.
  // Stop(): no worker outlives the window.
  ~LongWork() override;

  // Starts `job`. Only one job runs at a time: the input is held off while it runs, and a command
  // that comes from elsewhere asks Busy() first.
  void Start(Job job);
  bool Running() const { return running_ != nullptr; }
  // A job runs, or a command's follow-up or a close waits for its end.
  bool Busy() const { return Running() || !followUps_.empty() || closeAfter_; }

  // Cancels the running job as the user does (nothing for work that is not cancellable).
  void Cancel();
  // Runs `next` once no job runs: at once when none does, else after the job's `done` (and the
  // jobs that it starts) have ended. Dropped when the window is closed meanwhile.
  void WhenIdle(std::function<void()> next);
  // A close of the window while a job runs: the job is cancelled when it can be, and once it has
  // ended the window is asked to close again (with its question).
  void CloseWhenEnded();
  // Cancels the running job and every follow-up and waits for every worker, also those of
  // cancelled jobs; `done` of the running job runs with false, or with true for work that is not
  // cancellable (which is waited for to its end).
  void Stop();

  // Tells the user that memory ran short (the Error box); a report while its box is open adds none.
  void ReportMemoryShort();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Active;

  void ShowProgress();
  // Takes the job off the window; runs its `done` when runDone.
  void End(bool finished, bool runDone);
  void RunFollowUps();

  TForm1& form_;
  // One worker: jobs run one at a time, and a new job waits for the worker of a cancelled one.
  QThreadPool pool_;
  std::unique_ptr<Active> running_;
  std::deque<std::function<void()>> followUps_;
  bool closeAfter_ = false;
  bool reportingMemory_ = false;
};

}  // namespace pv
