#include "input/sequence_reader.h"

#include "imaging/picture_memory.h"
#include "input/movie_reader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace pv {

std::vector<SequenceFile> SequenceOf(const TFrameControl& store) {
  std::vector<SequenceFile> files;
  for (const TFrameData* f = store.Head(); f != nullptr; f = f->Next) {
    if (f->FrameCount <= 0) continue;
    SequenceFile file{f->FileName, f->FirstFrame, f->FrameCount, f->IsStill(), {}};
    if (file.still && f->Lead->hasBitmap()) file.picture = f->Lead->bitmap();
    files.push_back(std::move(file));
  }
  return files;
}

SequenceFrameReader::SequenceFrameReader(std::vector<SequenceFile> files, int threads)
    : files_(std::move(files)), threads_(threads) {
  for (const SequenceFile& f : files_) total_ = std::max(total_, f.firstFrame + f.frameCount);
}

struct SequenceFrameReader::Ahead {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<int, QImage>> ready;  // the plan's next frames, in its order; null: failed
  std::size_t room = 2;                      // the most pictures ready at once
  std::size_t batch = 1;                     // frames decoded together (side by side)
  bool stop = false;
  bool done = false;

  // The pictures the ready frames hold: the frames of one still in a row share one.
  std::size_t Pictures() const {
    std::size_t n = 0;
    for (std::size_t k = 0; k < ready.size(); ++k)
      if (k == 0 || ready[k].second.cacheKey() != ready[k - 1].second.cacheKey()) ++n;
    return n;
  }
};

SequenceFrameReader::~SequenceFrameReader() { StopAhead(); }

void SequenceFrameReader::Plan(std::vector<FramePart> frames) {
  StopAhead();
  parts_ = std::move(frames);
  asked_ = 0;
  plan_.clear();
  for (const FramePart& p : parts_) plan_.push_back(p.frame);
  if (movie_) movie_->plan(PlannedFramesOf(movie_->fileName()));
  if (plan_.empty()) return;
  // Frames ready ahead, of the parts the plan takes (only those take memory): of a movie, what fits
  // in about 96 MiB, 2 to 8 of them; of whole stills, about 16 MiB, as each decoded side by side
  // also leaves its thread's heap holding about a picture more. An intra-only movie's frames are decoded
  // side by side, each by a decoder of its own that holds its decoded frame besides (about two bytes
  // a dot: 4:2:0 takes 1.5, 4:4:4 3): as many as fit in about 48 MiB with those, 2 to 8, decoded
  // together once all the frames before them but one are taken.
  const QSize size = FrameSize(plan_.front());
  ahead_ = std::make_unique<Ahead>();
  const SequenceFile* first = FileOf(plan_.front());
  const bool still = first != nullptr && first->still;
  const qint64 whole = qint64{size.width()} * size.height();
  qint64 dots = whole;
  if (first != nullptr && !still)
    if (const std::optional<QRect> region = RegionOf(plan_.front(), *first))
      dots = qint64{region->width()} * region->height();
  // A JPEG still made only in the rows taken holds memory there alone, and its decode leaves little
  // on its thread's heap: about 64 MiB of them wait, decoded side by side.
  const bool rowsOnly = still && DecodesStillRows(first->fileName);
  if (rowsOnly) {
    const Rows rows = RowsOf(plan_.front(), *first);
    dots = qint64{size.width()} *
           std::clamp(std::min(rows.end, size.height()) - rows.first, 1, std::max(size.height(), 1));
  }
  constexpr qint64 kMiB = 1024 * 1024;
  const qint64 bytes = std::max<qint64>(dots * 3, 1);
  const auto fitting = [](qint64 budget, qint64 each) {
    return static_cast<std::size_t>(std::clamp<qint64>(budget / each, 2, 8));
  };
  ahead_->room = fitting((rowsOnly ? 64 : still ? 16 : 96) * kMiB, bytes);
  if (first != nullptr && !still && MovieOf(*first).intraOnly()) {
    ahead_->batch = fitting(48 * kMiB, bytes + 2 * whole);
    ahead_->room = ahead_->batch + 1;
  }
  try {
    ahead_->thread = std::thread([this] { RunAhead(); });
  } catch (const std::system_error&) {
    ahead_.reset();
  }
}

void SequenceFrameReader::StopAhead() {
  if (!ahead_) return;
  {
    const std::lock_guard lock(ahead_->mutex);
    ahead_->stop = true;
  }
  ahead_->changed.notify_all();
  if (ahead_->thread.joinable()) ahead_->thread.join();
  ahead_.reset();
}

