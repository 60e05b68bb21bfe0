#pragma once
// Colour reduction to a given palette, with the dithering methods of the imaging holder.
//
// Every output pixel is the palette entry nearest (squared RGB distance, first entry on a tie) to
// the pixel's colour after dithering:
//   kDitherNone (0)    : the pixel's own colour.
//   kDitherBurkes (3)  : Burkes error diffusion, raster order, weights /32:
//                               *  8  4
//                         2  4  8  4  2
//   kDitherJarvis (6)  : Jarvis-Judice-Ninke error diffusion, raster order, weights /48:
//                               *  7  5
//                         3  5  7  5  3
//                         1  3  5  3  1
//   kDitherOrdered (7) : Bayer 8x8 threshold matrix added as an offset in (-1/2, 1/2) of the palette
//                        spacing (the mean per-channel distance from each entry to its nearest
//                        other entry), so flat colours on a palette entry stay exact.
// Error diffusion works on per-channel integer errors; the corrected colour is clamped to 0..255
// before the nearest entry is chosen. An unknown code behaves as 0.
#include <QImage>
#include <QList>

namespace pv::kernels {

// `source` reduced to an Indexed8 picture whose colour table is `palette` (1 to 256 entries).
// Grayscale8 sources are read as grey colours; RGB888 as it is; any other format as RGB32. A null
// source or an empty palette gives a null picture.
QImage reduceToPalette(const QImage& source, const QList<QRgb>& palette, int ditherCode);

}  // namespace pv::kernels
