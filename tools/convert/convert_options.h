#pragma once
// The command line of picvane-convert, parsed into a plain record.
#include <QRect>
#include <QString>
#include <QStringList>

#include "document/document.h"
#include "imaging/dither_choice.h"

namespace pv::convert {

// Exit status of a usage error (unknown option, bad value, missing input or output).
inline constexpr int kExitUsage = 64;

inline constexpr int kMaxThumbnailSize = 4096;

// The name of standard input as an input, and of standard output as an output.
inline constexpr char16_t kStandardStream[] = u"-";

// A cut given on the command line: pixels of the input picture at 100 percent.
// The most of standard input copied by default (--max-input-size), and the most it takes, in MiB.
inline constexpr qint64 kDefaultMaxInputMiB = 4096;
inline constexpr qint64 kMaxInputMiB = 1 << 20;

struct CutOption {
  bool given = false;
  int left = 0, top = 0, right = 0, bottom = 0;  // width = right - left, height = bottom - top
  int frame = 0;                                 // 1-based input frame; 0 = the default frame
};

struct ConvertOptions {
  enum class Mode { kConvert, kInfo, kThumbnail, kHelp, kVersion };
  Mode mode = Mode::kConvert;

  QStringList inputs;  // "-": standard input
  QString output;      // "-": standard output (outputStill: a still file)
  bool outputStill = false;
  QString infoFile;

  int frames = 30;
  int family = 0;  // 0 zoom-pan, 1 dissolve, 2 wipe down, 3 wipe right
  bool thereAndBack = false;
  CutOption start;
  CutOption end;
  DitherMethod ditherMethod = DitherMethod::kBurkes;
  float eyeSigma = kDefaultEyeSigma;  // the optimised method's eye width in dots
  bool eyeSigmaGiven = false;         // by --eye-sigma, which wins over the settings' EyeSigma
  bool serpentine = false;
  bool stable = false;  // keep the dots of still parts from frame to frame
  int colourCode = 63;
  QString settingsFile;  // empty: the companion settings file of picvane, when it exists

  int effect = 0;  // 0 none .. 6 median-equalize
  int strength = 0;

  bool hasText = false;
  QStringList textLines;
  QString font;  // empty: the catalogue's default font, else "IPAGothic"
  int pointSize = 10;
  bool bold = false, italic = false, underline = false, strikeOut = false;
  int angle = 0;
  int decoration = 0;
  int textGrey = 3;
  int decorationGrey = 0;
  int atX = 0, atY = 0;
  int textFirst = 1;  // 1-based, inclusive
  int textLast = 0;   // 0: the last frame

  QString exportPngDir;
  QString exportGif;   // "-": standard output
  QString exportApng;  // "-": standard output
  int exportScale = kDefaultExportScale;
  ExportLook exportLook = ExportLook::kPlain;
  int delayMs = kDefaultExportDelayMs;

  // --thumbnail IN OUT.png --size N
  QString thumbnailInput;
  QString thumbnailOutput;
  int thumbnailSize = 128;

  bool quiet = false;
  bool verbose = false;  // the libraries' and the loader's own log lines on standard error
  int threads = 0;       // movie decoding threads; 0: one per core, at most 8
  qint64 maxInputMiB = kDefaultMaxInputMiB;  // the most of standard input copied

  // The dithering choice handed to the conversion.
  DitherChoice dither() const { return DitherChoice{ditherMethod, serpentine, stable, eyeSigma}; }

  // The creation method index: 2 * family + 1 for there and back.
  int method() const { return 2 * family + (thereAndBack ? 1 : 0); }
};

struct ParseResult {
  bool ok = false;
  ConvertOptions options;
  QString error;  // one line, when !ok
};

// Parses the arguments after the program name.
ParseResult ParseConvertArguments(const QStringList& arguments);

// The text of --help.
QString ConvertUsage();

// The --dither, --method and --effect names, in the order of the dithering, method (one way only)
// and effect lists.
QStringList DitherNames();
QStringList MethodNames();
QStringList EffectNames();

// The text of --version: the program's name and version.
QString ConvertVersion();

}  // namespace pv::convert
