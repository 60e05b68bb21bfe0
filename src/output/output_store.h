#pragma once
// The output frame lists: every output frame is kept twice at the same index, as a 24-bit colour
// frame and as its 2-bit mono twin. These functions keep both lists at equal counts and leave both
// at the same current index.
#include "colour/colour_conversion.h"
#include "imaging/lead.h"
#include "panel/panel_geometry.h"

namespace pv {

inline constexpr int kMaxOutputFrames = 90;

// The holders of the two lists and the work holder used to make mono frames.
struct OutputLists {
  TLEAD& colour;  // colour frames
  TLEAD& mono;    // mono frames
  TLEAD& grWk;    // work holder; carries nothing from one call to the next
};

// Adds `overlay` (saturating, per component; black adds nothing) to the source's picture and
// inserts the result at p into the colour list and its mono form, as the next frame of `run`, at p
// into the mono list (a run that converts its frames together makes it in MonoRun::Finish); both lists then
// stand at p. Storing into empty lists makes lists of one. A p outside 0..count appends. The caller keeps the
// frame limit. A source without a picture stores nothing. False, with the size, when a picture
// cannot be made: the lists may then hold a part of the frame, and are for throwing away.
Made StoreOutputFrame(OutputLists& lists, const TLEAD& source, const TLEAD& overlay, int p, MonoRun& run);

// The same for a frame on its own, with the dithering `dither`.
Made StoreOutputFrame(OutputLists& lists, const TLEAD& source, const TLEAD& overlay, int p,
                      DitherChoice dither);

// Inserts copies of frame a at b in both lists, then selects b in both. A b outside 0..count
// appends (and selects the appended frame); an a that is not a frame does nothing. False as for
// StoreOutputFrame.
Made DuplicateOutputFrame(OutputLists& lists, int a, int b);

// Moves every frame of `run`'s two lists to p in the matching lists of `lists` (a p outside
// 0..count appends), leaving the run's lists empty; both then stand at the last frame inserted.
// Returns its index, or the current index (-1 for empty lists) when `run` is empty.
int InsertOutputRun(OutputLists& lists, OutputLists& run, int p);

// Removes frame `index` from both lists; the following frames move down one index. An index that
// is not a frame does nothing.
void DeleteOutputFrame(OutputLists& lists, int index);

// Inserts the first `count` frames of `read` (as a panel file's reader leaves them) at p into both
// lists: the colour list takes each as a 24-bit frame, the mono list its 2-bit form (a frame of
// another depth reduced to the four panel greys without dithering) shown in the colours of
// `colourCode`, of which only the 6 bits of a colour code count. A count beyond the frames of
// `read` takes the frames there are. Both lists then stand at the last inserted frame; returns the
// position after it. `read` keeps its frames.
int InsertLoadedFrames(OutputLists& lists, TLEAD& read, int p, int count, int colourCode,
                       const PanelGeometry& panel);

// The 2-bit mono form of a loaded frame: a 2-bit frame as it is, any other reduced to the four panel
// greys without dithering. `scratch` carries nothing afterwards.
QImage PanelMonoFrame(const QImage& loaded, TLEAD& scratch);

// Drops both lists.
void ClearOutputFrames(OutputLists& lists);

}  // namespace pv
