#pragma once
// The work of picvane-convert: the input frame store over the picture and movie loader, the cuts,
// the animation creation, the effect, the text stamping and the panel file codec, as in the window.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "convert_options.h"

class QTextStream;

namespace pv {
class NativeNames;
}

namespace pv::convert {

struct ConvertContext {
  // The picvane-convert executable; the companion files are those of "picvane" in its folder.
  QString executablePath;
  QTextStream* out = nullptr;  // --info lines
  QTextStream* err = nullptr;  // messages and the progress line
  bool showProgress = false;   // a progress line (standard error is a terminal and not --quiet)
  int decoderThreads = 0;      // the movie decoder's threads; 0: one per core
  bool reportDecodedFrames = false;  // a line with the number of movie frames decoded (benchmarks)
  int inputFd = 0;   // the input "-"
  int outputFd = 1;  // the output "-"
  const NativeNames* names = nullptr;  // the links of names given as other bytes than UTF-8
};

// Runs the parsed command line and returns the exit status. The input "-" is read from
// context.inputFd to its end first; an output "-" is written to context.outputFd only when the whole
// run has succeeded.
int RunConvert(const ConvertOptions& options, const ConvertContext& context);

// --info: prints the file's kind, frame count and first frame's geometry; returns the codec's result.
int RunInfo(const QString& file, const ConvertContext& context);

// --thumbnail: writes the first frame of a panel file in the file's colour as a PNG that fits
// size x size pixels (aspect kept, dots as sharp blocks); returns 0 or an exit status.
int RunThumbnail(const ConvertOptions& options, const ConvertContext& context);

// The largest rectangle of the shape viewW x viewH that fits a picture of W x H, centred on it.
struct CentredCut {
  int left, top, right, bottom;
};
CentredCut LargestCentredCut(int W, int H, int viewW, int viewH);

}  // namespace pv::convert
