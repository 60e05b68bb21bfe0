/*
 * Applies a picture effect to one holder, or to every output frame so that the colour and mono
 * lists change together. Each colour picture is copied into the work holder, changed there, stored
 * back and queued for a mono conversion that is finished after the loop. A failed step stops
 * nothing; the first failure is returned.
 */
#include "effects/effects.h"

#include <algorithm>

#include "colour/colour_conversion.h"

namespace pv {

namespace {

// The first failure of several steps, each tried whatever the ones before gave.
struct FirstFailure {
  Made first;
  void operator()(const Made& made) {
    // Once a failure is stored, `first` tests false, so later failures cannot replace it.
    if (first && !made) first = made;
  }
};

}  // namespace

Made ApplyEffect(TLEAD& lead, int effectIndex, int strength, TLEAD& wk1) {
  if (!lead.hasBitmap()) return {};
  FirstFailure keep;
  switch (effectIndex) {
    case kEffectIntensity:
      keep(lead.intensity(strength));
      break;
    case kEffectContrast:
      keep(lead.contrast(strength));
      break;
    case kEffectSharpen:
      keep(lead.sharpen(strength));
      break;
    case kEffectInvert:
      keep(lead.invert());
      break;
    case kEffectMedian:
      keep(lead.median(3));
      break;
    case kEffectMedianEqualize:
      keep(lead.median(3));
      keep(lead.colorSeparate(3));
      // Only plane 1 is equalised, in `wk1`, whose earlier pictures are lost; the merge comes last
      // to take the changed plane in.
      wk1.clearBitmapList();
      keep(wk1.setBitmap(lead.colorPlanes(1)));
      keep(wk1.histoEqualize());
      keep(lead.setColorPlanes(1, wk1.bitmap()));
      keep(lead.colorMerge(3));
      break;
    default:
      break;
  }
  return keep.first;
}

// A range test: effects that use the strength must stay numbered from intensity to sharpen.
bool EffectTakesStrength(int index) { return index >= kEffectIntensity && index <= kEffectSharpen; }

Made ApplyEffectToAllFrames(OutputLists& lists, TLEAD& wk1, int effectIndex, int strength,
                            DitherChoice dither, const std::function<void(int done, int total)>& progress) {
  const int total = std::min(lists.colour.bitmapListCount(), lists.mono.bitmapListCount());
  const int colourIndex = lists.colour.bitmapListIndex();
  const int monoIndex = lists.mono.bitmapListIndex();
  MonoRun monoRun(dither, 0);  // frames without `stable` converted together, on every core
  FirstFailure keep;           // every frame is tried; the first failure tells why

  for (int i = 0; i < total; ++i) {
    lists.colour.setBitmapListIndex(i);
    lists.mono.setBitmapListIndex(i);
    lists.grWk.clearBitmapList();
    keep(lists.grWk.setBitmap(lists.colour.bitmap()));
    keep(ApplyEffect(lists.grWk, effectIndex, strength, wk1));
    keep(lists.colour.setBitmap(lists.grWk.bitmap()));
    keep(monoRun.Add(lists.grWk));
    keep(lists.mono.setBitmap(lists.grWk.bitmap()));
    // With three frames this reports 1, 2 and 3 of 3, the last before Finish has run.
    if (progress) progress(i + 1, total);
  }
  keep(monoRun.Finish(lists.colour, lists.mono, lists.grWk));

  lists.colour.setBitmapListIndex(colourIndex);
  lists.mono.setBitmapListIndex(monoIndex);
  return keep.first;
}

}  // namespace pv
