#pragma once
// A stop asked of the movie window a thread reads, by the one that no longer needs it: the serial
// decode on that thread gives the frames it has and stops before its next one.
#include <atomic>

namespace pv {

class ReadStop {
 public:
  // While this lives, a decode on this thread stops once `*stop` is true.
  explicit ReadStop(const std::atomic<bool>* stop) : outer_(Current()) { Current() = stop; }
  ~ReadStop() { Current() = outer_; }
  ReadStop(const ReadStop&) = delete;
  ReadStop& operator=(const ReadStop&) = delete;

  // True when the read on this thread is to stop.
  static bool Asked() {
    const std::atomic<bool>* stop = Current();
    return stop != nullptr && stop->load(std::memory_order_relaxed);
  }

 private:
  static const std::atomic<bool>*& Current() {
    thread_local const std::atomic<bool>* stop = nullptr;
    return stop;
  }
  const std::atomic<bool>* outer_;
};

}  // namespace pv
