#pragma once
// Image effects. Each works per channel on RGB32 (Grayscale8 pictures on their one channel and
// stay grey; any other format is converted to RGB32). Strengths run from -1000 to 1000 (values
// outside are clamped); strength 0 leaves the picture exactly as it is, format included.
//
//   adjustIntensity(n): brightness offset, every channel c -> clamp(c + round(128 n / 1000)).
//                       n = 1000 lifts black to mid grey; n = -1000 takes white down to 127.
//   adjustContrast(n):  stretch around mid grey, c -> clamp(round(128 + (c - 128) * 2^(n / 500))).
//                       n = 1000 gives four times the contrast, n = -1000 a quarter (never flat).
//   sharpenPicture(n):  unsharp mask against a 3x3 binomial blur B (weights 1 2 1 / 2 4 2 / 1 2 1,
//                       edges clamped). n > 0: c -> clamp(round(c + (n / 500) (c - B))), amount
//                       up to 2. n < 0 blurs: c -> round(c + (-n / 1000) (B - c)), n = -1000 being
//                       the full blur.
//   invertPicture():    c -> 255 - c.
//   medianFilter(k):    per-channel median of the k x k neighbourhood (k odd, 3..15; an even k is
//                       taken as k + 1; k < 3 changes nothing), edges clamped.
#include <QImage>

namespace pv::kernels {

// Each returns false, the picture unchanged, when a picture of the picture's size that it needs
// cannot be made; a buffer it cannot have throws std::bad_alloc.
bool adjustIntensity(QImage& picture, int strength);
bool adjustContrast(QImage& picture, int strength);
bool sharpenPicture(QImage& picture, int strength);
bool invertPicture(QImage& picture);
bool medianFilter(QImage& picture, int neighbourhood);

}  // namespace pv::kernels