void SequenceFrameReader::RunAhead() {
  try {
    ReadAhead();
  } catch (const std::bad_alloc&) {
    // Memory ran out ahead: the frames not read yet are read when asked, where a failure is told.
  }
  {
    const std::lock_guard lock(ahead_->mutex);
    ahead_->done = true;
  }
  ahead_->changed.notify_all();
}

void SequenceFrameReader::ReadAhead() {
  Ahead& a = *ahead_;
  for (std::size_t i = 0; i < plan_.size();) {
    std::size_t room = 0;
    std::size_t stillRoom = 0;
    {
      std::unique_lock lock(a.mutex);
      a.changed.wait(lock, [&a] { return a.stop || a.Pictures() + a.batch <= a.room; });
      if (a.stop) return;
      room = a.batch;
      stillRoom = a.room - a.Pictures();
    }
    const SequenceFile* f = FileOf(plan_[i]);
    if (f == nullptr || Cancelled()) break;
    std::vector<int> numbers{plan_[i]};
    std::vector<QImage> images;
    if (f->still) {
      numbers = StillsAhead(i, stillRoom);
      for (const int n : numbers) {
        QImage still = Still(n, *FileOf(n));
        if (still.isNull()) break;
        images.push_back(std::move(still));
      }
    } else {
      MovieFrameReader& movie = MovieOf(*f);
      // An intra-only movie's next frames of the plan go together, to be decoded side by side.
      if (movie.intraOnly()) {
        for (std::size_t j = i + 1; j < plan_.size() && numbers.size() < room; ++j) {
          if (FileOf(plan_[j]) != f || plan_[j] <= numbers.back()) break;
          numbers.push_back(plan_[j]);
        }
      }
      std::vector<int> local;
      std::vector<std::optional<QRect>> regions;
      for (const int n : numbers) {
        local.push_back(n - f->firstFrame);
        regions.push_back(RegionOf(n, *f));
      }
      images = movie.frames(local, regions);
      i += numbers.size();
    }
    LetStillsGo(i);
    const bool failed = images.size() < numbers.size() || images.front().isNull();
    {
      const std::lock_guard lock(a.mutex);
      for (std::size_t k = 0; k < images.size(); ++k) a.ready.emplace_back(numbers[k], std::move(images[k]));
      if (failed) a.ready.emplace_back(numbers[std::min(images.size(), numbers.size() - 1)], QImage());
    }
    a.changed.notify_all();
    if (failed) break;
  }
}

const SequenceFile* SequenceFrameReader::FileOf(int n) const {
  for (const SequenceFile& f : files_)
    if (n >= f.firstFrame && n < f.firstFrame + f.frameCount) return &f;
  return nullptr;
}

QImage SequenceFrameReader::Fail(int n, const SequenceFile* file, LoadFailure why, QSize unmade) {
  if (failedFrame_ == 0) {
    failedFrame_ = n + 1;
    failedFile_ = file != nullptr ? file->fileName : QString();
    failure_ = why;
    unmadePicture_ = unmade;
  }
  return {};
}

QImage SequenceFrameReader::Frame(int n) {
  const SequenceFile* f = FileOf(n);
  if (Cancelled()) return Fail(n, f, LoadFailure::kCancelled);
  if (f == nullptr) return Fail(n, f, LoadFailure::kFrameNotDecoded);
  const std::size_t at = asked_++;  // this call's place in the plan, when the caller follows it

  // The decoding ahead goes through the whole plan, a frame asked again too (at no cost).
  QImage frame;
  if (ahead_) {
    std::unique_lock lock(ahead_->mutex);
    ahead_->changed.wait(lock, [this] { return !ahead_->ready.empty() || ahead_->done; });
    if (!ahead_->ready.empty() && ahead_->ready.front().first == n) {
      frame = std::move(ahead_->ready.front().second);
      ahead_->ready.pop_front();
      lock.unlock();
      ahead_->changed.notify_all();
    }
  }
  if (frame.isNull()) {
    for (const auto& [number, picture] : kept_)
      if (number == n) return picture;
    // Off the plan, or a frame that failed ahead: read here, the failure told as it is met.
    StopAhead();
    frame = Direct(n, f);
    if (frame.isNull()) return frame;
  }
  // Kept for the next asks of it: of a plan, only a frame that it asks for again.
  const bool again =
      plan_.empty() || (at < plan_.size() && std::find(plan_.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                                       plan_.end(), n) != plan_.end());
  if (again) {
    if (kept_.size() == kKeptFrames) kept_.erase(kept_.begin());
    kept_.emplace_back(n, frame);
  }
  return frame;
}

