#include "input/memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pv {

void TuneAllocatorForFrameWindows() {
#ifdef __GLIBC__
  // The largest value glibc accepts for 64-bit heaps; a 640 x 480 frame is 0.9 MB.
  constexpr int kMmapThreshold = 32 * 1024 * 1024;
  constexpr int kTrimThreshold = 1024 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

}  // namespace pv
