#pragma once
// The event loop's longest stall for the window's benchmarks: the longest gap between the ticks of
// a 10 ms timer, the tick before Restart() to the first after it included.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace pv::bench {

class LoopGaps {
 public:
  LoopGaps() {
    clock_.start();
    tick_.setInterval(10);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    tick_.start();
  }
  LoopGaps(const LoopGaps&) = delete;
  LoopGaps& operator=(const LoopGaps&) = delete;

  void Restart() { longest_ = 0; }
  qint64 LongestMs() const { return longest_; }
  qint64 ElapsedMs() const { return clock_.elapsed(); }

 private:
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace pv::bench
