#pragma once
// The work of picvane-convert: the input frame store over the picture and movie loader, the cuts,
// the animation creation, the effect, the text stamping and the panel file codec, as in the window.
#include <QString>

#include <functional>
#include <vector>

#include "convert_options.h"
#include "input/frame_store.h"

class QTextStream;

namespace pv::convert {

struct ConvertContext {
  // The picvane-convert executable; the companion files are those of "picvane" in its folder.
  QString executablePath;
  QTextStream* out = nullptr;  // --info lines
  QTextStream* err = nullptr;  // messages and the progress line
  bool showProgress = false;   // a progress line (standard error is a terminal and not --quiet)
  int decoderThreads = 0;      // movie windows decoded on this many threads; 0: one per core, at most 8
};

// Runs the parsed command line and returns the exit status.
int RunConvert(const ConvertOptions& options, const ConvertContext& context);

// --info: prints the file's kind, frame count and first frame's geometry; returns the codec's result.
int RunInfo(const QString& file, const ConvertContext& context);

// --thumbnail: writes the first frame of a panel file in the file's colour as a PNG that fits
// size x size pixels (aspect kept, dots as sharp blocks); returns 0 or an exit status.
int RunThumbnail(const ConvertOptions& options, const ConvertContext& context);

// Reads pictures through the loader, movie windows in chunks of frames decoded at the same time on
// several threads, each chunk by the loader's own LoadMovieFrames. The frames, their order and the
// holder's list are the same as one LoadPicture call gives.
//
// Movie windows read completely are kept, most recently used first, up to cacheBytes of pixels:
// the creation selects the start frame, the end frame and then every frame in between, so the same
// windows are asked for again. A window read again from the cache is the same list of pictures.
class ParallelPictureSource final : public PictureSource {
 public:
  static constexpr qint64 kDefaultCacheBytes = 256LL * 1024 * 1024;

  explicit ParallelPictureSource(int threads, qint64 cacheBytes = kDefaultCacheBytes);
  int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override;
  int FrameCountOf(const QString& fileName) override;

  int DecodedWindows() const { return decodedWindows_; }  // windows read from the file

 private:
  struct Window {
    QString fileName;
    int firstFrame = 0;
    int frameCount = 0;
    int delay = 0;
    std::vector<QImage> frames;
    qint64 bytes = 0;
  };
  int Decode(TLEAD& control, const QString& fileName, int firstFrame, int frameCount);
  void Keep(const QString& fileName, int firstFrame, int frameCount, const TLEAD& control);

  int threads_;
  qint64 cacheBytes_;
  int decodedWindows_ = 0;
  std::vector<Window> cache_;  // most recently used first
  DefaultPictureSource serial_;
};

// The largest rectangle of the shape viewW x viewH that fits a picture of W x H, centred on it.
struct CentredCut {
  int left, top, right, bottom;
};
CentredCut LargestCentredCut(int W, int H, int viewW, int viewH);

}  // namespace pv::convert
