#pragma once
// Animated previews of the output frames: each mono frame drawn in the colour ramp of the device
// colour, every panel dot as an N x N block (plain) or as a lit dot with a dark gap (dots), written
// as an animated GIF or APNG that loops forever. Both formats are lossless here: a rendered frame
// holds at most the four ramp colours and the gap colour.
#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include "colour/colour_conversion.h"
#include "imaging/kernels/dot_render.h"

namespace pv {

class TLEAD;

enum class ExportLook { kPlain, kDots };
enum class AnimationFormat { kByExtension, kGif, kApng };

inline constexpr int kDefaultExportScale = 4;
inline constexpr int kMaxExportScale = 32;
inline constexpr int kDefaultExportDelayMs = 100;  // the preview's own rate
inline constexpr int kMinExportDelayMs = 10;
inline constexpr int kMaxExportDelayMs = 60000;
inline constexpr QRgb kDotGapColour = kernels::kDeviceGapColour;
// The rendered frames of one export are held at once; beyond this many pixels in all it is refused.
inline constexpr qint64 kMaxExportPixels = 512LL * 1024 * 1024;

struct ExportRequest {
  // Mono frames: Indexed8 pictures whose pixel value is the level 0..3 (as the output list and the
  // panel file reader hold them). Any other picture is read by its brightness.
  std::vector<QImage> frames;
  std::array<QRgb, 4> ramp = kPanelGreys;  // ColourRamp(code, geometry) of the colour to show
  int scale = kDefaultExportScale;         // 1 .. kMaxExportScale
  ExportLook look = ExportLook::kPlain;
  int delayMs = kDefaultExportDelayMs;                     // GIF keeps hundredths of a second
  AnimationFormat format = AnimationFormat::kByExtension;  // .gif: GIF; .png, .apng: APNG
  QString path;
};

struct ExportResult {
  enum Code {
    kOk = 0,
    kBadRequest,   // no frames, frames of different sizes, scale or delay out of range, too large
    kBadFormat,    // the name's extension names neither format
    kCannotWrite,  // the file cannot be created (or its name is not a regular file)
    kWriteFailed,  // the file could not be written or synced in full; the old one is kept
    kEncoder,      // the encoder failed
  };
  // The reason in detail, for a window that words it in its own language: its catalogue text
  // names the file as %1 and `args` as %2, %3, ...
  enum class Reason {
    kNone,
    kBadName,  // the name ends in neither .gif, .png nor .apng
    kNoFrames,
    kScale,        // args: the scale, the largest scale
    kDelay,        // args: the delay, the shortest and the longest delay in ms
    kTooLarge,     // args: the number of frames, the scale
    kFrameSize,    // args: the frame's number, width and height, the first frame's width and height
    kEncoder,      // the encoder is missing or failed
    kCannotWrite,  // the file cannot be created or written (the last)
  };
  Code code = kOk;
  QString text;  // one line for the user when not ok
  Reason reason = Reason::kNone;
  QStringList args;
  // Why the file could not be written (PendingFile's errorKey and errorText); empty otherwise.
  QString causeKey;
  QString cause;

  bool ok() const { return code == kOk; }
};

// The frames of a holder's list, in order.
std::vector<QImage> FramesOf(const TLEAD& list);

// The format of a file name by its extension; kByExtension when it names neither.
AnimationFormat AnimationFormatOf(const QString& path);

// One mono frame in the device look: an Indexed8 picture of (width * scale) x (height * scale)
// with the colour table ramp[0..3] and the gap colour at entry 4. In the dots look a dot leaves
// max(1, scale / 4) pixels of gap at the right and bottom of its cell and is round where the cell
// is large enough to show it; at scale 1 both looks give the plain frame.
QImage RenderDeviceFrame(const QImage& mono, const std::array<QRgb, 4>& ramp, int scale, ExportLook look);

// Renders every frame and writes the animation: each frame encoded on its own by FFmpeg's GIF or
// PNG encoder (on several threads), then put into the looping GIF or APNG. An existing file is
// replaced only by a complete new one; on any failure it is left as it was. From the window:
//
//   ExportRequest request;
//   request.frames = FramesOf(LeadMNF);
//   request.ramp = ColourRamp(monoColourCode, panelGeometry);
//   request.scale = scale;  request.look = look;  request.path = chosenFile;
//   if (const ExportResult r = ExportAnimation(request); !r.ok()) /* error box with */ r.text;
ExportResult ExportAnimation(const ExportRequest& request);

// The same animation into memory in the given format (kGif or kApng); request.path is not used.
ExportResult EncodeAnimation(const ExportRequest& request, AnimationFormat format, QByteArray& bytes);

}  // namespace pv
