#include "input/memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#endif
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

// Under AddressSanitizer the heap is the sanitizer's own: glibc's heap calls do not apply to it,
// and malloc_trim on glibc's unused arena crashes.
#if defined(__SANITIZE_ADDRESS__)
#define PV_HEAP_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PV_HEAP_REPLACED 1
#endif
#endif

namespace pv {

void TuneAllocatorForFrameWindows() {
#if defined(__GLIBC__) && !defined(PV_HEAP_REPLACED)
  // The largest value glibc accepts for 64-bit heaps; a 640 x 480 frame is 0.9 MB.
  constexpr int kMmapThreshold = 32 * 1024 * 1024;
  constexpr int kTrimThreshold = 1024 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  // Under an address-space limit each arena a thread opens holds 64 MiB of it, used or not (a
  // window's threads took a gigabyte so): one arena for every 256 MiB of the limit.
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
    mallopt(M_ARENA_MAX, static_cast<int>(std::clamp<rlim_t>(space.rlim_cur >> 28, 1, 8)));
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__) && !defined(PV_HEAP_REPLACED)
  malloc_trim(0);
#endif
}

bool TunesTheHeap() {
#if defined(__GLIBC__) && !defined(PV_HEAP_REPLACED)
  return true;
#else
  return false;
#endif
}

long long PhysicalMemoryBytes() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && size > 0) return static_cast<long long>(pages) * size;
#endif
  return 8LL << 30;
}

}  // namespace pv
