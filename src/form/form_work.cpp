/*
 * Runs a job on a second thread while a nested event loop on the calling thread keeps the window
 * alive. The job reports through shared atomics, which a timer in the loop reads to show the
 * progress, and an event filter turns Esc into a cancel. Run ends either by collecting the job's
 * result or, after a cancel, by handing an unfinished job to the form. A cancel is never reset, so
 * an object that was cancelled cannot serve another Run.
 */
#include "form/form_work.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <future>
#include <utility>

#include "form/form1.h"

namespace pv {

LongWork::LongWork(TForm1& form, QString statusText, Cancelling cancelling)
    : form_(form),
      statusText_(statusText.isEmpty() ? QStringLiteral("%1 / %2") : std::move(statusText)),
      cancellable_(cancelling == kCancellable) {
  form_.Working = this;
}

LongWork::~LongWork() {
  // A later LongWork may have put itself in Working; its entry is left alone.
  if (form_.Working == this) form_.Working = nullptr;
  // Override cursors form a stack, so exactly one restore belongs to the one set in ShowProgress.
  if (cursorSet_) QApplication::restoreOverrideCursor();
  if (shown_) {
    form_.StatusBar1->clearMessage();
    form_.WorkProgressBar->hide();
    form_.btnCancelWork->hide();
  }
}

void LongWork::Cancel() {
  // A second cancel is ignored, so onCancel is called at most once.
  if (cancelled_ || !cancellable_) return;
  cancelled_ = true;
  cancel_->store(true, std::memory_order_relaxed);
  if (onCancel) onCancel();
  // quit_ is set only while Run waits in its loop; at other times the flag alone is enough.
  if (quit_) quit_();
}

void LongWork::ShowProgress() {
  if (!shown_) {
    shown_ = true;
    form_.WorkProgressBar->show();
    form_.btnCancelWork->setVisible(cancellable_);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
  }
  const int total = total_->load(std::memory_order_relaxed);
  const int done = done_->load(std::memory_order_relaxed);
  // A range of 0 to 0 would turn the bar into a busy indicator, so a total not yet reported counts
  // as 1. With done 7 and total 0 the bar shows 1 of 1.
  form_.WorkProgressBar->setRange(0, std::max(total, 1));
  form_.WorkProgressBar->setValue(std::min(done, std::max(total, 1)));
  QString text = statusText_;
  if (text.contains(u"%2")) text = text.arg(done).arg(total);
  form_.StatusBar1->showMessage(text);
}

bool LongWork::Run(std::function<void(const WorkProgress&)> work) {
  WorkProgress progress;
  progress.cancel = cancel_.get();
  progress.report = [done = done_, total = total_](int d, int t) {
    total->store(t, std::memory_order_relaxed);
    done->store(d, std::memory_order_relaxed);
  };
  // The flags live as long as the worker: it may outlive this object after a cancel.
  std::future<void> running =
      std::async(std::launch::async, [work = std::move(work), progress, cancel = cancel_, done = done_,
                                      total = total_, waiting = waiting_, before = form_.beforeLongWork] {
        // Wakes the waiting loop at once, however the work ends.
        struct Wake {
          Waiting& waiting;
          ~Wake() {
            // Run clears the pointer under the same lock before its loop goes away, so the loop
            // cannot vanish between the test and the posting. The call is queued because the loop
            // belongs to the other thread.
            const std::lock_guard<std::mutex> lock(waiting.mutex);
            if (waiting.loop != nullptr) QMetaObject::invokeMethod(waiting.loop, &QEventLoop::quit, Qt::QueuedConnection);
          }
        } wake{*waiting};
        if (before) before(progress);
        work(progress);
      });

  const auto ready = [&running] { return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  // Work that has already ended needs no loop, and without an application object Run simply waits
  // in get() below.
  if (!ready() && QCoreApplication::instance() != nullptr) {
    QEventLoop loop;
    quit_ = [&loop] { loop.quit(); };
    {
      const std::lock_guard<std::mutex> lock(waiting_->mutex);
      waiting_->loop = &loop;
    }
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(15);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      // The worker's wake-up normally ends the loop first; this test ends it as well if the future
      // is ready.
      if (ready()) {
        loop.quit();
        return;
      }
      if (clock.elapsed() >= kShowAfterMs) ShowProgress();
    });
    QObject::connect(form_.btnCancelWork, &QPushButton::clicked, &loop, [this] { Cancel(); });
    qApp->installEventFilter(this);
    tick.start();
    if (form_.onLongWorkStarted) form_.onLongWorkStarted();
    // The callback above may have cancelled already, and quitting a loop that is not running yet
    // has no effect, so exec would miss it.
    if (!ready() && !cancelled_) loop.exec();
    {
      const std::lock_guard<std::mutex> lock(waiting_->mutex);
      waiting_->loop = nullptr;
    }
    qApp->removeEventFilter(this);
    QObject::disconnect(form_.btnCancelWork, &QPushButton::clicked, &loop, nullptr);
    quit_ = nullptr;
  }
  if (cancelled_) {
    // The destructor of a std::async future waits for its thread, so an unfinished one is moved to
    // the form instead of blocking here. After a cancel an exception of the work is not passed on.
    if (!ready()) form_.KeepRunning(std::move(running));
    return false;
  }
  // The wake-up comes just before the future is ready, so this call may still wait a moment.
  running.get();  // an exception of the work goes on from here
  return true;
}

bool LongWork::eventFilter(QObject* watched, QEvent* event) {
  const bool onCancelButton =
      watched == form_.btnCancelWork || (watched->isWidgetType() && form_.btnCancelWork->isAncestorOf(static_cast<QWidget*>(watched)));
  switch (event->type()) {
    case QEvent::KeyPress:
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
    case QEvent::Close:
      if (watched == &form_) {
        // Returning true only stops delivery; the event must also be ignored, or the window would
        // still close.
        event->ignore();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace pv
