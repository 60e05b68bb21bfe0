#pragma once
// The work of picvane-convert: the input frame store over the picture and movie loader, the cuts,
// the animation creation, the effect, the text stamping and the panel file codec, as in the window.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "convert_options.h"
#include "input/frame_store.h"
#include "input/movie_reader.h"

class QTextStream;

namespace pv::convert {

struct ConvertContext {
  // The picvane-convert executable; the companion files are those of "picvane" in its folder.
  QString executablePath;
  QTextStream* out = nullptr;  // --info lines
  QTextStream* err = nullptr;  // messages and the progress line
  bool showProgress = false;   // a progress line (standard error is a terminal and not --quiet)
  int decoderThreads = 0;      // the movie decoder's threads; 0: one per core
  bool reportDecodedFrames = false;  // a line with the number of movie frames decoded (benchmarks)
};

// Runs the parsed command line and returns the exit status.
int RunConvert(const ConvertOptions& options, const ConvertContext& context);

// --info: prints the file's kind, frame count and first frame's geometry; returns the codec's result.
int RunInfo(const QString& file, const ConvertContext& context);

// --thumbnail: writes the first frame of a panel file in the file's colour as a PNG that fits
// size x size pixels (aspect kept, dots as sharp blocks); returns 0 or an exit status.
int RunThumbnail(const ConvertOptions& options, const ConvertContext& context);

// The store's source in the converter: pictures as the loader gives them, but a movie window only
// its first frame, since the creation reads movie frames through FrameExactSelector; the store
// still gives the chain of files, their frame counts and the still pictures.
class ChainSource final : public PictureSource {
 public:
  int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override;
  int FrameCountOf(const QString& fileName) override;
};

// The creation's input frames: a still picture from the store, a movie frame from one decoder kept
// open on its file and decoding forward (MovieFrameReader), so that each selected frame is decoded
// once and only the frames from a key frame up to it besides. The holder returned stays valid
// until the next call. A frame that cannot be read is recorded (failedFrame) and given as a holder
// without a picture, which stops the creation; the caller fails the run.
class FrameExactSelector {
 public:
  FrameExactSelector(TFrameControl& store, int threads);
  ~FrameExactSelector();
  TLEAD& operator()(int n);  // n: 0-based frame of the whole sequence

  int failedFrame() const { return failedFrame_; }  // 1-based; 0 when every frame was read
  const QString& failedFile() const { return failedFile_; }
  std::int64_t decodedFrames() const;  // movie frames decoded, also those passed over

 private:
  TFrameControl& store_;
  int threads_;
  std::unique_ptr<MovieFrameReader> reader_;
  std::int64_t closedDecoded_ = 0;  // frames decoded by readers already closed
  TLEAD picture_;
  // The last few movie frames given: the cut frames are asked for again around the start cut's
  // (the end cut's would mean a second seek and decode from its key frame).
  static constexpr std::size_t kKeptFrames = 3;
  std::vector<std::pair<int, QImage>> kept_;
  int failedFrame_ = 0;
  QString failedFile_;
};

// The largest rectangle of the shape viewW x viewH that fits a picture of W x H, centred on it.
struct CentredCut {
  int left, top, right, bottom;
};
CentredCut LargestCentredCut(int W, int H, int viewW, int viewH);

}  // namespace pv::convert
