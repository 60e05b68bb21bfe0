#pragma once
// Device colour conversion: the four panel greys, the reduction of a picture to a 2-bit mono frame
// with the chosen dithering, the 6-bit device colour code and the colour ramp that shows a mono
// frame in that colour.
#include <QRgb>

#include <array>

#include "imaging/kernels/dither_stable.h"
#include "imaging/lead.h"
#include "panel/panel_geometry.h"

namespace pv {

// Grey i of a mono frame stands for brightness level i (0x00RRGGBB).
inline constexpr std::array<QRgb, 4> kPanelGreys{0x000000u, 0x555555u, 0xAAAAAAu, 0xFFFFFFu};

// The mono colour at start-up: white.
inline constexpr int kDefaultMonoColourCode = 63;

// Reduces the 24-bit picture of `grWk` in place to a mono frame: the value plane (the largest of
// red, green and blue) reduced to the four panel greys with `dither` (its `stable` is for runs of
// frames: a lone frame ignores it). The result is an Indexed8 picture with a 4-entry grey table
// (BitmapBits 2). A holder without a picture is left alone. False, with the size, when a picture
// cannot be made.
Made ToMonochrome(TLEAD& grWk, DitherChoice dither);

// The mono conversion of a run of frames in their order (a creation, the re-dithering of all
// frames). Without `stable` every frame is converted as ToMonochrome converts it; with it, the first
// frame too, and each later one keeps the previous frame's dots wherever its value plane has not
// changed (kernels::reduceToPaletteStable).
class MonoRun {
 public:
  // `threads`: how many frames of a run without `stable` Add leaves to Finish to convert at once
  // (0: one per core); 1 converts every frame as it is added. A stable run converts in order.
  explicit MonoRun(DitherChoice dither, int threads = 1) : dither_(dither), threads_(threads) {}

  // The mono form of grWk's picture, as the next frame of the run.
  Made ToMonochrome(TLEAD& grWk);

  // The same, or, where the frames are independent and converted several at once, nothing yet:
  // grWk keeps its picture, which stands in the mono list until Finish.
  Made Add(TLEAD& grWk);

  // Makes every mono frame that Add left: item i of `mono` from item i of `colour` (lists of equal
  // length, the frames added in them), on up to `threads` threads, and converts `grWk`, which holds
  // the last frame added, as Add would have. The results are those of ToMonochrome whatever the
  // number of threads. False, with the size of the first frame's picture that could not be made
  // (each thread hands its frames' outcomes back with them), when a picture cannot be made; the
  // lists are then as they were, or, for a failure while they were written, for throwing away.
  Made Finish(const TLEAD& colour, TLEAD& mono, TLEAD& grWk);

  DitherChoice dither() const { return dither_; }

 private:
  bool Deferred() const { return !dither_.stable && threads_ != 1; }

  DitherChoice dither_;
  int threads_;
  kernels::StableDitherMemory memory_;
};

// The colour ramp of a device colour code: entry i = (R*i/3, G*i/3, B*i/3) as 0x00RRGGBB, where R is
// the red level of the code's red value, G and B likewise. Each division truncates and each
// component is taken modulo 256. Levels at or above a primary's count are 0. Only the low 6 bits
// of the code are used.
std::array<QRgb, 4> ColourRamp(int code, const PanelGeometry& geometry);

// Sets palette entries 0..3 of the holder's current picture to the colour ramp of `code`. Only a
// 2-bit mono frame is changed; any other holder is left alone.
void ApplyColourRamp(TLEAD& lead, int code, const PanelGeometry& geometry);

struct ColourParts {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// red * 16 + green * 4 + blue, each part first brought into 0..3 (clamped).
int ColourCodeOf(int red, int green, int blue);

// The 2-bit red, green and blue values of a code (only its low 6 bits count).
ColourParts SplitColourCode(int code);

}  // namespace pv
