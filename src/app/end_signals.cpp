/*
 * Moves termination signals out of signal context: WriteSignal puts one byte into a socket pair,
 * and the notifier wakes Read, which runs the callback from the event loop. The descriptors and
 * previous handlers are shared by the whole process, so only the object that made the pair
 * installs and undoes them.
 */
#include "app/end_signals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcSignals, "picvane.application.signals", QtWarningMsg)

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's two ends: [0] read by the notifier, [1] written by the handler. -1 while none.
int gPipe[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> gPrevious{};

// write() is async-signal-safe. errno is put back because the interrupted code may be about to
// test its own value.
extern "C" void WriteSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // Non-blocking: a full pipe already holds a signal the loop will read.
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (gPipe[0] != -1) return;
  // The pair exists before any handler is installed, so WriteSignal has a descriptor to use.
  // Non-blocking reads let the loop in Read end once the pair is drained.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gPipe) != 0) {
    qCWarning(lcSignals) << "no pipe for the end signals:" << strerror(errno);
    gPipe[0] = gPipe[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::Read);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(kSignals[i], &action, &gPrevious[i]) != 0)
      qCWarning(lcSignals) << "signal" << kSignals[i] << "not caught:" << strerror(errno);
  }
  qCInfo(lcSignals) << "end signals caught";
}

EndSignals::~EndSignals() {
  if (notifier_ == nullptr) return;
  // The handlers go back first; otherwise a late signal could write to a closed or reused
  // descriptor.
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
  delete notifier_;
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

// Drains the waiting bytes and reports the last one: SIGINT then SIGTERM before one wake-up gives
// a single call with SIGTERM.
void EndSignals::Read() {
  unsigned char number = 0;
  int last = 0;
  while (::read(gPipe[0], &number, 1) == 1) last = number;
  if (last == 0) return;
  qCInfo(lcSignals) << "signal" << last << "received";
  if (onSignal_) onSignal_(last);
}

}  // namespace pv
