#pragma once
// PNG decoding with libpng, from a whole file held in memory.
#include <QByteArray>
#include <QImage>

namespace pv {

// True when the data begins with the 8-byte PNG signature.
bool HasPngSignature(const QByteArray& data);

// Decodes a PNG to a 24-bit picture (QImage::Format_RGB32): palette, grey, 16-bit and
// transparency-key pictures are converted to 8-bit RGB; an alpha channel is stripped, keeping the
// colours stored under transparent pixels. Returns a null picture for data without the signature,
// corrupt or truncated data, or a picture beyond kMaxPictureDots.
QImage DecodePng(const QByteArray& data);

}  // namespace pv
