#pragma once
// Checked picture allocation. Every picture the program makes goes through NewPicture or
// ConvertPicture: a picture whose memory is not there comes back null. The operations built on them
// hand the failure back as a value (Made: the size of the picture that could not be made), up to the
// command that started the work, which says "not enough memory for a W x H picture" instead of going
// on with a null or black picture.
#include <QImage>
#include <QSize>

#include <utility>

#include "imaging/failure.h"

namespace pv {

// A memory failure as the core reports it: kErrorNotLoaded, reason "NoMemory", the picture of
// `size` that could not be made.
Failure NoMemoryFailure(QSize size);

// What an operation that makes pictures gives back: done, or the failure of the first picture it
// could not make for want of memory (NoMemoryFailure of its size). True when done. A plain value
// (the failure is made when asked for), cheap to give back from the operations on single dots.
class Made {
 public:
  Made() = default;
  static Made NoRoomFor(QSize size) { return Made(size); }
  // Done when `picture` was made, else the failure of a picture of `size`.
  static Made Of(const QImage& picture, QSize size) { return picture.isNull() ? NoRoomFor(size) : Made(); }

  explicit operator bool() const { return !failed_; }
  Failure failure() const { return failed_ ? NoMemoryFailure(unmade_) : Failure{}; }
  QSize Unmade() const { return unmade_; }  // empty when done

 private:
  explicit Made(QSize unmade) : unmade_(unmade), failed_(true) {}
  QSize unmade_;
  bool failed_ = false;
};

// A picture a kernel made, or the failure of the one it could not make.
struct MadePicture {
  QImage picture;  // null when not made
  Made made;

  static MadePicture Of(QImage picture, QSize size) {
    const Made made = Made::Of(picture, size);
    return {std::move(picture), made};
  }
};

// An uninitialised picture of the size and format; null when it cannot be had.
QImage NewPicture(int width, int height, QImage::Format format);

// As NewPicture, with `slack` bytes of room after the last row for writers whose block writes run
// past it (swscale's vector code).
QImage NewPictureWithSlack(int width, int height, QImage::Format format, qsizetype slack);

// As NewPictureWithSlack, every byte zero (black). A large picture's memory is had from the system
// only where it is written, so a picture of which a reader fills a part costs about that part; its
// buffer is used again for the next such picture of its size, cleared where it was written.
QImage NewZeroPicture(int width, int height, QImage::Format format, qsizetype slack);

// Tells that of a picture from NewZeroPicture only bytes from .. to (of its buffer, from its first
// row) were written, so that only those are cleared when its buffer is used again; without it, all
// of them are.
void SetZeroPictureWritten(const QImage& picture, qsizetype from, qsizetype to);

// `source` in `format` (not an indexed format), converted on the calling thread; the source itself
// when it has that format already. Null when memory runs out (for a picture of the source's size).
//
// QImage::convertToFormat spreads a large picture over Qt's thread pool and waits for the pieces;
// when memory is short no thread starts and it waits forever. Here the picture goes through it in
// bands small enough for Qt to convert them on the calling thread.
QImage ConvertPicture(const QImage& source, QImage::Format format);

// A detached copy of `picture` (shares no data); null when it cannot be made.
QImage CopyPicture(const QImage& picture);

// Whether `bytes` of memory for a picture of `size` can be had now (a trial, given back at once):
// for a decoder in a library that says only that it failed, whether memory was the cause.
bool RoomForPicture(QSize size, qint64 bytes);

// While one lives, every picture of at least `dots` dots fails to be made, as it would when memory
// is short. For tests.
class PictureAllocationFault {
 public:
  explicit PictureAllocationFault(qint64 dots);
  ~PictureAllocationFault();
  PictureAllocationFault(const PictureAllocationFault&) = delete;
  PictureAllocationFault& operator=(const PictureAllocationFault&) = delete;

 private:
  qint64 previous_;
};

}  // namespace pv
