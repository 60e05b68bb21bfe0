/*
 * Turns the arguments of picvane-convert into a set of options or an error message, and provides
 * the usage text, the version line and the lists of accepted names. Parsing makes one pass that
 * checks each value as it is stored, then a second stage for rules that involve several options,
 * so those hold in whatever order the options were typed. The small parsers report bad input as
 * nullopt and leave the wording to the caller. Names of methods, ditherings and effects come from
 * shared tables, and a name's position in its table is what gets stored or looked up, so table
 * order is part of the meaning.
 */
#include "convert_options.h"

#include "imaging/lead.h"

#include <optional>

#include "document/document.h"

namespace pv::convert {

namespace {

using namespace Qt::Literals::StringLiterals;

// Both bounds are included. The whole trimmed text must be one number: an empty text, "5x" or a
// number too large for int makes toInt fail and gives nullopt.
std::optional<int> IntIn(const QString& text, int low, int high) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < low || v > high) return std::nullopt;
  return v;
}

// "a,b,c,..." of exactly `count` integers.
std::optional<QList<int>> IntList(const QString& text, int count) {
  // The split keeps empty parts, so "1,,3" has three parts and fails on the middle one, while
  // "1,2,3," has four and fails the count. Ranges are left to the callers.
  const QStringList parts = text.split(u',');
  if (parts.size() != count) return std::nullopt;
  QList<int> values;
  for (const QString& part : parts) {
    bool ok = false;
    const int v = part.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    values.append(v);
  }
  return values;
}

// A string_view need not end in a zero byte, so its length is passed along.
QString Latin(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The --dither lines of the usage: the methods' usage texts wrapped within 100 columns.
QString DitherUsage() {
  // The 27 columns equal the length of the option's own text on the next line. The test for the
  // first word of a line depends on the two being equal.
  const QString indent(27, u' ');
  QString text = u"  --dither D               "_s;
  // Index in the text where the current line begins; text.size() - lineStart is the length of that
  // line so far.
  qsizetype lineStart = 0;
  for (std::size_t i = 0; i < kDitherMethods.size(); ++i) {
    // The bar belongs to the word before it, so a wrapped line ends with a bar and never begins
    // with one. The last word gets none.
    const QString word =
        Latin(kDitherMethods[i].usage) + (i + 1 < kDitherMethods.size() ? u" |"_s : QString());
    // True while the line holds nothing but its indent. Such a word goes in without a space and
    // without a wrap, even if it is too long, so no empty line can arise.
    const bool first = text.size() - lineStart == indent.size();
    // The 1 is the space before the word. At 90 columns a word of 9 makes exactly 100 and stays,
    // while a word of 10 makes 101 and starts a new line.
    if (!first && text.size() - lineStart + 1 + word.size() > 100) {
      text += u'\n';
      lineStart = text.size();
      text += indent;
    } else if (!first) {
      text += u' ';
    }
    text += word;
  }
  // The default shown is read from a default-constructed DitherChoice, so the help follows the
  // code. The text ends with its own line break, which the usage template counts on.
  return text + u'\n' + indent + u"(default "_s + Latin(EntryOf(DitherChoice{}.method).name) + u")\n"_s;
}

// Gives -1 for an unknown name. Only the typed value is lower-cased, so the names in the list must
// be lower case to be found.
int IndexOf(const QStringList& names, const QString& value) {
  return static_cast<int>(names.indexOf(value.trimmed().toLower()));
}

// "L,T,R,B" or "L,T,R,B@FRAME".
std::optional<CutOption> ParseCut(const QString& text) {
  CutOption cut;
  QString rect = text;
  const qsizetype at = text.indexOf(u'@');
  if (at >= 0) {
    // For "0,0,64,32@5" this reads the 5, and the part before the @ becomes the rectangle. A
    // second @ would fall into the number and make it fail.
    const auto frame = IntIn(text.mid(at + 1), 1, 1 << 30);
    if (!frame) return std::nullopt;
    cut.frame = *frame;
    rect = text.left(at);
  }
  const auto v = IntList(rect, 4);
  if (!v) return std::nullopt;
  cut.left = (*v)[0];
  cut.top = (*v)[1];
  cut.right = (*v)[2];
  cut.bottom = (*v)[3];
  // Right and bottom lie beyond the last pixel, so width is right - left and at least 1:
  // "10,0,10,5" is refused. Whether the frame exists and the cut fits its picture depends on the
  // inputs and cannot be told here.
  if (cut.left < 0 || cut.top < 0 || cut.right <= cut.left || cut.bottom <= cut.top) return std::nullopt;
  cut.given = true;
  return cut;
}

}  // namespace

