// Memory and playback of the main window (offscreen) across movie windows: a 1080p and a 4K movie,
// each as an MJPEG AVI and as an H.264 MP4 (libx264, a key frame every 250 frames), made with ffmpeg
// at start, are each imported into a fresh window and played from the first frame to the last by
// calling the playback tick (timerInOnTimer) at 30 ticks a second, as the playback timer does.
// Reported per movie and mode: the window's length and bytes (frames x w x h x 3), the peak
// resident size that the import and the playback added, the longest tick across a window boundary
// and the median tick within a window, against one frame at 30 fps, and the import's wall. Modes:
// the window as built (windows of about TFrameControl::kWindowBytes, read-ahead), windows of 100
// frames whatever the picture size (the store before the short windows; the baseline) and short
// windows with the read-ahead off.
//
// Usage: window_memory_bench [frames1080p [frames4k [codecs]]] (default 300 and 210: three
// 100-frame windows each; 0 leaves that movie out; codecs "mjpeg,h264" by default).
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
#include "process_memory.h"
#include "support/document_access.h"
#include "support/scripted_prompts.h"
#include "support/wait_for_work.h"
#include "widgets/track_bar.h"

namespace {

constexpr double kFrameMs = 1000.0 / 30.0;

using pv::bench::MiB;
using pv::bench::ResetPeak;
using pv::bench::StatusKb;

bool MakeMovie(const QString& path, int w, int h, int frames, bool h264) {
  QProcess ffmpeg;
  QStringList codec = {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-pix_fmt"),
                       QStringLiteral("yuvj420p"), QStringLiteral("-q:v"), QStringLiteral("4")};
  if (h264)
    codec = {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                     QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(w).arg(h),
                                                     QStringLiteral("-frames:v"), QString::number(frames)} +
                                             codec + QStringList{path});
  return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

enum class Mode { kDefault, kHundred, kOff };

const char* ModeName(Mode m) {
  switch (m) {
    case Mode::kDefault:
      return "short windows, read-ahead";
    case Mode::kHundred:
      return "100-frame windows, read-ahead (baseline)";
    case Mode::kOff:
      return "short windows, read-ahead off";
  }
  return "";
}

// The loader, telling no frame sizes: the store reads windows of 100 frames.
struct HundredFrameWindows final : pv::PictureSource {
  pv::DefaultPictureSource loader;
  int LoadPicture(pv::TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override {
    return loader.LoadPicture(control, fileName, firstFrame, frameCount);
  }
  int FrameCountOf(const QString& fileName) override { return loader.FrameCountOf(fileName); }
};

void Play(const QString& movie, const char* label, int w, int h, int frames, Mode mode, const QTemporaryDir& dir) {
  static HundredFrameWindows hundred;
  pv::test::ScriptedPrompts prompts;
  auto form = std::make_unique<pv::TForm1>(prompts, dir.filePath(QStringLiteral("picvane")));
  if (mode == Mode::kHundred) {
    pv::DocumentTestAccess::ReplaceInputs(form->Doc(), std::make_unique<pv::TFrameControl>(hundred));
    form->Doc().SetInputReadAhead(true);
  }
  pv::TFrameControl& store = pv::DocumentTestAccess::Inputs(form->Doc());
  if (mode == Mode::kOff) store.SetReadAhead(false);
  QCoreApplication::processEvents();
  pv::ReturnFreedMemory();

  if (!ResetPeak()) std::fprintf(stderr, "cannot reset the peak resident size\n");
  const long long before = StatusKb("VmRSS") * 1024;
  QElapsedTimer importClock;
  importClock.start();
  prompts.queueOpenFiles({movie});
  form->abbIPClick();
  pv::test::WaitForLongWork(*form);
  const qint64 importMs = importClock.elapsed();
  if (store.TotalFrames() != frames) {
    std::fprintf(stderr, "%s: %d frames imported, not %d\n", label, store.TotalFrames(), frames);
    std::exit(1);
  }

  const int windowFrames = store.Current()->WindowFrames;
  const long long window = static_cast<long long>(windowFrames) * w * h * 3;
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
    if (from % windowFrames == 0)
      longestAcross = std::max(longestAcross, ms);
    else
      within.push_back(ms);
    QCoreApplication::processEvents();  // the view paints, as between playback ticks
  }
  const long long peak = StatusKb("VmHWM") * 1024;
  std::sort(within.begin(), within.end());
  const double median = within.empty() ? 0.0 : within[within.size() / 2];
  const long long added = peak - before;
  std::printf("| %s | %s | %d frames, %.0f | %.0f (peak %.0f) | %.1f | %.2f | %.2f | %lld |\n", label, ModeName(mode),
              windowFrames, MiB(window), MiB(added), MiB(peak), longestAcross, median, longestAcross / kFrameMs,
              importMs);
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

  const QByteArray codecs = argc > 3 ? QByteArray(argv[3]) : QByteArray("mjpeg,h264");
  struct Movie {
    QByteArray label;
    int w, h, frames;
    bool h264;
    QString path;
  };
  std::vector<Movie> movies;
  for (const QByteArray& codec : codecs.split(',')) {
    const bool h264 = codec == "h264";
    const QString ext = h264 ? QStringLiteral(".mp4") : QStringLiteral(".avi");
    movies.push_back({"1080p " + codec, 1920, 1080, frames1080, h264, dir.filePath(QStringLiteral("hd") + ext)});
    movies.push_back({"4K " + codec, 3840, 2160, frames4k, h264, dir.filePath(QStringLiteral("uhd") + ext)});
  }
  std::erase_if(movies, [](const Movie& m) { return m.frames <= 0; });
  for (const Movie& m : movies) {
    QElapsedTimer clock;
    clock.start();
    if (!MakeMovie(m.path, m.w, m.h, m.frames, m.h264)) {
      std::fprintf(stderr, "ffmpeg could not make %s\n", m.label.constData());
      return 1;
    }
    std::printf("%s: %d frames made in %.1f s (%.0f MiB)\n", m.label.constData(), m.frames,
                static_cast<double>(clock.elapsed()) / 1000.0, MiB(QFile(m.path).size()));
  }
  std::printf("physical memory %.0f MiB\n\n", MiB(pv::PhysicalMemoryBytes()));
  std::printf(
      "| Movie | Mode | window | peak added MiB (peak) | longest boundary tick ms | median tick ms | boundary tick / "
      "33.3 ms | import ms |\n|---|---|---|---|---|---|---|---|\n");
  for (const Movie& m : movies)
    for (Mode mode : {Mode::kDefault, Mode::kHundred, Mode::kOff})
      Play(m.path, m.label.constData(), m.w, m.h, m.frames, mode, dir);
  return 0;
}
