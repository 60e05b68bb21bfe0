#include "input/sequence_reader.h"

#include "input/movie_reader.h"

namespace pv {

std::vector<SequenceFile> SequenceOf(const TFrameControl& store) {
  std::vector<SequenceFile> files;
  for (const TFrameData* f = store.Head(); f != nullptr; f = f->Next)
    if (f->FrameCount > 0) files.push_back({f->FileName, f->FirstFrame, f->FrameCount, f->IsStill()});
  return files;
}

SequenceFrameReader::SequenceFrameReader(std::vector<SequenceFile> files, int threads)
    : files_(std::move(files)), threads_(threads) {
  for (const SequenceFile& f : files_) total_ = std::max(total_, f.firstFrame + f.frameCount);
}

SequenceFrameReader::~SequenceFrameReader() = default;

void SequenceFrameReader::Plan(std::vector<int> frames) { plan_ = std::move(frames); }

const SequenceFile* SequenceFrameReader::FileOf(int n) const {
  for (const SequenceFile& f : files_)
    if (n >= f.firstFrame && n < f.firstFrame + f.frameCount) return &f;
  return nullptr;
}

QImage SequenceFrameReader::Fail(int n, const SequenceFile* file, LoadFailure why) {
  if (failedFrame_ == 0) {
    failedFrame_ = n + 1;
    failedFile_ = file != nullptr ? file->fileName : QString();
    failure_ = why;
  }
  return {};
}

QImage SequenceFrameReader::Frame(int n) {
  const SequenceFile* f = FileOf(n);
  if (Cancelled()) return Fail(n, f, LoadFailure::kCancelled);
  if (f == nullptr) return Fail(n, f, LoadFailure::kFrameNotDecoded);
  for (const auto& [number, picture] : kept_)
    if (number == n) return picture;

  if (planned_ < plan_.size() && plan_[planned_] == n) ++planned_;
  QImage frame;
  if (f->still) {
    frame = Still(*f);
    if (frame.isNull()) return Fail(n, f, LoadFailure::kDamaged);
  } else {
    frame = MovieOf(*f).frame(n - f->firstFrame);
    if (frame.isNull()) return Fail(n, f, LoadFailure::kFrameNotDecoded);
  }
  // Stills the rest of the plan does not ask for are let go.
  if (!plan_.empty())
    std::erase_if(stills_, [this](const auto& still) { return !StillWanted(still.first); });
  if (kept_.size() == kKeptFrames) kept_.erase(kept_.begin());
  kept_.emplace_back(n, frame);
  return frame;
}

MovieFrameReader& SequenceFrameReader::MovieOf(const SequenceFile& file) {
  if (!movie_ || movie_->fileName() != file.fileName) {
    closedDecoded_ += movie_ ? movie_->decodedFrames() : 0;
    movie_ = std::make_unique<MovieFrameReader>(file.fileName, threads_);
  }
  return *movie_;
}

bool SequenceFrameReader::StillWanted(const QString& fileName) const {
  for (std::size_t i = planned_; i < plan_.size(); ++i) {
    const SequenceFile* f = FileOf(plan_[i]);
    if (f != nullptr && f->fileName == fileName) return true;
  }
  return false;
}

QImage SequenceFrameReader::Still(const SequenceFile& file) {
  for (const auto& [name, picture] : stills_)
    if (name == file.fileName) return picture;
  TLEAD still;
  if (LoadPicture(still, file.fileName, 1, 1) != 1 || !still.hasBitmap()) return {};
  stills_.emplace_back(file.fileName, still.bitmap());
  return still.bitmap();
}

QSize SequenceFrameReader::FrameSize(int n) {
  const SequenceFile* f = FileOf(n);
  if (f != nullptr && !f->still && !Cancelled()) {
    const QSize size = MovieOf(*f).frameSize();
    if (size.isValid()) return size;
  }
  return Frame(n).size();
}

TLEAD& SequenceFrameReader::Select(int n) {
  const QImage frame = Frame(n);
  picture_.clearBitmap();
  picture_.clearBitmapList();
  if (!frame.isNull()) picture_.setBitmap(frame);
  return picture_;
}

std::int64_t SequenceFrameReader::DecodedFrames() const {
  return closedDecoded_ + (movie_ ? movie_->decodedFrames() : 0);
}

int ChainSource::LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) {
  const InputKind kind = InputKindOf(fileName);
  const bool movie = kind != InputKind::kStill && kind != InputKind::kUnsupported;
  return pv::LoadPicture(control, fileName, firstFrame, movie ? std::min(frameCount, 1) : frameCount);
}

int ChainSource::FrameCountOf(const QString& fileName) { return pv::FrameCountOf(fileName); }

}  // namespace pv