// Expects the arguments without the program's name, since a plain word at the front counts as an
// input. A repeated option with a value replaces the earlier value, while inputs add up. Help and
// version return at once, so arguments after them are not looked at, but an error before them is
// still reported.
ParseResult ParseConvertArguments(const QStringList& arguments) {
  ParseResult r;
  ConvertOptions& o = r.options;
  // Returns a copy of the result with ok off and the message set, so a caller can write return
  // fail(...). The options read up to then remain in it and mean nothing once ok is false.
  const auto fail = [&r](const QString& message) {
    r.ok = false;
    r.error = message;
    return r;
  };

  const QStringList methods = MethodNames();
  const QStringList dithers = DitherNames();
  const QStringList effects = EffectNames();
  // The position is the value stored in decoration, for example 2 for shadow, so the order here
  // must not change on its own. The same goes for the looks below, where 1 means dots.
  const QStringList decorations{u"plain"_s, u"outline"_s, u"shadow"_s, u"raised"_s, u"sunken"_s};
  const QStringList looks{u"plain"_s, u"dots"_s};
  bool textRangeGiven = false;
  // Zero stands for not given. The value waits until the loop is over, because --thumbnail, which
  // decides its meaning and range, may come after it.
  int sizeGiven = 0;  // --size: the text's point size, or with --thumbnail the thumbnail's
  bool optionsEnded = false;

  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    // A lone "-" is an input, standard input, and not an option. After "--" every argument is an
    // input, which lets a file name begin with a dash.
    if (optionsEnded || !arg.startsWith(u'-') || arg == u"-"_s) {
      o.inputs.append(arg);
      continue;
    }
    if (arg == u"--"_s) {
      optionsEnded = true;
      continue;
    }

    // Options without a value.
    if (arg == u"-h"_s || arg == u"--help"_s) {
      o.mode = ConvertOptions::Mode::kHelp;
      r.ok = true;
      return r;
    }
    if (arg == u"--version"_s) {
      o.mode = ConvertOptions::Mode::kVersion;
      r.ok = true;
      return r;
    }
    if (arg == u"--there-and-back"_s) {
      o.thereAndBack = true;
      continue;
    }
    if (arg == u"--serpentine"_s) {
      o.serpentine = true;
      continue;
    }
    if (arg == u"--stable"_s) {
      o.stable = true;
      continue;
    }
    if (arg == u"--bold"_s) {
      o.bold = true;
      continue;
    }
    if (arg == u"--italic"_s) {
      o.italic = true;
      continue;
    }
    if (arg == u"--underline"_s) {
      o.underline = true;
      continue;
    }
    if (arg == u"--strike-out"_s) {
      o.strikeOut = true;
      continue;
    }
    if (arg == u"--thumbnail"_s) {
      // Both file names must still follow: with three arguments in all, the option can only be the
      // first. They are taken as they stand, even when they begin with a dash.
      if (i + 2 >= arguments.size()) return fail(u"--thumbnail needs a panel file and a PNG file"_s);
      o.mode = ConvertOptions::Mode::kThumbnail;
      o.thumbnailInput = arguments[++i];
      o.thumbnailOutput = arguments[++i];
      continue;
    }
    if (arg == u"--quiet"_s || arg == u"-q"_s) {
      o.quiet = true;
      continue;
    }
    if (arg == u"--verbose"_s) {
      o.verbose = true;
      continue;
    }

    // Options with a value: "--name VALUE" or "--name=VALUE".
    QString name = arg;
    QString value;
    bool hasValue = false;
    // Splits at the first = only, so "--text=a=b" has the value "a=b". A short option is not
    // split, so "-o=x" ends up as an unknown option, and so does a flag given a value, such as
    // "--bold=1".
    if (const qsizetype eq = arg.indexOf(u'='); eq > 0 && arg.startsWith(u"--"_s)) {
      name = arg.left(eq);
      value = arg.mid(eq + 1);
      hasValue = true;
    }
    // The gate for the chain of branches below: a new option needs an entry here and a branch
    // there. Without the entry it is reported as unknown; without the branch it would be accepted
    // and do nothing.
    static const QStringList kValued{u"-o"_s,
                                     u"--output"_s,
                                     u"--info"_s,
                                     u"--frames"_s,
                                     u"--method"_s,
                                     u"--start"_s,
                                     u"--end"_s,
                                     u"--dither"_s,
                                     u"--colour"_s,
                                     u"--color"_s,
                                     u"--settings"_s,
                                     u"--effect"_s,
                                     u"--strength"_s,
                                     u"--text"_s,
                                     u"--font"_s,
                                     u"--size"_s,
                                     u"--angle"_s,
                                     u"--decoration"_s,
                                     u"--text-grey"_s,
                                     u"--decoration-grey"_s,
                                     u"--at"_s,
                                     u"--text-frames"_s,
                                     u"--export-png"_s,
                                     u"--threads"_s,
                                     u"--max-input-size"_s,
                                     u"--export-gif"_s,
                                     u"--export-apng"_s,
                                     u"--export-scale"_s,
                                     u"--export-look"_s,
                                     u"--delay"_s,
                                     u"--eye-sigma"_s};
    if (!kValued.contains(name)) return fail(u"unknown option %1"_s.arg(arg));
    // The next argument is the value even if it begins with a dash, which "--strength -50" and "-o
    // -" need. An empty value after = counts as given, so it does not swallow the next argument.
    if (!hasValue) {
      if (i + 1 >= arguments.size()) return fail(u"option %1 needs a value"_s.arg(name));
      value = arguments[++i];
    }
    const auto bad = [&]() { return fail(u"bad value for %1: \"%2\""_s.arg(name, value)); };
    // A bad value with what the option takes: a range or a list of names.
    const auto badRange = [&](int low, int high, const QString& what = {}) {
      return fail(u"bad value for %1: \"%2\" (%3%4 to %5)"_s.arg(name, value, what).arg(low).arg(high));
    };
    const auto badName = [&](const QStringList& names) {
      return fail(u"bad value for %1: \"%2\" (one of %3)"_s.arg(name, value, names.join(u", "_s)));
    };

    if (name == u"-o"_s || name == u"--output"_s) {
      if (value.isEmpty()) return bad();
      o.output = value;
      // Cleared each time, so that a later -o replaces an earlier qll:- completely.
      o.outputStill = false;
      // Both prefixed forms are stored as the plain standard stream marker, so later checks need
      // to know only one spelling. The still flag keeps the difference between them.
      if (value.compare(u"qll:-"_s, Qt::CaseInsensitive) == 0 || value.compare(u"qla:-"_s, Qt::CaseInsensitive) == 0) {
        o.output = QString::fromUtf16(kStandardStream);
        o.outputStill = value.startsWith(u"qll"_s, Qt::CaseInsensitive);
      }
    } else if (name == u"--info"_s) {
      if (value.isEmpty()) return bad();
      o.mode = ConvertOptions::Mode::kInfo;
      o.infoFile = value;
    } else if (name == u"--frames"_s) {
      const auto v = IntIn(value, 1, 90);
      if (!v) return badRange(1, 90);
      o.frames = *v;
    } else if (name == u"--method"_s) {
      const int k = IndexOf(methods, value);
      if (k < 0) return badName(methods);
      o.family = k;
    } else if (name == u"--start"_s || name == u"--end"_s) {
      const auto cut = ParseCut(value);
      if (!cut) return fail(u"bad value for %1: \"%2\" (L,T,R,B[@FRAME], 0 <= L < R, 0 <= T < B, FRAME from 1)"_s.arg(name, value));
      // A cut beyond the largest picture any input can be lies outside every picture.
      const qint64 dots = static_cast<qint64>(cut->right - cut->left) * (cut->bottom - cut->top);
      // The edges are tested as well as the area, because a cut one pixel wide far to the right
      // has a small area and still lies outside any picture.
      if (cut->right > kMaxPictureDots || cut->bottom > kMaxPictureDots || dots > kMaxPictureDots)
        return fail(
            u"bad value for %1: \"%2\" (R and B at most %3, and (R - L) x (B - T) at most %3 pixels: no "
            u"picture is larger)"_s.arg(name, value)
                .arg(kMaxPictureDots));
      (name == u"--start"_s ? o.start : o.end) = *cut;
    } else if (name == u"--dither"_s) {
      const int k = IndexOf(dithers, value);
      if (k < 0) return badName(dithers);
      o.ditherMethod = DitherMethodAt(k);
    } else if (name == u"--colour"_s || name == u"--color"_s) {
      const auto v = IntList(value, 3);
      if (!v) return badRange(0, 3, u"R,G,B, each "_s);
      for (int c : *v)
        if (c < 0 || c > 3) return badRange(0, 3, u"R,G,B, each "_s);
      // Two bits for each part, red highest: 3,3,3 gives 48 + 12 + 3 = 63, and 3,0,1 gives 48 + 0
      // + 1 = 49. The range check above keeps the parts from running into each other.
      o.colourCode = (*v)[0] * 16 + (*v)[1] * 4 + (*v)[2];
    } else if (name == u"--settings"_s) {
      if (value.isEmpty()) return bad();
      o.settingsFile = value;
    } else if (name == u"--effect"_s) {
      const int k = IndexOf(effects, value);
      if (k < 0) return badName(effects);
      o.effect = k;
    } else if (name == u"--eye-sigma"_s) {
      bool ok = false;
      const double v = value.trimmed().toDouble(&ok);
      // Zero is passed as the fallback, so getting zero back marks a value that was not accepted.
      if (!ok || EyeSigmaOr(v, 0) == 0)
        return fail(u"bad value for %1: \"%2\" (%3 to %4)"_s.arg(name, value)
                        .arg(kMinEyeSigma, 0, 'f', 1)
                        .arg(kMaxEyeSigma, 0, 'f', 1));
      o.eyeSigma = static_cast<float>(v);
      // Kept apart from the value, since a sigma typed explicitly may equal the default and could
      // not be told from it.
      o.eyeSigmaGiven = true;
    } else if (name == u"--strength"_s) {
      const auto v = IntIn(value, -1000, 1000);
      if (!v) return badRange(-1000, 1000);
      o.strength = *v;
    } else if (name == u"--text"_s) {
      // The separator is a backslash and the letter n as two typed characters, not a line break.
      // Empty lines count too: five separators make six lines and pass, six make seven and fail.
      const QStringList lines = value.split(u"\\n"_s);
      if (value.isEmpty() || lines.size() > 6)
        return fail(u"bad value for --text: \"%1\" (1 to 6 lines separated by \\n)"_s.arg(value));
      o.hasText = true;
      o.textLines = lines;
    } else if (name == u"--font"_s) {
      // Only a blank name is refused; the name is stored as typed, with any spaces around it.
      if (value.trimmed().isEmpty()) return bad();
      o.font = value;
    } else if (name == u"--size"_s) {
      // This is the wide range for thumbnails. The narrower one for text is applied after the
      // loop, when the mode is known.
      const auto v = IntIn(value, 1, kMaxThumbnailSize);
      if (!v) return badRange(1, kMaxThumbnailSize);
      sizeGiven = *v;
    } else if (name == u"--angle"_s) {
      const auto v = IntIn(value, 0, 360);
      if (!v) return badRange(0, 360);
      o.angle = *v;
    } else if (name == u"--decoration"_s) {
      const int k = IndexOf(decorations, value);
      if (k < 0) return badName(decorations);
      o.decoration = k;
    } else if (name == u"--text-grey"_s || name == u"--decoration-grey"_s) {
      const auto v = IntIn(value, 0, 3);
      if (!v) return badRange(0, 3);
      (name == u"--text-grey"_s ? o.textGrey : o.decorationGrey) = *v;
    } else if (name == u"--at"_s) {
      const auto v = IntList(value, 2);
      if (!v || (*v)[0] < -10000 || (*v)[0] > 10000 || (*v)[1] < -10000 || (*v)[1] > 10000)
        return badRange(-10000, 10000, u"X,Y, each "_s);
      o.atX = (*v)[0];
      o.atY = (*v)[1];
    } else if (name == u"--text-frames"_s) {
      // "5-12" gives exactly two parts, while "-5-12" gives three and is refused. The count is
      // tested before the parts are indexed. A range of one frame, such as 4-4, is allowed.
      const QStringList parts = value.split(u'-');
      const auto a = parts.size() == 2 ? IntIn(parts[0], 1, 90) : std::nullopt;
      const auto b = parts.size() == 2 ? IntIn(parts[1], 1, 90) : std::nullopt;
      if (!a || !b || *a > *b) return badRange(1, 90, u"A-B, A no more than B, each "_s);
      o.textFirst = *a;
      o.textLast = *b;
      textRangeGiven = true;
    } else if (name == u"--max-input-size"_s) {
      const auto v = IntIn(value, 1, static_cast<int>(kMaxInputMiB));
      if (!v) return badRange(1, static_cast<int>(kMaxInputMiB));
      o.maxInputMiB = *v;
    } else if (name == u"--threads"_s) {
      const auto v = IntIn(value, 1, 64);
      if (!v) return badRange(1, 64);
      o.threads = *v;
    } else if (name == u"--export-png"_s) {
      if (value.isEmpty()) return bad();
      o.exportPngDir = value;
    } else if (name == u"--export-gif"_s || name == u"--export-apng"_s) {
      if (value.isEmpty()) return bad();
      (name == u"--export-gif"_s ? o.exportGif : o.exportApng) = value;
    } else if (name == u"--export-scale"_s) {
      const auto v = IntIn(value, 1, kMaxExportScale);
      if (!v) return badRange(1, kMaxExportScale);
      o.exportScale = *v;
    } else if (name == u"--export-look"_s) {
      const int k = IndexOf(looks, value);
      if (k < 0) return badName(looks);
      o.exportLook = k == 1 ? ExportLook::kDots : ExportLook::kPlain;
    } else if (name == u"--delay"_s) {
      const auto v = IntIn(value, kMinExportDelayMs, kMaxExportDelayMs);
      if (!v) return badRange(kMinExportDelayMs, kMaxExportDelayMs);
      o.delayMs = *v;
    }
  }

  // Handled before the checks below because this mode has its own size range and brings its own
  // input and output. Without --size the preset thumbnail size stays.
  if (o.mode == ConvertOptions::Mode::kThumbnail) {
    if (!o.inputs.isEmpty() || !o.output.isEmpty())
      return fail(u"--thumbnail takes one panel file, one PNG file and no other input or output"_s);
    if (sizeGiven > 0) o.thumbnailSize = sizeGiven;
    r.ok = true;
    return r;
  }
  if (sizeGiven > 0) {
    // "--size 128" passes the loop and is refused here when no thumbnail was asked for, as a text
    // size runs from 10 to 36.
    if (sizeGiven < 10 || sizeGiven > 36)
      return fail(u"bad value for --size: \"%1\" (10 to 36; up to 4096 with --thumbnail)"_s.arg(sizeGiven));
    o.pointSize = sizeGiven;
  }
  if (o.mode == ConvertOptions::Mode::kInfo) {
    if (!o.inputs.isEmpty() || !o.output.isEmpty())
      return fail(u"--info takes one panel file and no other input or output"_s);
    r.ok = true;
    return r;
  }
  if (o.inputs.isEmpty()) return fail(u"no input file given"_s);
  const QString stream = QString::fromUtf16(kStandardStream);
  // The stream is used up by the first reading, so a second "-" would have nothing left to read.
  if (o.inputs.count(stream) > 1) return fail(u"standard input (-) can be read only once"_s);
  // At most one of these three may be the stream, or their bytes would mix. The PNG folder is
  // checked separately, as it receives several files and can never be a stream.
  const QStringList outputs{o.output, o.exportGif, o.exportApng};
  if (outputs.count(stream) > 1) return fail(u"only one output can go to standard output (-)"_s);
  if (o.exportPngDir == stream) return fail(u"--export-png needs a folder, not standard output"_s);
  const bool animationExport = !o.exportGif.isEmpty() || !o.exportApng.isEmpty();
  // A panel file or an animation is enough. A PNG folder alone is not: it comes in addition to one
  // of them.
  if (o.output.isEmpty() && !animationExport)
    return fail(u"no output file given (-o OUTPUT.qla or OUTPUT.qll, or --export-gif, --export-apng)"_s);
  // The stream has no file ending to check; there the still flag set with -o tells the kinds
  // apart.
  if (!o.output.isEmpty() && o.output != stream && !o.output.endsWith(u".qla"_s, Qt::CaseInsensitive) &&
      !o.output.endsWith(u".qll"_s, Qt::CaseInsensitive))
    return fail(u"the output file %1 must end in .qla or .qll"_s.arg(o.output));
  // The flag is needed because the range fields alone do not show whether the user set them.
  if (textRangeGiven && !o.hasText) return fail(u"--text-frames needs --text"_s);
  // Checked here since --frames may come after --text-frames: with --frames 20, a range of 5-30 is
  // refused. Testing the last frame covers the first, which is never larger.
  if (textRangeGiven && o.textLast > o.frames)
    return fail(u"--text-frames %1-%2 lies beyond the %3 frames made"_s.arg(o.textFirst)
                    .arg(o.textLast)
                    .arg(o.frames));
  r.ok = true;
  return r;
}