QImage SequenceFrameReader::Direct(int n, const SequenceFile* f) {
  QImage frame;
  if (f->still) {
    frame = Still(n, *f);
    if (frame.isNull()) return Fail(n, f, LoadFailure::kDamaged);
  } else {
    frame = MovieOf(*f).frame(n - f->firstFrame, RegionOf(n, *f));
    if (frame.isNull()) {
      // A decoder that runs out of memory says only that it failed: asked now, while the memory is
      // as it was (room for a few of its pictures, as the import asks).
      const QSize size = MovieOf(*f).frameSize();
      if (size.isValid() && !RoomForPicture(size, qint64{8} * size.width() * size.height() * 4))
        return Fail(n, f, LoadFailure::kNoMemory, size);
      return Fail(n, f, LoadFailure::kFrameNotDecoded);
    }
  }
  // Stills the rest of the plan does not ask for are let go.
  const auto at = std::find(plan_.begin(), plan_.end(), n);
  LetStillsGo(at == plan_.end() ? plan_.size() : static_cast<std::size_t>(at - plan_.begin()) + 1);
  return frame;
}

void SequenceFrameReader::LetStillsGo(std::size_t from) {
  if (plan_.empty()) {
    if (stills_.size() > 1) stills_.erase(stills_.begin(), stills_.end() - 1);
    return;
  }
  std::erase_if(stills_, [this, from](const HeldStill& still) { return !StillWanted(still.fileName, from); });
}

std::optional<QRect> SequenceFrameReader::RegionOf(int n, const SequenceFile& file) {
  if (std::none_of(parts_.begin(), parts_.end(), [n](const FramePart& p) { return p.frame == n; })) return {};
  const QSize size = MovieOf(file).frameSize();
  if (!size.isValid()) return {};
  const QRect region = PixelsOf(parts_, n, size);
  if (region == QRect(QPoint(0, 0), size)) return {};
  return region;
}

MovieFrameReader& SequenceFrameReader::MovieOf(const SequenceFile& file) {
  if (!movie_ || movie_->fileName() != file.fileName) {
    movie_ = std::make_unique<MovieFrameReader>(file.fileName, threads_);
    movie_->plan(PlannedFramesOf(file.fileName));
  }
  return *movie_;
}

std::vector<int> SequenceFrameReader::PlannedFramesOf(const QString& fileName) const {
  std::vector<int> frames;
  for (const int n : plan_) {
    const SequenceFile* f = FileOf(n);
    if (f != nullptr && !f->still && f->fileName == fileName) frames.push_back(n - f->firstFrame);
  }
  return frames;
}

bool SequenceFrameReader::StillWanted(const QString& fileName, std::size_t from) const {
  for (std::size_t i = from; i < plan_.size(); ++i) {
    const SequenceFile* f = FileOf(plan_[i]);
    if (f != nullptr && f->fileName == fileName) return true;
  }
  return false;
}

QSize SequenceFrameReader::StillSize(const QString& fileName) {
  for (const auto& [name, size] : stillSizes_)
    if (name == fileName) return size;
  const QSize size = StillHeaderSize(fileName);
  stillSizes_.emplace_back(fileName, size);
  return size;
}

Rows SequenceFrameReader::RowsOf(int n, const SequenceFile& file) {
  if (!DecodesStillRows(file.fileName)) return {};
  if (std::none_of(parts_.begin(), parts_.end(), [n](const FramePart& p) { return p.frame == n; })) return {};
  const QSize size = StillSize(file.fileName);
  if (!size.isValid()) return {};
  const QRect taken = PixelsOf(parts_, n, size);
  return {taken.top(), taken.top() + taken.height()};
}

Rows SequenceFrameReader::PlannedRowsOf(const QString& fileName) {
  Rows rows{0, 0};
  std::vector<int> seen;
  for (const FramePart& p : parts_) {
    if (std::find(seen.begin(), seen.end(), p.frame) != seen.end()) continue;
    seen.push_back(p.frame);
    const SequenceFile* f = FileOf(p.frame);
    if (f != nullptr && f->still && f->picture.isNull() && f->fileName == fileName)
      rows = rows.United(RowsOf(p.frame, *f));
  }
  return rows;
}

const QImage* SequenceFrameReader::Held(const QString& fileName, Rows rows) const {
  for (const HeldStill& held : stills_)
    if (held.fileName == fileName && held.rows.Holds(rows)) return &held.picture;
  return nullptr;
}

