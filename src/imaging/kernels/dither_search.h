#pragma once
// The optimised halftone: a search for the dots whose picture, as the eye sees it, is nearest the
// continuous grey. The eye is a Gaussian blur of `sigma` dots (normalised, truncated at 4 sigma);
// the error is the blurred difference between the dots and the target, counted over the frame's
// dots with no difference outside the frame. The search changes one dot to another level it may
// take (a toggle) or exchanges the levels of two neighbours (a swap) whenever that lowers the
// error, pass after pass, until a pass changes nothing or the pass limit is reached. Each trial
// costs a few operations: the blurred error correlated with the blur is kept for every dot and
// updated around each change from the blur's autocorrelation, which is computed for the frame's
// edges exactly (the Gaussian is separable, so the frame's sums are products of two row sums).
#include <QImage>
#include <QList>

#include <cstdint>
#include <vector>

namespace pv::kernels {

// The search over levels, on plain arrays (row by row, width x height).
struct LevelSearch {
  int width = 0;
  int height = 0;
  std::vector<float> target;  // the grey of each dot
  std::vector<float> levels;  // the greys a dot may show, ascending
  std::vector<uint8_t> low;   // per dot: the lowest level index it may take
  std::vector<uint8_t> high;  // per dot: the highest level index it may take
  std::vector<uint8_t> dots;  // per dot: its level index; the start, then the result
  // Per dot, optional: a change of a marked dot (or a swap with one) must lower the error by more
  // than `markedThreshold` (squared grey units summed over the frame) to be made.
  std::vector<uint8_t> marked;
  float markedThreshold = 0;
  float sigma = 1.0f;
  int maxPasses = 12;
};

// Runs the search; returns the number of passes made. Every dot stays within its range.
int SearchLevels(LevelSearch& search);

// What a frame of a stable run starts from: its previous dots and which of them to keep unless a
// change lowers the error by more than the threshold.
struct SearchStart {
  const QImage* previous = nullptr;            // Indexed8 dots on the same palette
  const std::vector<uint8_t>* kept = nullptr;  // 1 per kept dot, row by row
};

// The optimised halftone of a Grayscale8 picture on a palette of greys: every dot takes one of the
// two palette greys around its own grey (a grey on a palette grey takes that grey), starting from a
// serpentine Floyd-Steinberg diffusion within those pairs. With `start`, every dot starts from its
// previous entry instead (or the nearer of its pair when that is no longer one of the pair), and a
// kept dot changes only where that lowers the error by more than a threshold, so still parts keep
// their dots and changed parts are searched afresh. A null picture when the picture cannot be made.
QImage optimisedHalftone(const QImage& grey, const QList<QRgb>& palette, float sigma,
                         const SearchStart& start = {});

}  // namespace pv::kernels