// The text is a raw string, so the \n in the help for --text appears as typed. The two
// placeholders are filled from the code, and the dithering text ends its own line, which is why
// --eye-sigma follows its placeholder directly. Limits written out in the text, such as 1 to 90
// frames, do not follow the checks in the parser and have to be changed together with them.
QString ConvertUsage() {
  return uR"(Usage:
  picvane-convert [options] INPUT... -o OUTPUT.qla|OUTPUT.qll
  picvane-convert [options] INPUT... --export-gif FILE.gif|--export-apng FILE.png
  picvane-convert --info FILE.qla|FILE.qll
  picvane-convert --thumbnail FILE.qla|FILE.qll OUT.png [--size N]

Turns pictures (JPEG, PNG, BMP, TIFF, HEIF, AVIF, WebP, GIF) and movies (AVI, MP4, MOV, MKV, WebM,
MPEG, TS, WMV, FLV, 3GP, APNG, Ogg, H.264, HEVC, animated WebP and animated GIF) into a panel
animation (.qla) or still (.qll) file, with the same frame creation, dithering, effects and text
stamping as Picvane.

Inputs are joined in the order given into one sequence of input frames numbered from 1. An input
"-" reads standard input (once), a picture or movie recognised by its content.

An output "-" (-o -, -o qll:- for a still, --export-gif -, --export-apng -) writes standard
output; at most one output goes there, and messages and the progress line stay on standard error:
  ffmpeg -i talk.mp4 -t 5 -f matroska - | picvane-convert - --frames 30 -o - > clip.qla

Creation:
  -o, --output FILE        the panel file to write (.qla animation, .qll still: first frame only;
                           - the animation on standard output, qll:- the still)
  --frames N               frames to make, 1 to 90 (default 30)
  --method M               zoom-pan | dissolve | wipe-down | wipe-right (default zoom-pan)
  --there-and-back         go to the end picture and back again
  --start L,T,R,B[@FRAME]  start cut in pixels of input frame FRAME (default 1) at 100 percent
  --end L,T,R,B[@FRAME]    end cut on input frame FRAME (default the last input frame)
                           Without a cut: the largest rectangle of the view shape, centred.
%DITHER%  --eye-sigma S            the eye's blur in dots that optimised works with, 0.5 to 3.0 (default
                           %EYE%: from arm's length to across a room; smaller for a close look,
                           larger for far away; the settings' [Options] EyeSigma when it gives one)
  --serpentine             error diffusion scans every other row right to left (the ordered
                           methods and none ignore it)
  --stable                 stable across frames: where the picture does not change from one
                           frame to the next, its dots do not change either (error diffusion
                           otherwise makes still parts of a movie shimmer)
  --colour R,G,B           device colour, each 0 to 3 (default 3,3,3)
  --settings FILE          panel geometry and levels from this settings file (default: those of
                           picvane: picvane.INI beside it, else ~/.config/picvane/picvane.INI, else
                           the shipped share/picvane/picvane.INI, when one exists)

Effect (applied to all frames, the mono frames made again with the dithering):
  --effect E               none | intensity | contrast | sharpen | invert | median |
                           median-equalize (default none)
  --strength N             -1000 to 1000 for intensity, contrast and sharpen (default 0)

Text (stamped into the mono frames):
  --text "LINE\nLINE"      up to six lines, separated by a literal \n
  --font NAME              font family (default: the catalogue's default font, else IPAGothic)
  --size PT                10 to 36 (default 10)
  --bold --italic --underline --strike-out
  --angle DEG              0 to 360 (default 0)
  --decoration D           plain | outline | shadow | raised | sunken (default plain)
  --text-grey G            text grey 0 to 3 (default 3)
  --decoration-grey G      outline and shadow grey 0 to 3 (default 0)
  --at X,Y                 position in panel dots (default 0,0)
  --text-frames A-B        1-based frame range (default all frames)

Animated preview (every frame made, in the colour, looping forever; without -o only this):
  --export-gif FILE        write an animated GIF
  --export-apng FILE       write an animated PNG
  --export-scale N         each dot as N x N pixels, 1 to 32 (default 4)
  --export-look L          plain | dots (lit dots with a dark gap; default plain)
  --delay MS               time per frame, 10 to 60000 ms (default 100; GIF keeps 1/100 s)

Thumbnail (for file managers):
  --thumbnail IN OUT.png   the first frame of a panel file in its colour as a PNG
  --size N                 with --thumbnail: the PNG fits N x N pixels, 1 to 4096 (default 128)

Other:
  --export-png DIR         also write DIR/frame-001.png ... at one pixel per dot, in the colour
  --info FILE              print kind, frames, width, height, bits and colour of a panel file
  --threads N              the movie decoder's threads, 1 to 64 (default: one per core); the
                           frames are the same whatever N is
  --max-input-size MIB     the most of standard input ("-") read, 1 to 1048576 MiB (default
                           4096, and never more than the temporary folder holds less 64 MiB)
  -q, --quiet              no progress line
  --verbose                also the log lines of the decoders and libraries (libpng, Qt's image
                           readers, FFmpeg) and of the loader on standard error
  -h, --help               this text
  --version                the version of picvane-convert

Exit status: 0 success; 1 a file cannot be opened or created; 2 its size cannot be determined;
3 check byte mismatch; 4 malformed or short panel file; 5 incomplete write or failed sync to disk
(with its cause); 6 unsupported depth; 7 an input (or settings file) not found or not loadable, or
a panel file without frames; 64 usage error. A failing run leaves every existing output file as it
was and writes nothing to standard output. Each output is written beside its name, synced and
renamed over it; a symbolic link is written through to its target; a name that is not a regular
file (a folder, a device, a pipe) is refused (1).
)"_s.replace(u"%DITHER%"_s, DitherUsage())
      .replace(u"%EYE%"_s, QString::number(kDefaultEyeSigma, 'f', 1));
}

// The names keep the table's order, because the parser hands the position found here to
// DitherMethodAt.
QStringList DitherNames() {
  QStringList names;
  for (const DitherMethodEntry& entry : kDitherMethods) names.append(Latin(entry.name));
  return names;
}

// The position in this list is stored as the creation family, so it must stay the table's own
// order, without sorting or skipping.
QStringList MethodNames() {
  QStringList names;
  for (const CreationFamilyEntry& entry : kCreationFamilies) names.append(Latin(entry.name));
  return names;
}

// As with the creation methods, the position is the stored effect number. The names serve both for
// matching and for the list in the error message.
QStringList EffectNames() {
  QStringList names;
  for (const EffectEntry& entry : kEffects) names.append(Latin(entry.name));
  return names;
}

// QStringLiteral builds its text at compile time, so PV_FILE_VERSION has to be a string literal.
// The line break is included, ready for printing.
QString ConvertVersion() { return u"picvane-convert "_s + QStringLiteral(PV_FILE_VERSION) + u'\n'; }

}  // namespace pv::convert
