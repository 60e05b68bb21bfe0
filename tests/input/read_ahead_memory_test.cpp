// The reader's decoding ahead runs on a thread of its own; when memory runs out there, the frames
// are read where they are asked for, not lost with the program. The fault: every operator new off
// the test's own thread throws, as it does when the address space is spent.
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "input/sequence_reader.h"
#include "support/fixtures.h"
#include "support/frame_plan.h"

#if !defined(__SANITIZE_ADDRESS__)
#define PV_REPLACES_NEW 1
#endif

namespace {

std::atomic<bool> failOffOwnThread{false};
std::thread::id ownThread;

}  // namespace

#ifdef PV_REPLACES_NEW
// Consistent with the library's operator delete, which frees what malloc gave.
void* operator new(std::size_t size) {
  if (failOffOwnThread.load(std::memory_order_relaxed) && std::this_thread::get_id() != ownThread)
    throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
#endif

namespace pv {
namespace {

using namespace Qt::StringLiterals;

TEST(ReadAheadMemory, FramesAheadThatRunOutOfMemoryAreReadWhereAsked) {
#ifndef PV_REPLACES_NEW
  GTEST_SKIP() << "the sanitizer's heap keeps operator new";
#else
  QTemporaryDir dir;
  std::vector<SequenceFile> files;
  constexpr int kStills = 6;
  for (int i = 0; i < kStills; ++i) {
    const QString name = dir.filePath(u"s%1.png"_s.arg(i));
    ASSERT_TRUE(test::WritePng(name, test::NumberedFrame(i, 64, 48), false));
    files.push_back(SequenceFile{name, i, 1, true, {}});
  }
  std::vector<int> plan;
  for (int i = 0; i < kStills; ++i) plan.push_back(i);

  ownThread = std::this_thread::get_id();
  std::vector<int> seen;
  {
    SequenceFrameReader reader(files, 1);
    failOffOwnThread = true;
    reader.Plan(test::WholeFrames(plan));
    for (const int k : plan) {
      const QImage frame = reader.Frame(k);
      seen.push_back(frame.isNull() ? -1 : test::FrameIndexOfColour(frame.pixel(32, 24)));
    }
    failOffOwnThread = false;
    EXPECT_EQ(reader.FailedFrame(), 0);
  }
  failOffOwnThread = false;
  EXPECT_EQ(seen, plan);
#endif
}

}  // namespace
}  // namespace pv
