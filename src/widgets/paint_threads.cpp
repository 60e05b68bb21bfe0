#include "widgets/paint_threads.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>

#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

namespace pv {

namespace {

// True when a thread with the painting threads' stack can be started now.
bool ThreadCanStart() {
  const std::unique_ptr<QThread> probe(QThread::create([] {}));
  probe->setStackSize(kPaintThreadStackBytes);
  probe->start();
  const bool started = probe->isRunning() || probe->isFinished();
  probe->wait();
  return started;
}

int StartPaintThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  pool->setStackSize(kPaintThreadStackBytes);
  int wanted = std::max(pool->maxThreadCount(), 1);
#if __has_include(<sys/resource.h>)
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
    wanted = static_cast<int>(std::clamp<rlim_t>(space.rlim_cur >> 27, 1, static_cast<rlim_t>(wanted)));
#endif
  // Each piece holds its thread until all have started, so that each one has a thread of its own.
  auto arrived = std::make_shared<QSemaphore>();
  auto go = std::make_shared<QSemaphore>();
  int started = 0;
  for (; started < wanted && ThreadCanStart(); ++started)
    pool->start([arrived, go] {
      arrived->release();
      go->acquire();
    });
  constexpr int kArrivalMs = 10000;
  for (int running = 0; running < started && arrived->tryAcquire(1, kArrivalMs);) ++running;
  go->release(started);
  // A piece whose thread failed to start after all stays counted as active: the maximum counts it,
  // so that the threads that run are never too many and none of them ends.
  if (started > 0) pool->setMaxThreadCount(started);
  return started;
}

}  // namespace

int KeepPaintThreads() {
  static const int threads = StartPaintThreads();
  return threads;
}

}  // namespace pv
