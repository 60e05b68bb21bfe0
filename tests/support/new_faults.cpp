/*
 * Replaces the global operator new so that allocations on other threads can be made to fail. The
 * constructor stores the thread ids and turns the switch on, Fails consults them while the switch
 * is on, and the destructor turns it off. The state is global, so only one NewFaultOffThread may
 * live at a time.
 */
#include "support/new_faults.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define PV_REPLACES_NEW 1
#endif

namespace {

std::atomic<bool> failing{false};
std::atomic<bool> spareFirst{false};
std::atomic<std::thread::id> ownThread{};
std::atomic<std::thread::id> sparedThread{};

bool Fails() {
  if (!failing.load(std::memory_order_relaxed)) return false;
  const std::thread::id me = std::this_thread::get_id();
  if (me == ownThread.load()) return false;
  if (!spareFirst.load()) return true;
  std::thread::id none{};
  // The first thread here swaps its id into the empty slot. A failed exchange loads the slot's id
  // into none, which lets the spared thread recognise itself later.
  return !sparedThread.compare_exchange_strong(none, me) && none != me;
}

}  // namespace

#ifdef PV_REPLACES_NEW
// Consistent with the library's operator delete, which frees what malloc gave.
void* operator new(std::size_t size) {
  if (Fails()) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhausted memory.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#endif

namespace pv::test {

NewFaultOffThread::NewFaultOffThread(bool spare) {
  ownThread = std::this_thread::get_id();
  sparedThread = std::thread::id{};
  spareFirst = spare;
  failing = true;
}

NewFaultOffThread::~NewFaultOffThread() { failing = false; }

bool NewFaultOffThread::Available() {
#ifdef PV_REPLACES_NEW
  return true;
#else
  return false;
#endif
}

}  // namespace pv::test
