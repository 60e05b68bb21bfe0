/*
 * Keeps the colour list and the mono list in step by applying each insertion, copy, splice or
 * removal to both. A new frame is composed in grWk, inserted into the colour list, then handed to
 * the mono run, whose result in the same holder goes into the mono list. The insertion index of a
 * new frame, a copy or a spliced run is worked out from the colour list and reused for the mono
 * list, so it relies on equal counts. Frames loaded from a file are reduced to four greys and
 * recoloured for the mono list instead of passing through a run.
 */
#include "output/output_store.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "colour/colour_conversion.h"

namespace pv {

namespace {

// Inserts at p (p already within 0..count) and selects it; an empty list becomes a list of one.
Made InsertAndSelect(TLEAD& list, const QImage& picture, int p) {
  // An empty list ignores p here, but the index is still set to p, so p must then be 0.
  // InsertPosition gives just that for a count of 0.
  const Made made = !list.hasBitmapList() ? list.setBitmap(picture) : list.insertBitmapListItem(p, picture);
  list.setBitmapListIndex(p);
  return made;
}

// With 3 frames, p = 3 stays 3, while -1 and 4 both become 3, the place after the last frame.
int InsertPosition(const TLEAD& list, int p) {
  const int count = list.bitmapListCount();
  return (p < 0 || p > count) ? count : p;
}

}  // namespace

Made StoreOutputFrame(OutputLists& lists, const TLEAD& source, const TLEAD& overlay, int p, MonoRun& run) {
  if (!source.hasBitmap()) return {};
  const int at = InsertPosition(lists.colour, p);

  lists.grWk.clearBitmapList();
  if (Made made = lists.grWk.setBitmap(source.bitmap()); !made) return made;
  if (overlay.hasBitmap()) {
    if (Made made = lists.grWk.combine(0, 0, source.srcWidth(), source.srcHeight(), overlay.bitmap(), 0, 0,
                                       kCombineAdd);
        !made)
      return made;
  }
  // The colour frame must go in before run.Add, which works on grWk itself. Afterwards the
  // holder's picture is the one meant for the mono list.
  if (Made made = InsertAndSelect(lists.colour, lists.grWk.bitmap(), at); !made) return made;

  if (Made made = run.Add(lists.grWk); !made) return made;
  return InsertAndSelect(lists.mono, lists.grWk.bitmap(), at);
}

Made StoreOutputFrame(OutputLists& lists, const TLEAD& source, const TLEAD& overlay, int p,
                      DitherChoice dither) {
  // The run lasts for this call only, so nothing it holds passes on to the next frame.
  MonoRun lone(dither);
  return StoreOutputFrame(lists, source, overlay, p, lone);
}

Made DuplicateOutputFrame(OutputLists& lists, int a, int b) {
  const int count = lists.colour.bitmapListCount();
  if (a < 0 || a >= count || a >= lists.mono.bitmapListCount()) return {};
  const int at = InsertPosition(lists.colour, b);

  for (TLEAD* list : {&lists.colour, &lists.mono}) {
    // bitmap() reads the current item, so frame a is selected first. The picture is fetched before
    // the insertion shifts anything: with a = 2 and b = 0, the copy lands at 0 and the original
    // moves to 3.
    list->setBitmapListIndex(a);
    if (Made made = list->insertBitmapListItem(at, list->bitmap()); !made) return made;
  }
  lists.colour.setBitmapListIndex(at);
  lists.mono.setBitmapListIndex(at);
  return {};
}

int InsertOutputRun(OutputLists& lists, OutputLists& run, int p) {
  // Only frames present in both of the run's lists are moved, so a surplus in one of them is
  // dropped when that list is cleared.
  const int frames = std::min(run.colour.bitmapListCount(), run.mono.bitmapListCount());
  if (frames == 0) return lists.mono.hasBitmapList() ? lists.mono.bitmapListIndex() : -1;
  const int at = InsertPosition(lists.colour, p);
  // The run's pictures are spliced in as they are: each frame is stored once, when it is made.
  for (auto [list, made] : {std::pair{&lists.colour, &run.colour}, std::pair{&lists.mono, &run.mono}}) {
    const int count = list->hasBitmapList() ? list->bitmapListCount() : 0;
    // The index comes from the colour list, so it is capped for a mono list that is shorter. With
    // 5 frames, a run of 2 and p = 1, the new order is old 0, run 0 and 1, old 1 to 4, and index 2
    // is selected.
    const int from = std::min(at, count);
    std::vector<QImage> pictures;
    pictures.reserve(static_cast<std::size_t>(count + frames));
    for (int i = 0; i < from; ++i) pictures.push_back(list->bitmapListItem(i));
    for (int i = 0; i < frames; ++i) pictures.push_back(made->bitmapListItem(i));
    for (int i = from; i < count; ++i) pictures.push_back(list->bitmapListItem(i));
    made->clearBitmapList();
    list->clearBitmapList();  // no second owner is left to copy a picture on its next change
    list->setBitmapList(std::move(pictures));
    list->setBitmapListIndex(from + frames - 1);
  }
  return at + frames - 1;
}

void DeleteOutputFrame(OutputLists& lists, int index) {
  if (index < 0 || index >= lists.colour.bitmapListCount() || index >= lists.mono.bitmapListCount()) return;
  for (TLEAD* list : {&lists.colour, &lists.mono}) {
    // clearBitmap works on the current item, so the index has to be set in each list first.
    list->setBitmapListIndex(index);
    list->clearBitmap();
  }
}

void ClearOutputFrames(OutputLists& lists) {
  lists.colour.clearBitmapList();
  lists.mono.clearBitmapList();
}

QImage PanelMonoFrame(const QImage& loaded, TLEAD& scratch) {
  // Four colour table entries mark the 2-bit form. Such a frame keeps its own colours and leaves
  // the scratch holder untouched.
  if (loaded.format() == QImage::Format_Indexed8 && loaded.colorCount() == 4) return loaded;
  scratch.clearBitmapList();
  scratch.setBitmap(loaded);
  // Every other depth is first brought to 24 bits, so the reduction to the user palette starts
  // from one format.
  scratch.colorRes(24, 0, kDitherNone, 0);
  for (int i = 0; i < 4; ++i) scratch.setUserPalette(i, kPanelGreys[static_cast<size_t>(i)]);
  scratch.colorRes(2, kPaletteUser, kDitherNone, 4);
  QImage mono = scratch.bitmap();
  scratch.clearBitmapList();
  return mono;
}

int InsertLoadedFrames(OutputLists& lists, TLEAD& read, int p, int count, int colourCode,
                       const PanelGeometry& panel) {
  // Higher bits are masked off: 0x45 counts as 0x05.
  const int code = colourCode & 0x3F;
  const int frames = std::min(count, read.hasBitmap() ? read.bitmapListCount() : 0);
  for (int i = 0; i < frames; ++i) {
    const QImage frame = read.bitmapListItem(i);
    lists.colour.insertBitmapListItem(p, frame);
    lists.colour.setBitmapListIndex(p);
    lists.colour.colorRes(24, 0, kDitherNone, 0);

    lists.grWk.clearBitmapList();
    // grWk is both scratch and target. That works because PanelMonoFrame finishes with the holder,
    // and has emptied it if it used it, before setBitmap runs.
    lists.grWk.setBitmap(PanelMonoFrame(frame, lists.grWk));
    ApplyColourRamp(lists.grWk, code, panel);
    lists.mono.insertBitmapListItem(p, lists.grWk.bitmap());
    lists.mono.setBitmapListIndex(p);
    // Advancing p keeps the frames in file order: three frames inserted at 3 take 3, 4 and 5, and
    // 6 is returned.
    ++p;
  }
  lists.grWk.clearBitmapList();
  return p;
}

}  // namespace pv
