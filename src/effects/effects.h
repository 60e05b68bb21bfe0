#pragma once
// Image effects on output frames, and their application to every frame of the output lists.
#include <array>
#include <functional>
#include <string_view>

#include "imaging/lead.h"
#include "output/output_store.h"

namespace pv {

// Effect indices (the item indices of the effect list).
enum EffectIndex : int {
  kEffectNone = 0,
  kEffectIntensity = 1,
  kEffectContrast = 2,
  kEffectSharpen = 3,
  kEffectInvert = 4,
  kEffectMedian = 5,
  kEffectMedianEqualize = 6,  // median, then the lightness plane equalised
};

// The effects in the order of the effect list, with the converter's names; the converter's
// --effect, the completion, the manual page and the catalogues' effect lists follow it (checked by
// a test).
struct EffectEntry {
  EffectIndex effect;
  std::string_view name;
};
inline constexpr std::array<EffectEntry, 7> kEffects{{
    {kEffectNone, "none"},
    {kEffectIntensity, "intensity"},
    {kEffectContrast, "contrast"},
    {kEffectSharpen, "sharpen"},
    {kEffectInvert, "invert"},
    {kEffectMedian, "median"},
    {kEffectMedianEqualize, "median-equalize"},
}};

// Runs effect `effectIndex` on the holder's current picture. Strength (-1000..1000) is used by
// the effects 1 to 3 only. `wk1` is a work holder for effect 6. Unknown indices change nothing.
// False, with the size of the first picture that could not be made, when memory runs out.
Made ApplyEffect(TLEAD& lead, int effectIndex, int strength, TLEAD& wk1);

// True for the effects that take a strength (1 to 3).
bool EffectTakesStrength(int index);

// Applies the effect to every colour frame, stores it back and makes every mono frame again from
// its changed colour frame with `dither` (so effect 0 re-dithers the mono frames; a stable choice
// keeps still parts still from each frame to the next).
// `progress` is called after each frame with (frames done, total). Both lists keep their current
// index. Every frame is tried; false, with the size of the first picture that could not be made,
// when memory runs out for any.
Made ApplyEffectToAllFrames(OutputLists& lists, TLEAD& wk1, int effectIndex, int strength,
                            DitherChoice dither,
                            const std::function<void(int done, int total)>& progress = {});

}  // namespace pv
