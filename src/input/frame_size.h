#pragma once
// The size of a movie's pictures as its container tells it, without decoding a frame.
#include <QSize>
#include <QString>

namespace pv {

// Width and height of the video stream the loader would choose (the container's header: no frame
// is decoded); an empty size when the file is not a movie or does not tell.
QSize MovieFrameSize(const QString& fileName);

}  // namespace pv
