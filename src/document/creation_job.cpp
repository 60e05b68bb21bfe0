// The creation as values: the run built apart from the document, and the job that reads its frames
// and names what stopped it.
#include "document/document.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace pv {

// ---- Creation ------------------------------------------------------------------------------------

std::vector<FramePart> InputFramesAsked(const CreationCommand& command, const PanelGeometry& panel) {
  // The command is const, so the request is built on local copies of its cuts and nothing done to
  // them reaches the caller.
  FrameRect start = command.start;
  FrameRect end = command.end;
  return InputFramesAsked(
      CreationRequest{start, end, command.frames, command.method, command.dither, panel.width, panel.height});
}

std::unique_ptr<CreationRun> BuildCreationRun(const CreationCommand& command, const PanelGeometry& panel,
                                              const DissolveRandom& random, const FrameSelector& select,
                                              const WorkProgress& progress) {
  auto run = std::make_unique<CreationRun>();
  // The run gets its own command and random state and works on those; Document::CommitRun takes
  // the results back later. Both must be filled before the request below, which uses the run's
  // cuts.
  run->command = command;
  run->random = random;
  const CreationRequest request{run->command.start, run->command.end, command.frames, command.method,
                                command.dither,     panel.width,      panel.height};
  CreationWork work{run->wk1, run->wk2, run->wkCom};
  OutputLists lists{run->colour, run->mono, run->grWk};
  progress.Report(0, command.frames);
  Created made = CreateAnimation(request, select, work, lists, run->random,
                                 [&progress](int done, int total) { progress.Report(done, total); });
  // Completion is tested before cancellation, so a run that finished counts as made even when a
  // cancel came in at the end.
  if (made.last)
    run->outcome = CreationRun::Outcome::kMade;
  else
    run->outcome = progress.Cancelled() ? CreationRun::Outcome::kCancelled : CreationRun::Outcome::kFailed;
  run->failure = std::move(made.failure);
  return run;
}

// ---- Creation job ----------------------------------------------------------------------------------

Failure LoadFailureOf(int result, LoadFailure why, const QString& fileName) {
  // Result 0 means success and gives an empty failure, whatever `why` holds.
  if (result == 0) return {};
  return Failure::Of(result, LoadFailureKey(why), fileName);
}

namespace {

// A still refused as the import refuses it: the whole test load, or its header's.
Failure RefusedStill(const QString& name, bool headerOnly) {
  TLEAD probe;
  return headerOnly ? TestLoadHeader(probe, name) : TestLoadFile(probe, name);
}

}  // namespace

CreationJob::CreationJob(std::vector<SequenceFile> files, const PanelGeometry& panel,
                         const DissolveRandom& random, int threads)
    : files_(files), panel_(panel), random_(random) {
  // `files` is moved only after files_ was copied from it; files_ serves UnreachedStillFailure,
  // which works without the reader.
  reader_ = std::make_unique<SequenceFrameReader>(std::move(files), std::max(threads, 0));
}

CreationJob::~CreationJob() = default;

QSize CreationJob::FrameSize(int frame) {
  const QSize size = reader_->FrameSize(frame);
  // The reader's failure state is copied out after the call, because Outcome must answer when the
  // reader is gone. Valid only before Run, which gives the reader up.
  failedFrame_ = reader_->FailedFrame();
  failedFile_ = reader_->FailedFile();
  failure_ = reader_->Failure();
  unmadePicture_ = reader_->UnmadePicture();
  return size;
}

// Must come before Run, which builds from the command stored here. The asked frames are kept to
// tell later which stills the run does not touch.
void CreationJob::Plan(const CreationCommand& command) {
  command_ = command;
  asked_ = InputFramesAsked(command, panel_);
  reader_->Plan(asked_);
}

Failure CreationJob::UnreachedStillFailure() const {
  // Finds a broken still that the planned frames never touch, testing only headers. A file with
  // firstFrame 5 and frameCount 3 covers frames 5, 6 and 7; movies are passed over.
  for (const SequenceFile& file : files_) {
    const auto reached = [&file](const FramePart& p) {
      return p.frame >= file.firstFrame && p.frame < file.firstFrame + file.frameCount;
    };
    if (!file.still || std::any_of(asked_.begin(), asked_.end(), reached)) continue;
    if (Failure failed = RefusedStill(file.fileName, true); failed.Failed()) return failed;
  }
  return {};
}

std::unique_ptr<CreationRun> CreationJob::Run(const WorkProgress& progress) {
  // The reader is used here without the lock, since only this method takes it away. That also
  // makes a job good for one run.
  SequenceFrameReader& reader = *reader_;
  const FrameSelector select = [&reader](int n) -> TLEAD& { return reader.Select(n); };
  std::unique_ptr<CreationRun> run = BuildCreationRun(command_, panel_, random_, select, progress);
  failedFrame_ = reader.FailedFrame();
  failedFile_ = reader.FailedFile();
  failure_ = reader.Failure();
  unmadePicture_ = reader.UnmadePicture();
  runFailure_ = run->outcome == CreationRun::Outcome::kFailed ? run->failure : Failure{};
  // The reader (its decoders and their pictures) closes here, on the thread of the run.
  std::unique_ptr<SequenceFrameReader> closed;
  {
    // The lock covers just the handover: Cancel finds either a live reader or null. The reader
    // itself is destroyed when `closed` goes out of scope, after the lock is released.
    const std::lock_guard<std::mutex> lock(mutex_);
    closed = std::move(reader_);
  }
  return run;
}

void CreationJob::Cancel() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (reader_) reader_->Cancel();
}

Failure CreationJob::Outcome() const {
  // A run stops at its first failure: at a picture it could not make, or at an input frame it did
  // not get, which the reader tells of.
  if (runFailure_.Failed() && runFailure_.reasonKey == LoadFailureKey(LoadFailure::kNoMemory))
    return runFailure_;
  // Frame 0 stands for no failed input, so what is left is the run's own failure, or an empty one.
  if (failedFrame_ == 0) return runFailure_;
  if (InputKindOf(failedFile_) == InputKind::kStill) {
    // The still is loaded again in full to get its exact reason. If it loads this time, the
    // general failure at the end is reported.
    if (Failure refused = RefusedStill(failedFile_, false); refused.Failed()) return refused;
  } else if (const QSize unmade = unmadePicture_.isValid() ? unmadePicture_ : UnmadeMoviePicture(failedFile_);
             unmade.isValid()) {
    Failure failure = NoMemoryFailure(unmade);
    failure.inputFrame = failedFrame_;
    return failure;
  }
  // The fallback names the file and the reader's reason when nothing more exact was found.
  Failure failure = Failure::Of(kErrorNotLoaded, LoadFailureKey(failure_), failedFile_);
  failure.inputFrame = failedFrame_;
  return failure;
}

}  // namespace pv
