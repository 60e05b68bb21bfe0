#include "input/movie_reader.h"

#include "input/avi_riff.h"
#include "input/loader.h"
#include "input/movie_decoder.h"

namespace pv {

MovieFrameReader::MovieFrameReader(const QString& fileName, int threads)
    : fileName_(fileName), decoder_(std::make_unique<MovieDecoder>()) {
  const InputKind kind = InputKindOf(fileName);
  if (kind == InputKind::kMovie) {
    opened_ = decoder_->openBest(fileName, threads);
  } else if (kind == InputKind::kAvi) {
    if (const auto headers = ReadAviHeadersFromFile(fileName)) {
      const int index = ChooseVideoStream(*headers);
      if (index >= 0) {
        const AviStreamHeader& h = headers->streams[static_cast<std::size_t>(index)];
        opened_ = decoder_->open(fileName, index, h.scale, h.rate, h.start, threads);
      }
    }
  }
  if (!opened_) decoder_.reset();
}

MovieFrameReader::~MovieFrameReader() = default;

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
  return (decoder_ ? decoder_->decodedFrames() : 0) + otherDecoded_;
}

}  // namespace pv
