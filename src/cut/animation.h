#pragma once
// Animation creation: a run of N output frames from the start cut to the end cut, inserted into the
// output lists. The first frame is the start cut, the last the end cut; the frames between come from
// one of four families (zoom-pan, dissolve, wipe down, wipe right), each one way or there and back.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "cut/frame_rect.h"
#include "imaging/failure.h"
#include "imaging/lead.h"
#include "imaging/picture_part.h"
#include "output/output_store.h"

namespace pv {

// The hidden work holders of a creation: wk1 the start picture and the frame being built, wk2 the
// end picture, wkCom the overlay that StoreOutputFrame adds (black except during a dissolve).
struct CreationWork {
  TLEAD& wk1;
  TLEAD& wk2;
  TLEAD& wkCom;
};

// Selects input frame `zeroBasedFrame` in the input store and returns the holder whose bitmap is
// that frame (the current file's holder), or a holder without a picture when the frame cannot be
// had.
using FrameSelector = std::function<TLEAD&(int zeroBasedFrame)>;

// Called after every frame stored: how many frames of the run exist, and how many the run has.
using CreationProgress = std::function<void(int done, int total)>;

// Called after every middle frame stored.
using FrameStored = std::function<void()>;

// The dissolve's pseudo-random numbers: xorshift32 with a fixed seed, so the pattern repeats from
// one run of the program to the next. The program creates one at start.
class DissolveRandom {
 public:
  static constexpr uint32_t kDefaultSeed = 0x2F6B1A3Du;
  explicit DissolveRandom(uint32_t seed = kDefaultSeed) : state_(seed != 0 ? seed : kDefaultSeed) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

 private:
  uint32_t state_;
};

// Creation methods (the item index of the method list): family = method / 2, there and back when
// the method is odd.
enum CreationFamily : int { kZoomPan = 0, kDissolve = 1, kWipeDown = 2, kWipeRight = 3 };

// The families in the order of the method list (each one way, then there and back), with the
// converter's names; the converter's --method, the completion, the manual page and the catalogues'
// method lists follow it (checked by a test).
struct CreationFamilyEntry {
  CreationFamily family;
  std::string_view name;
};
inline constexpr std::array<CreationFamilyEntry, 4> kCreationFamilies{{
    {kZoomPan, "zoom-pan"},
    {kDissolve, "dissolve"},
    {kWipeDown, "wipe-down"},
    {kWipeRight, "wipe-right"},
}};

// Middle frames: each makes m frames and stores frame j (1..m) at p + j - 1; s = m + 1 steps lead
// from the start picture to the end picture.

// Cuts every middle frame from the input frame between the two cuts' frames, moving and zooming
// from the start cut to the end cut in fractions of each picture. A cut without a recorded source
// size takes the size of input frame 1. The failure when a selected frame has no picture (reason
// "FrameNotDecoded" with its number in inputFrame) or a picture cannot be made (reason "NoMemory");
// the frames made before it stay stored.
Failure MakeZoomPanFrames(int m, int p, FrameRect& start, FrameRect& end, const FrameSelector& select,
                          CreationWork& work, OutputLists& out, MonoRun& mono, int panelW, int panelH,
                          const FrameStored& stored = {});

// The three below give false, with the size, when a picture cannot be made.

// Changes (m + W*H) / (m + 1) random pixels per frame from the start picture (wk1) to the end picture
// (wk2) through the overlay. After 64 x W x H rejected picks in one frame any pixel is accepted, so
// the dissolve ends on panels of fewer than m x m dots too.
Made MakeDissolveFrames(int m, int p, CreationWork& work, OutputLists& out, DissolveRandom& random,
                        MonoRun& mono, int panelW, int panelH, const FrameStored& stored = {});

// The end picture replaces the start picture in growing horizontal bands from the top.
Made MakeWipeDownFrames(int m, int p, CreationWork& work, OutputLists& out, MonoRun& mono, int panelW,
                        int panelH, const FrameStored& stored = {});

// The end picture replaces the start picture in growing vertical bands from the left.
Made MakeWipeRightFrames(int m, int p, CreationWork& work, OutputLists& out, MonoRun& mono, int panelW,
                         int panelH, const FrameStored& stored = {});

struct CreationRequest {
  FrameRect& start;
  FrameRect& end;
  int frames;    // N, 1..90
  int method;    // method index k
  DitherChoice dither;  // a stable choice keeps the run's still parts still
  int panelW, panelH;
  int monoThreads = 0;  // frames converted to mono at once without a stable choice (0: one per core)
};

// True when a run of n frames does not fit beside `existing` frames.
inline bool TooManyFrames(int existing, int n) { return existing + n > kMaxOutputFrames; }

// What CreateAnimation made.
struct Created {
  std::optional<int> last;  // the index of the last frame stored; nothing when the run failed
  // Why it failed: the first input frame the run needed that had no picture (reason
  // "FrameNotDecoded", its number in inputFrame) or the first picture that could not be made
  // (reason "NoMemory", its size), whichever stopped the run.
  Failure failure;
};

// Builds the start picture (wk1), the black overlay (wkCom) and the end picture (wk2), then appends
// the run to the output lists (the document makes it in lists of its own and commits it at its
// insert position). Gives the index of the last frame stored (the mono list's current index), or
// the failure when an input frame the run needs has no picture or a picture of the run cannot be
// made; the output lists are then as they were. The caller checks the limit (TooManyFrames) first.
// A method without a family (index 8 or more, or negative) makes no middle frames; a negative method
// counts as one way.
Created CreateAnimation(const CreationRequest& request, const FrameSelector& select, CreationWork& work,
                        OutputLists& out, DissolveRandom& random, const CreationProgress& progress = {});

// The input frames (0-based) CreateAnimation asks the selector for, in the order it asks them, each
// with the part of its picture the creation takes, for a frame reader that decodes ahead and makes
// only those parts (SequenceFrameReader::Plan).
std::vector<FramePart> InputFramesAsked(const CreationRequest& request);

}  // namespace pv
