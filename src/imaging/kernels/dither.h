#pragma once
// Colour reduction to a given palette, with the dithering methods of the imaging holder.
//
// Every output pixel is the palette entry nearest (squared RGB distance, first entry on a tie) to
// the pixel's colour after dithering:
//   DitherMethod::kNearest : the pixel's own colour.
//   Error diffusion, raster order (* is the current dot, the weights' divisor in brackets):
//     FloydSteinberg [16]                 Stucki [42]                   Burkes [32]
//              *  7                              *  8  4                       *  8  4
//           3  5  1                        2  4  8  4  2                 2  4  8  4  2
//                                          1  2  4  2  1
//     Sierra [32]                         Jarvis [48]                   Atkinson [8]
//              *  5  3                           *  7  5                       *  1  1
//        2  4  5  4  2                     3  5  7  5  3                    1  1  1
//           2  3  2                        1  3  5  3  1                       1
//     SierraLite [4]
//              *  2
//           1  1
//   Ordered dithering: a threshold matrix of n x n ranks, the cell of rank m adding
//   ((2m + 1) / (2 n^2) - 1/2) of the palette spacing (the mean per-channel distance from each entry
//   to its nearest other entry), so flat colours on a palette entry stay exact:
//     kBayer2, kBayer4, kOrdered: Bayer 2x2, 4x4 and 8x8;
//     kBlueNoise: a 64x64 void-and-cluster mask made at build time by
//     tools/blue_noise/make_blue_noise.cpp.
//   kOptimised: optimisedHalftone (dither_search.h) with the choice's eye width, for a grey picture
//   on a palette of greys; other pictures and palettes get serpentine Floyd-Steinberg.
// Error diffusion works on per-channel integer errors; the corrected colour is clamped to 0..255
// before the nearest entry is chosen. With `serpentine`, error diffusion scans odd rows right to left
// with the kernel mirrored; the other methods ignore it, as the reduction of one picture ignores
// `stable`.
#include <QImage>
#include <QList>

#include "imaging/dither_choice.h"

namespace pv::kernels {

// `source` reduced to an Indexed8 picture whose colour table is `palette` (1 to 256 entries).
// Grayscale8 sources are read as grey colours; RGB888 as it is; any other format as RGB32. A null
// source or an empty palette gives a null picture, as does a picture that cannot be made.
QImage reduceToPalette(const QImage& source, const QList<QRgb>& palette, DitherChoice dither);

}  // namespace pv::kernels
