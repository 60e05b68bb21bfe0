/*
 * Passes each request to a decoder obtained on construction and handed back on destruction;
 * without one, frames come singly through the picture loader, and plans and regions have no
 * effect.
 */
#include "input/movie_reader.h"

#include "input/loader.h"
#include "input/movie_decoder.h"

namespace pv {

MovieFrameReader::MovieFrameReader(const QString& fileName, int threads)
    : fileName_(fileName), threads_(threads), decoder_(OpenMovie(fileName, threads)) {}

MovieFrameReader::~MovieFrameReader() {
  if (decoder_) decoder_->plan({});  // a kept decoder serves whoever takes it next
  KeepMovie(fileName_, threads_, std::move(decoder_));
}

void MovieFrameReader::plan(const std::vector<int>& frames) {
  if (decoder_) decoder_->plan(frames);
}

QImage MovieFrameReader::frame(int n, const std::optional<QRect>& region) {
  if (decoder_) return decoder_->frameAt(n, region);
  // Animations that only Qt reads: through the loader, one frame at a time.
  TLEAD one;
  // The loader is asked with numbers from 1, so n = 0 becomes 1.
  if (LoadPicture(one, fileName_, n + 1, 1) != 1 || one.bitmapListCount() != 1) return {};
  return one.bitmapListItem(0);
}

std::vector<QImage> MovieFrameReader::frames(const std::vector<int>& numbers,
                                             const std::vector<std::optional<QRect>>& regions) {
  if (decoder_) return decoder_->framesAt(numbers, regions);
  std::vector<QImage> images;
  for (const int n : numbers) {
    QImage image = frame(n);
    // Stopping here keeps images[i] matched to numbers[i]: if 5 fails among 4, 5, 6, only 4 is
    // returned, and the short list tells the caller.
    if (image.isNull()) break;
    images.push_back(std::move(image));
  }
  return images;
}

// Without a decoder this is false, so SequenceFrameReader asks for one frame at a time.
bool MovieFrameReader::intraOnly() const { return decoder_ && decoder_->intraOnly(); }

QSize MovieFrameReader::frameSize() const { return decoder_ ? decoder_->frameSize() : QSize(); }

}  // namespace pv
