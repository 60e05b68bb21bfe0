#pragma once
// JPEG decoding with libjpeg: baseline and progressive, colour, grey, CMYK and YCCK.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pv {

// Decodes a whole JPEG stream to a 24-bit picture: QImage::Format_RGB888 for colour pictures
// (libjpeg writes the rows straight into it), Format_RGB32 for grey and CMYK. Returns a null picture
// when the data is not a complete JPEG picture, is corrupt or truncated, or exceeds
// kMaxPictureDots.
QImage DecodeJpeg(const QByteArray& data);

// As DecodeJpeg, but only the rows from firstRow up to endRow (clamped to the picture) are decoded,
// the others left black; the data is read to its end all the same, so that a damaged picture fails
// as with DecodeJpeg. The rows made are those of DecodeJpeg's picture, byte for byte.
QImage DecodeJpegRows(const QByteArray& data, int firstRow, int endRow);

// The size of the picture DecodeJpeg makes of the data, from its header alone; an empty size when
// the header does not read.
QSize JpegSize(const QByteArray& data);

}  // namespace pv
