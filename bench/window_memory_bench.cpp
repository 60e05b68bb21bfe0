// Memory and playback of the main window (offscreen) across movie windows: a 1080p and a 4K MJPEG
// AVI, made with ffmpeg at start, are each imported into a fresh window and played from the first
// frame to the last by calling the playback tick (timerInOnTimer) at 30 ticks a second, as the
// playback timer does. Reported per movie and mode: the peak resident size that the import and the
// playback added, against one window (100 x w x h x 3 bytes) and against the read-ahead budget; the
// longest tick across a 100-frame window boundary and the median tick within a window, against one
// frame at 30 fps. Modes: the window as built (read-ahead, default budget), a budget of one and a
// half windows (read-ahead never fits), and read-ahead off (the baseline: one window, read on the
// tick that needs it).
//
// Usage: window_memory_bench [frames1080p [frames4k]] (default 300 and 210: three windows each; 0
// leaves that movie out).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "form/form1.h"
#include "input/frame_store.h"
#include "input/memory_tuning.h"
#include "support/scripted_prompts.h"
#include "widgets/track_bar.h"

namespace {

constexpr double kFrameMs = 1000.0 / 30.0;

long long StatusKb(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(key) + ':';
  for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Sets the peak resident size (VmHWM) back to the current one.
bool ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double MiB(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

bool MakeMovie(const QString& path, int w, int h, int frames) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(w).arg(h), QStringLiteral("-frames:v"),
                QString::number(frames), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuvj420p"), QStringLiteral("-q:v"),
                QStringLiteral("4"), path});
  return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

enum class Mode { kDefault, kSmallBudget, kOff };

const char* ModeName(Mode m) {
  switch (m) {
    case Mode::kDefault:
      return "read-ahead, default budget";
    case Mode::kSmallBudget:
      return "read-ahead, budget 1.5 windows";
    case Mode::kOff:
      return "read-ahead off (baseline)";
  }
  return "";
}

void Play(const QString& movie, const char* label, int w, int h, int frames, Mode mode, const QTemporaryDir& dir) {
  const long long window = 100LL * w * h * 3;
  pv::test::ScriptedPrompts prompts;
  auto form = std::make_unique<pv::TForm1>(prompts, dir.filePath(QStringLiteral("picvane")));
  pv::TFrameControl& store = *form->FrameControl;
  if (mode == Mode::kSmallBudget) store.SetReadAheadBudget(window * 3 / 2);
  if (mode == Mode::kOff) store.SetReadAhead(false);
  QCoreApplication::processEvents();
  pv::ReturnFreedMemory();

  if (!ResetPeak()) std::fprintf(stderr, "cannot reset the peak resident size\n");
  const long long before = StatusKb("VmRSS") * 1024;
  QElapsedTimer importClock;
  importClock.start();
  prompts.queueOpenFiles({movie});
  form->abbIPClick();
  const qint64 importMs = importClock.elapsed();
  if (store.TotalFrames() != frames) {
    std::fprintf(stderr, "%s: %d frames imported, not %d\n", label, store.TotalFrames(), frames);
    std::exit(1);
  }

  std::vector<double> within;
  double longestAcross = 0.0;
  QElapsedTimer clock;
  clock.start();
  for (int k = 1; k < frames; ++k) {
    // The next tick is due k frame durations after the first.
    const double due = (k - 1) * kFrameMs;
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (due > now) QThread::usleep(static_cast<unsigned long>((due - now) * 1000.0));
    const int from = form->tbInFrame->value();
    QElapsedTimer tick;
    tick.start();
    form->timerInOnTimer();
    const double ms = static_cast<double>(tick.nsecsElapsed()) / 1e6;
    if (form->tbInFrame->value() != from + 1) {
      std::fprintf(stderr, "%s: the tick from frame %d did not move on\n", label, from);
      std::exit(1);
    }
    if (from % 100 == 0)
      longestAcross = std::max(longestAcross, ms);
    else
      within.push_back(ms);
    QCoreApplication::processEvents();  // the view paints, as between playback ticks
  }
  const long long peak = StatusKb("VmHWM") * 1024;
  std::sort(within.begin(), within.end());
  const double median = within.empty() ? 0.0 : within[within.size() / 2];
  const long long budget = mode == Mode::kOff ? 0 : store.ReadAheadBudget();
  const long long added = peak - before;
  std::printf("| %s | %s | %.0f | %.0f (%.2f windows) | %s | %.1f | %.3f | %.2f | %lld |\n", label,
              ModeName(mode), MiB(window), MiB(added), static_cast<double>(added) / static_cast<double>(window),
              budget > 0 ? QByteArray::number(MiB(budget), 'f', 0).constData() : "-", longestAcross, median,
              longestAcross / kFrameMs, importMs);
  std::fflush(stdout);
  form.reset();
  pv::ReturnFreedMemory();
}

}  // namespace

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();  // as the program does first
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int frames1080 = argc > 1 ? std::atoi(argv[1]) : 300;
  const int frames4k = argc > 2 ? std::atoi(argv[2]) : 210;
  QTemporaryDir dir;
  // A window without settings beside it keeps them in the user's folder: this run's own.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));

  struct Movie {
    const char* label;
    int w, h, frames;
    QString path;
  };
  std::vector<Movie> movies = {{"1080p", 1920, 1080, frames1080, dir.filePath(QStringLiteral("hd.avi"))},
                               {"4K", 3840, 2160, frames4k, dir.filePath(QStringLiteral("uhd.avi"))}};
  std::erase_if(movies, [](const Movie& m) { return m.frames <= 0; });
  for (const Movie& m : movies) {
    QElapsedTimer clock;
    clock.start();
    if (!MakeMovie(m.path, m.w, m.h, m.frames)) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", m.label);
      return 1;
    }
    std::printf("%s: %d frames MJPEG 4:2:0 made in %.1f s (%.0f MiB)\n", m.label, m.frames,
                static_cast<double>(clock.elapsed()) / 1000.0, MiB(QFile(m.path).size()));
  }
  std::printf("physical memory %.0f MiB\n\n", MiB(pv::PhysicalMemoryBytes()));
  std::printf(
      "| Movie | Mode | one window MiB | peak added MiB | budget MiB | longest boundary tick ms | median tick "
      "ms | boundary tick / 33.3 ms | import ms |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const Movie& m : movies)
    for (Mode mode : {Mode::kOff, Mode::kDefault, Mode::kSmallBudget}) Play(m.path, m.label, m.w, m.h, m.frames, mode, dir);
  return 0;
}
