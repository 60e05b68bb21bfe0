#pragma once
// The threads of Qt's painting. Qt's raster paint engine, its image conversions and its smooth
// scaling spread large work over the global thread pool and wait for the pieces; a piece whose
// thread cannot be started (memory short: "QThread::start: Thread creation error") never runs, and
// the paint waits forever. So the pool's threads are started once, while memory is there, with small
// stacks, and kept for the life of the program: the pool never needs a new thread later.

namespace pv {

// The stack of each painting thread: Qt's span and conversion pieces use a few kilobytes.
inline constexpr int kPaintThreadStackBytes = 1 << 20;

// Starts as many of the global pool's threads as can be had now (at most its maximum; under an
// address-space limit one for every 128 MiB of it, so that their stacks and heaps leave the rest to
// pictures and to the threads of others), keeps them and makes that number the pool's maximum. Once
// per program; returns the number of threads.
int KeepPaintThreads();

}  // namespace pv
