#pragma once
// The creation's input frames, read by number from a snapshot of the input store's files: a still
// picture as the store holds it (decoded once when it holds none), a movie frame by one decoder kept
// open on its file and decoding forward, so that each selected frame is decoded once and only the
// frames from a key frame up to it besides.
// The reader never touches the store's holders, so a creation may run it on a worker thread while
// the store goes on showing its frames on the user-interface thread.
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/lead.h"
#include "imaging/picture_part.h"
#include "input/frame_store.h"
#include "input/loader.h"

namespace pv {

class MovieFrameReader;

// A run of rows of a picture, first up to end (exclusive); all of them by default.
struct Rows {
  int first = 0;
  int end = std::numeric_limits<int>::max();
  bool Empty() const { return end <= first; }
  bool Holds(Rows other) const { return other.Empty() || (first <= other.first && end >= other.end); }
  Rows United(Rows other) const {
    if (Empty()) return other;
    if (other.Empty()) return *this;
    return {std::min(first, other.first), std::max(end, other.end)};
  }
};

// One imported file as the reader sees it.
struct SequenceFile {
  QString fileName;
  int firstFrame = 0;  // 0-based number of the file's first frame in the whole sequence
  int frameCount = 0;
  bool still = false;
  // A still's picture as the store holds it (a shared handle, read only); null: decoded when asked.
  QImage picture;
};

// The store's files in display order, files without frames left out, each still with the picture
// the store holds of it. Called on the thread that owns the store.
std::vector<SequenceFile> SequenceOf(const TFrameControl& store);

class SequenceFrameReader {
 public:
  // threads: the movie decoders' threads (0: one per core).
  explicit SequenceFrameReader(std::vector<SequenceFile> files, int threads = 0);
  SequenceFrameReader(const SequenceFrameReader&) = delete;
  SequenceFrameReader& operator=(const SequenceFrameReader&) = delete;
  ~SequenceFrameReader();

  int TotalFrames() const { return total_; }

  // The frames the caller is going to ask for, in the order it will ask them (0-based numbers of
  // the whole sequence), each with the part of its picture that is going to be taken. Optional:
  // with it the reader decodes ahead on a thread of its own (a few pictures, an intra-only movie's
  // frames and the next stills side by side) and lets stills go after their last use; what Frame
  // returns stays the same. A frame asked for out of the plan ends the decoding ahead. Of a movie
  // frame only the union of the plan's parts of it is made (and a margin), the rest left black (a
  // default part: the whole picture); of a JPEG still that the store holds no picture of, the rows
  // of that union.
  void Plan(std::vector<FramePart> frames);

  // Frame n (0-based, whole sequence) as the loader gives it: 24 bits a dot, upright. Null when it
  // cannot be had; FailedFrame, FailedFile and Failure then tell which and why (the first failure
  // is kept).
  QImage Frame(int n);

  // The size of frame n without decoding it where the file tells it; decodes it otherwise. An
  // empty size when the frame cannot be had.
  QSize FrameSize(int n);

  // For the creation's FrameSelector: a holder whose bitmap is frame n, or one without a picture
  // when the frame cannot be had. Valid until the next call.
  TLEAD& Select(int n);

  // Every later Frame gives a null picture with Failure() kCancelled. Safe from any thread.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

  int FailedFrame() const { return failedFrame_; }  // 1-based; 0 while every frame was had
  const QString& FailedFile() const { return failedFile_; }
  LoadFailure Failure() const { return failure_; }
  // For a failure kNoMemory: the picture whose memory was not there when the frame failed.
  QSize UnmadePicture() const { return unmadePicture_; }

 private:
  const SequenceFile* FileOf(int n) const;
  QImage Fail(int n, const SequenceFile* file, LoadFailure why, QSize unmade = {});
  QImage Direct(int n, const SequenceFile* file);

  std::vector<SequenceFile> files_;
  int total_ = 0;
  int threads_ = 0;
  std::vector<int> plan_;
  std::vector<FramePart> parts_;  // of the plan's frames
  std::size_t asked_ = 0;         // frames asked since the plan was made
  // The pixels of frame n that the plan takes; the whole frame outside the plan.
  std::optional<QRect> RegionOf(int n, const SequenceFile& file);
  // Still pictures decoded in this run, each kept until the plan asks for it no more (without a
  // plan, the last one). A JPEG's is made only in the rows the plan takes of its file, at every
  // place of the file in the sequence; it serves only the frames whose rows it holds.
  struct HeldStill {
    QString fileName;
    Rows rows;
    QImage picture;
  };
  std::vector<HeldStill> stills_;
  bool StillWanted(const QString& fileName, std::size_t from) const;
  void LetStillsGo(std::size_t from);
  // The rows of frame n (of a still) that are taken: those of its parts in the plan, else all.
  Rows RowsOf(int n, const SequenceFile& file);
  // The union of the rows the plan takes of the file's frames, wherever the file stands.
  Rows PlannedRowsOf(const QString& fileName);
  const QImage* Held(const QString& fileName, Rows rows) const;
  QImage Still(int n, const SequenceFile& file);
  QSize StillSize(const QString& fileName);  // from the header; empty when it does not tell
  std::vector<std::pair<QString, QSize>> stillSizes_;
  // For the decoding ahead: the plan's next frames from `at` on while they are stills, up to
  // `room` different stills, those not held yet decoded side by side and held; `at` goes past them.
  std::vector<int> StillsAhead(std::size_t& at, std::size_t room);
  MovieFrameReader& MovieOf(const SequenceFile& file);
  // The plan's frames of a file, numbered in the file (of every place in the sequence it has).
  std::vector<int> PlannedFramesOf(const QString& fileName) const;

  // The decoding ahead of the plan. While it runs, its thread alone uses movie_ and stills_.
  struct Ahead;
  std::unique_ptr<Ahead> ahead_;
  void RunAhead();   // the thread's body: ReadAhead, then done, also when memory runs out
  void ReadAhead();
  void StopAhead();
  std::unique_ptr<MovieFrameReader> movie_;  // the one movie decoder open; the creation goes through the files in order
  // The last few frames given: a creation asks for its cut frames again.
  static constexpr std::size_t kKeptFrames = 3;
  std::vector<std::pair<int, QImage>> kept_;
  TLEAD picture_;
  std::atomic<bool> cancelled_{false};
  int failedFrame_ = 0;
  QString failedFile_;
  QSize unmadePicture_;
  LoadFailure failure_ = LoadFailure::kNone;
};

// The store's source for a creation that reads its movie frames through SequenceFrameReader (the
// converter): pictures as the loader gives them, but of a movie window only its first frame, read
// on a decoder of the reader's threads (0: one per core) that the reader then goes on with; the
// store still gives the chain of files, their frame counts and the still pictures.
class ChainSource final : public PictureSource {
 public:
  explicit ChainSource(int threads = 0) : threads_(threads) {}
  int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override;
  int FrameCountOf(const QString& fileName) override;

 private:
  int threads_ = 0;
};

}  // namespace pv
