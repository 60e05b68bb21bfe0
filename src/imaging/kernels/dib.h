#pragma once
// Decoding of a packed device-independent bitmap: a BITMAPINFOHEADER (biSize >= 40 bytes; a
// larger header is skipped by its biSize), the colour table, then the pixel rows, each padded to
// 4 bytes, bottom-up for a positive height and top-down for a negative one.
// Accepted: BI_RGB with 1, 4 or 8 bits (paletted), 16 bits (X1R5G5B5), 24 and 32 bits (B, G, R
// bytes). Every size is checked against the data length; anything inconsistent is refused.
#include <QByteArray>
#include <QImage>

namespace pv::kernels {

// The bitmap as RGB32, or a null picture when the data is not a valid packed bitmap or holds more
// than kMaxPictureDots dots. A palette index beyond the colour table reads as black.
QImage decodePackedDib(const QByteArray& packedDib);

}  // namespace pv::kernels
