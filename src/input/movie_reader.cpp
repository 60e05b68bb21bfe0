#include "input/movie_reader.h"

#include "input/loader.h"
#include "input/movie_decoder.h"

namespace pv {

MovieFrameReader::MovieFrameReader(const QString& fileName, int threads)
    : fileName_(fileName), threads_(threads), decoder_(OpenMovie(fileName, threads)) {
  // A decoder kept from an earlier use counts from here on.
  if (decoder_) decodedBefore_ = decoder_->decodedFrames();
}

MovieFrameReader::~MovieFrameReader() { KeepMovie(fileName_, threads_, std::move(decoder_)); }

QImage MovieFrameReader::frame(int n) {
  if (decoder_) return decoder_->frameAt(n);
  // Animations that only Qt reads: through the loader, one frame at a time.
  TLEAD one;
  if (LoadPicture(one, fileName_, n + 1, 1) != 1 || one.bitmapListCount() != 1) return {};
  otherDecoded_ += n + 1;
  return one.bitmapListItem(0);
}

QSize MovieFrameReader::frameSize() const { return decoder_ ? decoder_->frameSize() : QSize(); }

std::int64_t MovieFrameReader::decodedFrames() const {
  return (decoder_ ? decoder_->decodedFrames() - decodedBefore_ : 0) + otherDecoded_;
}

}  // namespace pv
