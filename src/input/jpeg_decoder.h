#pragma once
// JPEG decoding with libjpeg: baseline and progressive, colour, grey, CMYK and YCCK.
#include <QByteArray>
#include <QImage>

namespace pv {

// Decodes a whole JPEG stream to a 24-bit picture: QImage::Format_RGB888 for colour pictures
// (libjpeg writes the rows straight into it), Format_RGB32 for grey and CMYK. Returns a null picture
// when the data is not a complete JPEG picture, is corrupt or truncated, or exceeds
// kMaxPictureDots.
QImage DecodeJpeg(const QByteArray& data);

}  // namespace pv
