#pragma once
// HEIF (HEIC) and AVIF stills through libheif: the file's primary image, which is the first image
// of a sequence and the one a collection names as its main picture, turned and mirrored as the
// file's transformation properties say (an iPhone photo comes out upright). An Exif orientation tag
// is left alone, as of a JPEG.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pv {

// The primary image as a 24-bit picture (QImage::Format_RGB888), alpha dropped; of more than 8 bits
// a channel, each value scaled to 0..255 with rounding. Null when the data is not a HEIF or AVIF
// file that decodes, or the picture exceeds kMaxPictureDots; also when its memory cannot be had
// (the picture memory failure then tells its size).
QImage DecodeHeif(const QByteArray& data);

// The size of the picture DecodeHeif makes of the data, read from its boxes without decoding; an
// empty size when they do not read.
QSize HeifSize(const QByteArray& data);

}  // namespace pv
