#pragma once
// The H.264 movie of the window's benchmarks: ffmpeg's testsrc2 pattern, 25 frames a second.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pv::bench {

inline bool MakeH264TestMovie(const QString& path, int width, int height, int frames) {
  using namespace Qt::Literals::StringLiterals;
  return QProcess::execute(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                         u"testsrc2=size=%1x%2:rate=25"_s.arg(width).arg(height),
                                         u"-frames:v"_s, QString::number(frames), u"-c:v"_s, u"libx264"_s,
                                         u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s, path}) ==
         0;
}

}  // namespace pv::bench
