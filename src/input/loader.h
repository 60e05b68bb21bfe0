#pragma once
// The picture and movie loader: turns a picture file, or a run of frames of an AVI movie, into
// 24-bit pictures held by an imaging holder, and tells how many frames a file has.
//
// File types go by the lower-cased extension: ".bmp", ".jpg", ".png" are still pictures, ".avi" a
// movie; nothing else is decoded here (".jpeg" included).
#include "imaging/lead.h"

#include <QString>

namespace pv {

// Loads a file into `control`. firstFrame is 1-based (0 counts as 1); frameCount, at least 1, is
// the most movie frames to load. Returns 0 on failure, 1 for a still picture, or the number of
// movie frames appended.
//
// A still picture replaces what the control held (Bitmap = 0, BitmapList = 0, then the picture as
// the current bitmap); a failed still decode leaves the control untouched. A movie goes through
// LoadMovieFrames.
int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount);

// Number of frames of a file: 1 for a still picture, the video stream's length for a movie, the
// page count that the imaging layer reports for other types; 0 when it cannot be told. Leading and
// trailing spaces and control characters of the name are ignored.
int FrameCountOf(const QString& fileName);

// Length of the chosen video stream of an AVI file (its stream header's length; when that is 0,
// libavformat's count of the stream's frames); 0 on any failure.
int CountMovieFrames(const QString& fileName);

// Appends up to frameCount frames of the chosen video stream, starting at firstFrame (1-based), to
// the control's bitmap list, one item per frame, and returns the number appended. The control's
// list and bitmap are released first, as soon as the file is found to exist. A run that fails
// part-way returns 0 and keeps the frames already appended. After a successful run the control's
// BitmapDelay becomes scale * 1000 / rate ms of the stream (unchanged when the rate is 0).
int LoadMovieFrames(TLEAD& control, const QString& fileName, int firstFrame, int frameCount);

}  // namespace pv
