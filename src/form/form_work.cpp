/*
 * Runs jobs one after another on a pool with a single thread and brings their end back to the
 * window's thread. Start() ties the work to a promise, whose finish reaches End() through a
 * watcher, while a timer polls the counters the worker writes. End() first takes the job out of
 * running_ and clears the event filter, cursor and status bar; only then do the callback and the
 * waiting follow-ups run, so they can start another job. A cancel calls End() without waiting for
 * the worker, which is why both sides share the flags through shared pointers.
 */
#include "form/form_work.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <new>
#include <system_error>
#include <utility>

#include "dialogs/errors.h"
#include "form/form1.h"

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcWork, "picvane.form.work")

bool RanOutOfMemory(const std::exception_ptr& error) {
  try {
    // An exception_ptr can only be examined by throwing it again. The pointer must not be null,
    // which End() tests before calling.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return pv::IsMemoryShortage(e);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool IsMemoryShortage(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return true;
  // A thread that cannot be created is reported as a system_error with
  // resource_unavailable_try_again, not as bad_alloc.
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  return system != nullptr && (system->code() == std::errc::resource_unavailable_try_again ||
                               system->code() == std::errc::not_enough_memory);
}

// The shared pointers are what the worker also holds; the other members are used on the window's
// thread alone and may go while the worker still runs.
struct LongWork::Active {
  Job job;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> done = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> total = std::make_shared<std::atomic<int>>(0);
  // Set by the worker before its future finishes.
  std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();
  // Deleted later: its own signal ends the job.
  QFutureWatcher<void>* watcher = nullptr;
  QTimer tick;
  QElapsedTimer clock;
  QMetaObject::Connection cancelButton;
  bool shown = false;
  bool cursorSet = false;
};

LongWork::LongWork(TForm1& form) : form_(form) {
  pool_.setMaxThreadCount(1);
  // A thread that ends when idle would have to be made again for the next job, perhaps when memory
  // is short; a job whose thread cannot be made never runs.
  pool_.setExpiryTimeout(-1);
  // An empty task makes the pool create its thread now.
  pool_.start([] {});
}

LongWork::~LongWork() { Stop(); }

void LongWork::Start(Job job) {
  if (running_) {
    // The input is held off while a job runs, and commands from elsewhere ask Busy(): a caller's
    // fault, which must not start a second worker on the window's state.
    qCWarning(lcWork) << "a job was started while another runs; it is dropped";
    // The caller still gets its callback, at once and from inside Start(), as for a cancelled job.
    if (job.done) job.done(false);
    return;
  }
  if (job.statusText.isEmpty()) job.statusText = QStringLiteral("%1 / %2");
  running_ = std::make_unique<Active>();
  Active& r = *running_;
  r.job = std::move(job);

  auto promise = std::make_shared<QPromise<void>>();
  r.watcher = new QFutureWatcher<void>(this);
  // Connected before the future is set, so that even work that ends immediately is noticed.
  connect(r.watcher, &QFutureWatcherBase::finished, this, [this] { End(true, true); });
  r.watcher->setFuture(promise->future());

  r.clock.start();
  r.tick.setInterval(15);
  // A job that ends before kShowAfterMs shows no progress at all, which spares short work a
  // flicker.
  connect(&r.tick, &QTimer::timeout, this, [this] {
    if (running_ && running_->clock.elapsed() >= kShowAfterMs) ShowProgress();
  });
  r.tick.start();
  r.cancelButton = connect(form_.btnCancelWork, &QPushButton::clicked, this, &LongWork::Cancel);
  qApp->installEventFilter(this);

  // The flags live as long as the worker: it may outlive the job after a cancel.
  pool_.start(
      [promise, work = r.job.work, cancel = r.cancel, done = r.done, total = r.total, error = r.error] {
        WorkProgress progress;
        progress.cancel = cancel.get();
        // The two counters serve only the display, so relaxed order is enough. A reader may see a
        // new total beside an old count, and ShowProgress() limits the value to the range.
        progress.report = [done, total](int d, int t) {
          total->store(t, std::memory_order_relaxed);
          done->store(d, std::memory_order_relaxed);
        };
        promise->start();
        // The exception is kept for End() and does not leave the pool's thread. finish() is
        // reached either way; without it the job would never end for the window.
        try {
          if (work) work(progress);
        } catch (...) {
          *error = std::current_exception();
        }
        promise->finish();
      });
}

void LongWork::Cancel() {
  if (!running_ || running_->job.cancelling != kCancellable) return;
  // The worker only sees a flag and may go on for a while; a job started meanwhile waits in the
  // pool.
  running_->cancel->store(true, std::memory_order_relaxed);
  if (running_->job.onCancel) running_->job.onCancel();
  End(false, true);
}

void LongWork::WhenIdle(std::function<void()> next) {
  if (closeAfter_) return;
  // The queue must be empty too, or `next` would overtake follow-ups that were there before it.
  if (!Running() && followUps_.empty()) {
    next();
    return;
  }
  followUps_.push_back(std::move(next));
}

void LongWork::CloseWhenEnded() {
  followUps_.clear();
  // Set before Cancel(), because the End() it calls leads to RunFollowUps(), which decides by this
  // flag.
  closeAfter_ = true;
  if (!Running()) {
    RunFollowUps();
    return;
  }
  Cancel();  // work that is not cancellable is waited for
}

void LongWork::Stop() {
  followUps_.clear();
  closeAfter_ = false;
  if (running_) {
    if (running_->job.cancelling == kCancellable) {
      running_->cancel->store(true, std::memory_order_relaxed);
      if (running_->job.onCancel) running_->job.onCancel();
    }
    End(false, false);
  }
  // A file being written is completed; cancelled work ends at its next check.
  pool_.waitForDone();
}

void LongWork::ShowProgress() {
  Active& r = *running_;
  if (!r.shown) {
    r.shown = true;
    form_.WorkProgressBar->show();
    form_.btnCancelWork->setVisible(r.job.cancelling == kCancellable);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    r.cursorSet = true;
  }
  const int total = r.total->load(std::memory_order_relaxed);
  const int done = r.done->load(std::memory_order_relaxed);
  // A total of 0 gives the range 0 to 1, since a range of 0 to 0 would turn the bar into a busy
  // indicator.
  form_.WorkProgressBar->setRange(0, std::max(total, 1));
  form_.WorkProgressBar->setValue(std::min(done, std::max(total, 1)));
  QString text = r.job.statusText;
  if (text.contains(u"%2")) text = text.arg(done).arg(total);
  form_.StatusBar1->showMessage(text);
}

void LongWork::End(bool finished, bool runDone) {
  // Emptied first, so a second call finds nothing to end and the callback sees Running() as false.
  std::unique_ptr<Active> r = std::move(running_);
  if (!r) return;
  qApp->removeEventFilter(this);
  r->tick.stop();
  disconnect(r->cancelButton);
  // A late finish of a cancelled worker must not end the job that runs by then.
  r->watcher->disconnect(this);
  r->watcher->deleteLater();
  if (r->cursorSet) QApplication::restoreOverrideCursor();
  if (r->shown) {
    form_.StatusBar1->clearMessage();
    form_.WorkProgressBar->hide();
    form_.btnCancelWork->hide();
  }
  if (!runDone) return;
  // After a cancel the worker may still be writing its error, so it is not read.
  const std::exception_ptr error = finished ? *r->error : nullptr;
  const bool cancellable = r->job.cancelling == kCancellable;
  const std::function<void(bool)> done = std::move(r->job.done);
  r.reset();
  if (error && RanOutOfMemory(error)) {
    qCWarning(lcWork) << "the work ran out of memory";
    if (cancellable && done) form_.RunGuarded(&form_, [&] { done(false); });
    ReportMemoryShort();
  } else {
    form_.RunGuarded(&form_, [&] {
      if (error) std::rethrow_exception(error);
      if (done) done(finished);
    });
  }
  // The callback may have started another job; the follow-ups then wait for that one's end.
  if (!Running()) RunFollowUps();
}

void LongWork::ReportMemoryShort() {
  if (reportingMemory_ || form_.Terminated()) return;
  reportingMemory_ = true;
  ShowError(form_.prompts, &form_, kErrorNoMemory, form_.ErrorText);
  reportingMemory_ = false;
}

void LongWork::RunFollowUps() {
  if (closeAfter_) {
    followUps_.clear();
    // Asked from the event loop: the close that asked for it may still be on its way out.
    QMetaObject::invokeMethod(
        this,
        [this] {
          closeAfter_ = false;
          form_.close();
        },
        Qt::QueuedConnection);
    return;
  }
  // Checked before each step: a follow-up that starts a job stops the loop, and the rest stay
  // queued until that job ends.
  while (!Running() && !followUps_.empty() && !form_.Terminated()) {
    const std::function<void()> next = std::move(followUps_.front());
    followUps_.pop_front();
    form_.RunGuarded(&form_, next);
  }
  if (form_.Terminated()) followUps_.clear();
}

bool LongWork::eventFilter(QObject* watched, QEvent* event) {
  const bool onCancelButton =
      watched == form_.btnCancelWork || (watched->isWidgetType() && form_.btnCancelWork->isAncestorOf(static_cast<QWidget*>(watched)));
  switch (event->type()) {
    case QEvent::KeyPress:
      // Handled for the whole application, so Esc works whichever widget has the focus.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) Cancel();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return !onCancelButton;
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
      return true;
    // Paint, timer, resize and close events pass, which keeps the window alive during the job.
    default:
      return false;
  }
}

}  // namespace pv
