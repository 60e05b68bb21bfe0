#pragma once
// Long work of the window on a worker thread: the window keeps painting and can be moved, the
// user's input is held off except the cancel (Esc or the Cancel button of the status bar), and
// after about 0.3 s the status bar shows the progress with a bar and the wait cursor is shown.
#include <QObject>

class QEventLoop;
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "document/document.h"

namespace pv {

class TForm1;

class LongWork final : public QObject {
 public:
  static constexpr int kShowAfterMs = 300;

  enum Cancelling { kCancellable, kNotCancellable };

  // statusText: the status bar's text while it runs; "%1" and "%2" take the progress (done, total)
  // (empty: "%1 / %2"). Work that is not cancellable (a file being written) ignores Esc and shows
  // no Cancel button.
  LongWork(TForm1& form, QString statusText, Cancelling cancelling = kCancellable);
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;
  ~LongWork() override;

  // Called on the user-interface thread when the user cancels (before Run returns).
  std::function<void()> onCancel;

  // Runs `work` on a worker thread and returns when it has ended: true, or false when the user
  // cancelled. A cancelled worker that is still running is left to end on its own (the form waits
  // for it when it closes); whatever it reads or writes must be owned by the work itself.
  bool Run(std::function<void(const WorkProgress&)> work);

  // Cancels as the user does (tests).
  void Cancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowProgress();

  TForm1& form_;
  QString statusText_;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> done_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> total_ = std::make_shared<std::atomic<int>>(0);
  bool shown_ = false;
  bool cursorSet_ = false;
  bool cancelled_ = false;
  bool cancellable_ = true;
  std::function<void()> quit_;
  // The loop that waits for the worker, which quits it when it ends (guarded: the loop may be
  // gone by then).
  struct Waiting {
    std::mutex mutex;
    QEventLoop* loop = nullptr;
  };
  std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
};

}  // namespace pv
