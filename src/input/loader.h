#pragma once
// The picture and movie loader: turns a picture file, or a run of frames of an AVI movie, into
// 24-bit pictures held by an imaging holder, and tells how many frames a file has.
//
// File types go by the lower-cased extension (the table of file_types.h): ".bmp", ".jpg", ".png"
// have decoders of their own; ".avi" is a movie whose stream is chosen from its RIFF headers; the
// common movie containers and animations go through libavformat; other still types through Qt's
// image readers. Only regular files are read.
#include "imaging/lead.h"
#include "input/file_types.h"
#include "input/load_failure.h"
#include "input/movie_decoder.h"

#include <QString>

#include <limits>
#include <memory>

namespace pv {

// The most bytes of pictures one movie window may hold: half the physical memory.
qint64 MovieWindowBudget();

// The import's test load: loads the file's first frame into `probe` exactly as the frame store
// will (LoadPicture), then empties the probe's list. Nothing when it loads, else the failure
// (LoadFailureValue: error 1 for a file that is not a regular file, 7 for everything else, the
// reason, the file and, for a memory failure, the picture that could not be made).
Failure TestLoadFile(TLEAD& probe, const QString& fileName);

// The size of a movie's pictures when the memory its decoder needs for them cannot be had now (a
// decoder that runs out says only that it failed); an empty size when it can, when the movie does
// not tell, and for a file that is not a movie.
QSize UnmadeMoviePicture(const QString& fileName);

// The import's check of a file: of a still picture only its header (its size, within
// kMaxPictureDots), so that it is decoded when it is shown or the creation reaches it; of a still
// whose header does not read and of a movie, TestLoadFile. Nothing when it passes, else as
// TestLoadFile.
Failure TestLoadHeader(TLEAD& probe, const QString& fileName);

// Loads a file into `control`. firstFrame is 1-based (0 counts as 1); frameCount, at least 1, is
// the most movie frames to load. Returns 0 on failure, 1 for a still picture, or the number of
// movie frames appended.
//
// A still picture replaces what the control held (Bitmap = 0, BitmapList = 0, then the picture as
// the current bitmap); a failed still decode leaves the control untouched. A movie goes through
// LoadMovieFrames.
int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount);

// A still picture file (InputKindOf kStill) decoded as LoadPicture stores it, without the copy for
// a holder and without keeping it for the next load; null when it does not load. Of a ".jpg" only
// the rows from firstRow up to endRow are made, the others left black (DecodeJpegRows); other
// types are made whole. Thread-safe.
QImage DecodeStillFile(const QString& fileName, int firstRow = 0,
                       int endRow = std::numeric_limits<int>::max());

// The size of the picture DecodeStillFile gives of a still picture file, from its header, without
// decoding; an empty size when the header does not read. It reads the first bytes of a JPEG (all of
// it when its header lies further), a HEIF's or AVIF's boxes, and what Qt's reader of the type reads
// to tell the size.
QSize StillHeaderSize(const QString& fileName);

// Whether DecodeStillFile makes only the rows asked of the file (a ".jpg"), not the whole picture.
bool DecodesStillRows(const QString& fileName);

// Number of frames of a file: 1 for a still picture, the video stream's length for a movie, the
// page count that the imaging layer reports for other types; 0 when it cannot be told. Leading and
// trailing spaces and control characters of the name are ignored.
int FrameCountOf(const QString& fileName);

// Length of the video stream of a movie: for an AVI its stream header's length, but no more than
// the stream's index entries (a header may overstate it); for other containers the container's
// frame count, else the stream's packets counted through. 0 on any failure.
int CountMovieFrames(const QString& fileName);

// A decoder open on the movie (an AVI's chosen stream, another container's best one) with
// `threads` threads: the one kept from the file's last use when it matches, else a new one. Null
// when the file does not open; *failure then says why. One use at a time: hand it back with
// KeepMovie, which keeps it for the next use (the last one only).
std::unique_ptr<MovieDecoder> OpenMovie(const QString& fileName, int threads,
                                        MovieDecoder::Failure* failure = nullptr);
void KeepMovie(const QString& fileName, int threads, std::unique_ptr<MovieDecoder> decoder);

// Appends up to frameCount frames of the chosen video stream, starting at firstFrame (1-based), to
// the control's bitmap list, one item per frame, and returns the number appended. The control's
// list and bitmap are released first, as soon as the file is found to exist. A run that fails
// part-way returns 0 and keeps the frames already appended. After a successful run the control's
// BitmapDelay becomes scale * 1000 / rate ms of the stream (unchanged when the rate is 0).
int LoadMovieFrames(TLEAD& control, const QString& fileName, int firstFrame, int frameCount);
// The same on a decoder of `threads` threads (0: one per core), kept for a reader of as many.
int LoadMovieFrames(TLEAD& control, const QString& fileName, int firstFrame, int frameCount, int threads);

}  // namespace pv
