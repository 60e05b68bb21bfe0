#pragma once
// Memory that runs out on other threads: while a NewFaultOffThread lives, every operator new on a
// thread other than the one that made it throws std::bad_alloc, as it does when the address space is
// spent. A program that uses it links new_faults.cpp, which replaces the global operator new, once.
// The sanitizers keep their own operator new: there the fault cannot be made (Available is false).
#include <thread>

namespace pv::test {

class NewFaultOffThread {
 public:
  // `spareFirst`: the first other thread that allocates is spared too, so that the threads it
  // starts are the ones that fail.
  explicit NewFaultOffThread(bool spareFirst = false);
  ~NewFaultOffThread();
  NewFaultOffThread(const NewFaultOffThread&) = delete;
  NewFaultOffThread& operator=(const NewFaultOffThread&) = delete;

  static bool Available();
};

}  // namespace pv::test
