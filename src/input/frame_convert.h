#pragma once
// Decoded movie frames to upright 24-bit pictures: the stream's display matrix (quarter turns and
// mirrors) and swscale's conversion, of a whole frame or of only the part a reader takes.
#include <QImage>
#include <QRect>

#include <optional>
#include <utility>

extern "C" {
struct AVFrame;
struct AVStream;
struct SwsContext;
}

namespace pv {

// How a stream's frames are shown: the display matrix's turn and mirror as a signed permutation,
// x' = a x + c y, y' = b x + d y (then moved to start at 0).
struct Orientation {
  int a = 1, b = 0, c = 0, d = 1;
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
  bool swapsSides() const { return a == 0; }
  // Where the coded frame's origin goes, for a frame of w x h.
  std::pair<int, int> offset(int w, int h) const {
    return {-(std::min(0, a) * (w - 1) + std::min(0, c) * (h - 1)),
            -(std::min(0, b) * (w - 1) + std::min(0, d) * (h - 1))};
  }
};

// The stream's display matrix as an orientation; none (identity) for anything but quarter turns
// and mirrors.
Orientation OrientationOf(const AVStream* stream);

// Converts a decoded frame with the cached context `sws`; a null picture on failure. With a region
// of the upright picture, only the frame's part under it (and a margin) is converted and the rest
// of the picture is black (and, for a large picture, takes no memory); an empty region converts
// nothing.
QImage ConvertFrame(const AVFrame* frame, SwsContext*& sws, const Orientation& orientation,
                    const std::optional<QRect>& region = {});

}  // namespace pv
