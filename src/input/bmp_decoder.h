#pragma once
// BMP decoding with Qt's bitmap reader.
#include <QByteArray>
#include <QImage>

namespace pv {

// Decodes a Windows bitmap to a 24-bit picture (QImage::Format_RGB32). Returns a null picture for
// data that is not a readable bitmap or a picture beyond kMaxPictureDots.
QImage DecodeBmp(const QByteArray& data);

}  // namespace pv
