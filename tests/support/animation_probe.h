#pragma once
// Reads an animated GIF or APNG back with the ffprobe and ffmpeg programs, independent of the
// program's own export code.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace pv::test {

struct ProbedAnimation {
  bool ok = false;
  QString codec;  // "gif" or "apng"
  int width = 0, height = 0;
  int frames = 0;                // frames decoded
  std::vector<int> durationsMs;  // of every packet, in milliseconds
  QString error;                 // when !ok: what failed
};

// ffprobe's view of the file's first video stream.
ProbedAnimation ProbeAnimation(const QString& path);

// Every frame as ffmpeg decodes it (one PNG per frame written to a temporary folder, then read).
std::vector<QImage> DecodeAnimationFrames(const QString& path);

// The loop count the file asks for: GIF's NETSCAPE2.0 repetitions, APNG's acTL plays (0: forever);
// -1 when the file has none. For APNG, `frameCount` is acTL's frame count.
int LoopCount(const QByteArray& file, int* frameCount = nullptr);

}  // namespace pv::test
