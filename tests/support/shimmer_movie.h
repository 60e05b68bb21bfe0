#pragma once
// The movie that shows error diffusion's shimmer: a still, textured background and one box that
// moves across it, 4 pixels a frame. Made into 160 x 54 dots by a fixed full-frame cut from frame 1
// to frame kShimmerFrames, every output frame shows its own movie frame; the figures below tell how
// much the dots away from the box change from frame to frame.
#include <QImage>
#include <QString>

#include <vector>

namespace pv::test {

inline constexpr int kShimmerWidth = 320;  // twice the panel, so the cut is resampled
inline constexpr int kShimmerHeight = 108;
inline constexpr int kShimmerFrames = 60;

// Movie frame `index` (0-based).
QImage ShimmerFrame(int index);

// Writes the movie as an MJPEG AVI (25 frames a second); false when it cannot be written.
bool WriteShimmerMovie(const QString& path);

struct ShimmerFigures {
  double stillChanged = 0;     // share of the still dots that change, mean over consecutive frames
  double maxStillChanged = 0;  // the largest share of one pair of frames
  double stillMean = 0;        // mean level (0..3) of the still dots over all frames
  double boxChanged = 0;       // share of the dots under the box (in either frame of a pair) that change
};

// The figures of a run of 160 x 54 mono frames (Indexed8, value = level) made from the movie. The
// still dots are those farther than 10 dots (20 movie pixels: a macroblock of the movie's coding
// and a dot) from anywhere the box goes.
ShimmerFigures MeasureShimmer(const std::vector<QImage>& frames);

}  // namespace pv::test
