#pragma once
// Colour reduction of a run of frames that keeps the still parts still: error diffusion changes the
// dots of unchanged areas from frame to frame (the error of the moving parts flows into them), so a
// frame is reduced with the dots of the previous one wherever its source has not changed.
#include <QImage>
#include <QList>

#include "imaging/dither_choice.h"

namespace pv::kernels {

// What one frame's reduction leaves for the next: the source colour each dot was last chosen for
// and the dots themselves. An empty memory starts a run.
struct StableDitherMemory {
  QImage reference;  // the source as the reduction read it (Grayscale8, RGB32 or RGB888)
  QImage dots;       // the previous result
  DitherChoice dither;  // what the dots were made with
};

// Per channel, how far a source colour may move from the one its dot was chosen for and still count
// as unchanged (movie compression noise and resampling jitter stay below it).
inline constexpr int kStableTolerance = 3;

// reduceToPalette for the next frame of a run. With an error diffusion method, a dot keeps its
// previous entry when its source and its eight neighbours are all within `tolerance` per channel of
// the colours they were last chosen for; the other dots are diffused as usual, and the error a kept
// dot makes (limited to half the largest palette spacing) is passed on like any other, so the
// average brightness of the changed parts stays right. The first frame of a run, a frame of another
// size, format, palette or method, and every method that is not an error diffusion give exactly
// reduceToPalette's result (the ordered methods and the nearest entry are stable by themselves).
// The optimised method, on a grey picture and palette, continues the same way: the kept dots start
// from their previous entries and change only where that lowers the eye-filtered error by more
// than a threshold, the others are searched afresh (optimisedHalftone with a SearchStart).
// `dither.stable` is not read: calling this is asking for it.
// `memory` is updated for the next frame.
QImage reduceToPaletteStable(const QImage& source, const QList<QRgb>& palette, DitherChoice dither,
                             StableDitherMemory& memory, int tolerance = kStableTolerance);

}  // namespace pv::kernels
