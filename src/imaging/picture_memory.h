#pragma once
// Checked picture allocation. Every picture the program makes goes through NewPicture or
// ConvertPicture: a picture whose memory is not there comes back null, and the first such failure
// since ClearPictureMemoryFailure() is kept (for every thread) so that the command which started the
// work can say "not enough memory for a W x H picture" instead of going on with a null or black
// picture.
#include <QImage>
#include <QSize>

#include <optional>

namespace pv {

// An uninitialised picture of the size and format; null, with the failure recorded,
// when it cannot be had.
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
// when it has that format already. Null, with the failure recorded, when memory runs out.
//
// QImage::convertToFormat spreads a large picture over Qt's thread pool and waits for the pieces;
// when memory is short no thread starts and it waits forever. Here the picture goes through it in
// bands small enough for Qt to convert them on the calling thread.
QImage ConvertPicture(const QImage& source, QImage::Format format);

// A detached copy of `picture` (shares no data); null, with the failure recorded, when it cannot be
// made.
QImage CopyPicture(const QImage& picture);

// Records that a picture of `size` could not be made (for allocations outside NewPicture, such as
// buffers of a kernel).
void RecordPictureMemoryFailure(QSize size);

// The size of the first picture that could not be made since the last clear.
std::optional<QSize> PictureMemoryFailure();
void ClearPictureMemoryFailure();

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
