#pragma once
// Heap settings for holding movie frame windows.

namespace pv {

// Makes the C library's heap keep and reuse the memory of a released frame window instead of
// returning it to the system, so that loading the next window does not fault in every page of its
// frames afresh (about 1 ms a 640 x 480 frame). Call it once, first thing in main, before any
// thread starts.
//
// With glibc: pictures up to 32 MiB come from the heap rather than from a mapping of their own
// (M_MMAP_THRESHOLD), and free memory at the top of the heap is returned to the system only once it
// exceeds 1 GiB (M_TRIM_THRESHOLD). The consequence: after a window is released the process keeps
// its memory (for 100 frames of 640 x 480 at 3 bytes a dot, 92 MB) until the next window reuses
// it, so the resident size stays at its peak rather than falling back between windows. Pictures
// beyond 32 MiB are still mapped and unmapped on their own. Under an address-space limit (prlimit
// --as) the threads share a few arenas, one for every 256 MiB of the limit. Elsewhere (and under
// AddressSanitizer, whose heap is its own) this does nothing.
void TuneAllocatorForFrameWindows();

// Hands the heap's free memory back to the system now (glibc's malloc_trim), whatever the tuning
// above: called when a movie window has been released. Elsewhere (and under AddressSanitizer) this
// does nothing.
void ReturnFreedMemory();

// True when the heap is glibc's own (not a sanitizer's), so that the two calls above act.
bool TunesTheHeap();

// The machine's physical memory in bytes; 8 GiB when it cannot be told.
long long PhysicalMemoryBytes();

}  // namespace pv
