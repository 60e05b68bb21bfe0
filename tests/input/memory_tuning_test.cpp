/*
 * Two tests fill a hundred 640 x 480 frames, release them and check where the memory went. The
 * first reads the allocator's own counters to see that the heap keeps it; the second compares
 * resident bytes around an explicit hand-back. Both skip where the heap is not glibc's.
 */
#include "input/memory_tuning.h"

#include <gtest/gtest.h>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

TEST(TuneAllocatorForFrameWindows, AReleasedWindowStaysInTheHeapForTheNext) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "tunes the GNU C library's own heap only";
#else
  if (!pv::TunesTheHeap()) GTEST_SKIP() << "tunes the GNU C library's own heap only";
  pv::TuneAllocatorForFrameWindows();
  constexpr std::size_t kFrameBytes = 640 * 480 * 3;
  const struct mallinfo2 start = mallinfo2();
  std::vector<QImage> window;
  for (int i = 0; i < 100; ++i) {
    window.emplace_back(640, 480, QImage::Format_RGB888);
    window.back().fill(Qt::gray);
  }
  const struct mallinfo2 held = mallinfo2();
  // hblkhd counts bytes in mmapped blocks. A frame's 921,600 bytes exceed glibc's default 128 KiB
  // mmap threshold, so untuned each could get its own mapping.
  EXPECT_EQ(held.hblkhd, start.hblkhd) << "frames come from the heap, not from mappings of their own";
  window.clear();
  const struct mallinfo2 released = mallinfo2();
  EXPECT_EQ(released.arena, held.arena) << "the heap is not trimmed";
  EXPECT_GE(released.fordblks, 100 * kFrameBytes) << "the window's memory is kept for the next one";
#endif
}

// Resident bytes of the process (Linux), or -1.
long long ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long long size = 0, resident = -1;
  // Both fields are page counts; the first is read only to reach the second.
  if (std::fscanf(f, "%lld %lld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

TEST(ReturnFreedMemory, HandsAReleasedWindowBackAtOnceDespiteTheTuning) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "trims the GNU C library's own heap only";
#else
  if (!pv::TunesTheHeap()) GTEST_SKIP() << "trims the GNU C library's own heap only";
  pv::TuneAllocatorForFrameWindows();
  constexpr long long kWindowBytes = 100LL * 640 * 480 * 3;
  std::vector<QImage> window;
  for (int i = 0; i < 100; ++i) {
    window.emplace_back(640, 480, QImage::Format_RGB888);
    // Writing the dots makes the pages resident; untouched ones would not count.
    window.back().fill(Qt::gray);
  }
  const long long held = ResidentBytes();
  // Also stops the test when the reading failed with -1.
  ASSERT_GT(held, kWindowBytes);
  window.clear();
  pv::ReturnFreedMemory();
  // At least 82,944,000 of the 92,160,000 bytes must go; the tenth left over allows for other
  // memory use.
  EXPECT_LT(ResidentBytes(), held - kWindowBytes * 9 / 10);
#endif
}

}  // namespace
