#pragma once
// For tests and benchmarks that drive the window's handlers: a long command returns once its job
// has started, and this runs the event loop until the job and what waits for it (a follow-up, a
// close) have ended, as the user's clicks meet it; so also for a window read for the input view.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "form/form1.h"
#include "form/form_work.h"

namespace pv::test {

// False when the work has not ended within `timeoutMs`.
inline bool WaitForLongWork(TForm1& f, int timeoutMs = 60000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (f.Work->Busy() || f.InputFrameReadPending()) {
    if (deadline.hasExpired()) return false;
    // A running job's progress timer wakes the loop at least every few milliseconds, a read's end
    // posts its commit.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace pv::test