QImage SequenceFrameReader::Still(int n, const SequenceFile& file) {
  if (!file.picture.isNull()) return file.picture;
  const Rows needed = RowsOf(n, file);
  if (const QImage* held = Held(file.fileName, needed)) return *held;
  // Made in every row the plan takes of the file, so that its other places find it too.
  const Rows rows = needed.United(PlannedRowsOf(file.fileName));
  QImage still = DecodeStillFile(file.fileName, rows.first, rows.end);
  if (!still.isNull()) stills_.push_back({file.fileName, rows, still});
  return still;
}

std::vector<int> SequenceFrameReader::StillsAhead(std::size_t& at, std::size_t room) {
  // The plan's frames from `at` on while they are of stills, up to `room` different stills (and a
  // bounded number of frames, for a plan that stays on few stills for long).
  constexpr std::size_t kMostFrames = 256;
  std::vector<int> numbers;
  std::vector<QString> wanted;
  for (; at < plan_.size() && numbers.size() < kMostFrames; ++at) {
    const SequenceFile* f = FileOf(plan_[at]);
    if (f == nullptr || !f->still) break;
    if (std::find(wanted.begin(), wanted.end(), f->fileName) == wanted.end()) {
      if (wanted.size() == std::max<std::size_t>(room, 1)) break;
      wanted.push_back(f->fileName);
    }
    numbers.push_back(plan_[at]);
  }
  // The stills not held yet are decoded side by side, up to one a core, a JPEG's only in the rows
  // the plan takes of it. A file whose every frame here the store holds needs no decoding.
  std::vector<QString> decode;
  for (const QString& name : wanted) {
    bool needed = false;
    for (const int n : numbers) {
      const SequenceFile& f = *FileOf(n);
      if (f.fileName == name && f.picture.isNull() && Held(name, RowsOf(n, f)) == nullptr) needed = true;
    }
    if (needed) decode.push_back(name);
  }
  std::vector<Rows> rows;
  for (const QString& name : decode) rows.push_back(PlannedRowsOf(name));
  wanted = std::move(decode);
  std::vector<QImage> decoded(wanted.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    try {
      for (std::size_t k = next++; k < wanted.size() && !Cancelled(); k = next++)
        decoded[k] = DecodeStillFile(wanted[k], rows[k].first, rows[k].end);
    } catch (const std::bad_alloc&) {
      // Memory ran out: the still this thread had stays undecoded, to be read when asked.
    }
  };
  std::vector<std::thread> threads;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t t = 1; t < std::min(wanted.size(), cores); ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < wanted.size(); ++k)
    if (!decoded[k].isNull()) stills_.push_back({wanted[k], rows[k], std::move(decoded[k])});
  return numbers;
}

QSize SequenceFrameReader::FrameSize(int n) {
  const SequenceFile* f = FileOf(n);
  if (f != nullptr && f->still && !Cancelled()) {
    // A still's size as the store's picture or the file's header tells it, without decoding.
    if (!f->picture.isNull()) return f->picture.size();
    const QSize size = StillHeaderSize(f->fileName);
    if (size.isValid()) return size;
  }
  if (ahead_) {
    // The decoding ahead uses the movie: no size from it while it runs.
    for (const auto& [number, picture] : kept_)
      if (number == n) return picture.size();
    StopAhead();
  }
  if (f != nullptr && !f->still && !Cancelled()) {
    const QSize size = MovieOf(*f).frameSize();
    if (size.isValid()) return size;
  }
  return Frame(n).size();
}

TLEAD& SequenceFrameReader::Select(int n) {
  const QImage frame = Frame(n);
  // The frame itself, shared: the creation only reads it.
  std::vector<QImage> pictures;
  if (!frame.isNull()) pictures.push_back(frame);
  picture_.setBitmapList(std::move(pictures));
  return picture_;
}

int ChainSource::LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) {
  const InputKind kind = InputKindOf(fileName);
  if (kind == InputKind::kMovie || kind == InputKind::kAvi)
    return LoadMovieFrames(control, fileName, firstFrame, std::min(frameCount, 1), threads_);
  const bool animation = kind == InputKind::kQtAnimation;
  return pv::LoadPicture(control, fileName, firstFrame, animation ? std::min(frameCount, 1) : frameCount);
}

int ChainSource::FrameCountOf(const QString& fileName) { return pv::FrameCountOf(fileName); }

}  // namespace pv
