#pragma once
// The memory of pictures that are no longer needed, given to the pictures made next. A large
// picture's fresh memory costs a fault of the system for every page before it is written (a
// 4K frame about 15 ms, three times its conversion); a buffer still mapped costs none.
//
// Large pictures of NewPictureWithSlack are made here (MakeReusablePicture), so that their buffers
// are known with their sizes. While a PictureReuse lives, a picture made through
// MakeReusablePicture on its thread takes the buffer of one of its spares that holds enough bytes
// and that no other picture shares, instead of new memory. Other threads do not take them: the
// spares of one reader are not used up by another that runs beside it.
#include <QImage>

#include <cstddef>
#include <vector>

namespace pv {

// From this size on, pictures are made reusable.
inline constexpr std::size_t kReusableBytes = std::size_t{1} << 20;

// A picture of the size and format over `bytes` bytes of uninitialised memory (at least the rows'),
// a spare's when one fits; null when the memory cannot be had.
QImage MakeReusablePicture(int width, int height, qsizetype bytesPerLine, QImage::Format format,
                           std::size_t bytes);

class PictureReuse {
 public:
  // Offers `spares` to the pictures made on this thread while this lives (the one made last on a
  // thread offers its spares). Pictures that were not made through MakeReusablePicture are only
  // held until the end.
  explicit PictureReuse(std::vector<QImage> spares);
  // The spares not taken are released here.
  ~PictureReuse();
  PictureReuse(const PictureReuse&) = delete;
  PictureReuse& operator=(const PictureReuse&) = delete;

  // Spares taken so far (for tests).
  int taken() const;

 private:
  struct Spare;
  std::vector<Spare> spares_;
  std::vector<QImage> held_;
  int offered_ = 0;
  PictureReuse* outer_ = nullptr;  // the one this one stands in for on its thread

  friend QImage MakeReusablePicture(int, int, qsizetype, QImage::Format, std::size_t);
};

}  // namespace pv
