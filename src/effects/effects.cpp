#include "effects/effects.h"

#include <algorithm>

#include "colour/colour_conversion.h"

namespace pv {

void ApplyEffect(TLEAD& lead, int effectIndex, int strength, TLEAD& wk1) {
  if (!lead.hasBitmap()) return;
  switch (effectIndex) {
    case kEffectIntensity:
      lead.intensity(strength);
      break;
    case kEffectContrast:
      lead.contrast(strength);
      break;
    case kEffectSharpen:
      lead.sharpen(strength);
      break;
    case kEffectInvert:
      lead.invert();
      break;
    case kEffectMedian:
      lead.median(3);
      break;
    case kEffectMedianEqualize:
      lead.median(3);
      lead.colorSeparate(3);
      wk1.clearBitmapList();
      wk1.setBitmap(lead.colorPlanes(1));
      wk1.histoEqualize();
      lead.setColorPlanes(1, wk1.bitmap());
      lead.colorMerge(3);
      break;
    default:
      break;
  }
}

bool EffectTakesStrength(int index) { return index >= kEffectIntensity && index <= kEffectSharpen; }

void ApplyEffectToAllFrames(OutputLists& lists, TLEAD& wk1, int effectIndex, int strength,
                            DitherChoice dither, const std::function<void(int done, int total)>& progress) {
  const int total = std::min(lists.colour.bitmapListCount(), lists.mono.bitmapListCount());
  const int colourIndex = lists.colour.bitmapListIndex();
  const int monoIndex = lists.mono.bitmapListIndex();
  MonoRun monoRun(dither, 0);  // frames without `stable` converted together, on every core

  for (int i = 0; i < total; ++i) {
    lists.colour.setBitmapListIndex(i);
    lists.mono.setBitmapListIndex(i);
    lists.grWk.clearBitmapList();
    lists.grWk.setBitmap(lists.colour.bitmap());
    ApplyEffect(lists.grWk, effectIndex, strength, wk1);
    lists.colour.setBitmap(lists.grWk.bitmap());
    monoRun.Add(lists.grWk);
    lists.mono.setBitmap(lists.grWk.bitmap());
    if (progress) progress(i + 1, total);
  }
  monoRun.Finish(lists.colour, lists.mono, lists.grWk);

  lists.colour.setBitmapListIndex(colourIndex);
  lists.mono.setBitmapListIndex(monoIndex);
}

}  // namespace pv
