/*
 * Runs ffprobe and ffmpeg as child processes and turns their output into plain values that tests
 * can compare. Probing takes two ffprobe runs, one for the stream's properties and one for packet
 * durations, and reports success only when both worked. Decoding goes through numbered PNG files
 * in a temporary folder. The loop count is read straight from the file's bytes, without either
 * program.
 */
#include "support/animation_probe.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace pv::test {

namespace {

using namespace Qt::Literals::StringLiterals;

// A program that cannot be started, runs past 60 seconds, crashes or exits with a nonzero code
// counts as failed. `error` must not be null; `out` may be, and is left alone on failure.
bool RunTool(const QString& program, const QStringList& arguments, QByteArray* out, QString* error) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *error = u"%1 failed: %2"_s.arg(program, QString::fromUtf8(p.readAllStandardError()));
    return false;
  }
  if (out) *out = p.readAllStandardOutput();
  return true;
}

// The caller makes sure that four bytes exist from `at`. The casts to uchar stop bytes of 0x80 and
// above from being sign-extended into the higher ones.
quint32 BigEndian32(const QByteArray& b, qsizetype at) {
  return (static_cast<quint32>(static_cast<uchar>(b[at])) << 24) |
         (static_cast<quint32>(static_cast<uchar>(b[at + 1])) << 16) |
         (static_cast<quint32>(static_cast<uchar>(b[at + 2])) << 8) | static_cast<uchar>(b[at + 3]);
}

}  // namespace

ProbedAnimation ProbeAnimation(const QString& path) {
  ProbedAnimation r;
  QByteArray stream, packets;
  if (!RunTool(u"ffprobe"_s,
               {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-count_frames"_s, u"-show_entries"_s,
                u"stream=codec_name,width,height,nb_read_frames"_s, u"-of"_s, u"default=noprint_wrappers=1"_s,
                path},
               &stream, &r.error) ||
      !RunTool(u"ffprobe"_s,
               {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                u"packet=duration_time"_s, u"-of"_s, u"csv=p=0"_s, path},
               &packets, &r.error))
    return r;
  for (const QByteArray& line : stream.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QByteArray key = line.left(eq);
    const QByteArray value = line.mid(eq + 1).trimmed();
    if (key == "codec_name") r.codec = QString::fromLatin1(value);
    if (key == "width") r.width = value.toInt();
    if (key == "height") r.height = value.toInt();
    if (key == "nb_read_frames") r.frames = value.toInt();
  }
  for (const QByteArray& line : packets.split('\n')) {
    const QByteArray value = line.trimmed();
    // Seconds are rounded to the nearest millisecond: 0.033333 gives 33. Text that is not a number
    // gives 0, so the packet still has its entry.
    if (!value.isEmpty()) r.durationsMs.push_back(static_cast<int>(std::lround(value.toDouble() * 1000)));
  }
  r.ok = true;
  return r;
}

std::vector<QImage> DecodeAnimationFrames(const QString& path) {
  std::vector<QImage> frames;
  QTemporaryDir dir;
  QString error;
  // Passthrough stops ffmpeg from repeating or dropping frames to reach a constant rate, so there
  // is one PNG per decoded frame.
  if (!dir.isValid() || !RunTool(u"ffmpeg"_s,
                                 {u"-v"_s, u"error"_s, u"-i"_s, path, u"-vsync"_s, u"passthrough"_s,
                                  dir.filePath(u"f%04d.png"_s)},
                                 nullptr, &error))
    return frames;
  // The zero-padded numbers make name order the frame order, up to 9999 frames.
  for (const QString& name : QDir(dir.path()).entryList({u"f*.png"_s}, QDir::Files, QDir::Name))
    frames.push_back(QImage(dir.filePath(name)));
  return frames;
}

int LoopCount(const QByteArray& file, int* frameCount) {
  if (file.startsWith("GIF")) {
    const qsizetype at = file.indexOf("NETSCAPE2.0");
    // The 11-byte identifier is followed by a block length of 3, a block id of 1 and the count,
    // low byte first: bytes 05 00 mean 5.
    if (at < 0 || at + 15 > file.size() || file[at + 11] != 3 || file[at + 12] != 1) return -1;
    return static_cast<uchar>(file[at + 13]) | (static_cast<uchar>(file[at + 14]) << 8);
  }
  const qsizetype at = file.indexOf("acTL");
  // `at` is the chunk's type, which its four length bytes precede. The frame count follows the
  // type and the play count follows that, both big-endian, hence the 12 bytes needed.
  if (at < 4 || at + 12 > file.size()) return -1;
  if (frameCount) *frameCount = static_cast<int>(BigEndian32(file, at + 4));
  return static_cast<int>(BigEndian32(file, at + 8));
}

}  // namespace pv::test
