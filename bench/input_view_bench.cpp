// Input playback on the main window: one playback tick of a 640 x 480 MJPEG movie that crosses a
// 100-frame window boundary, against a tick within a window, in the same run. The window reads the
// next movie window ahead on a worker thread; the tick across takes those pictures once the worker
// is done (as in playback, where it has a whole window's ticks to finish), or waits for it when it
// comes right after the window before was read.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "form/form1.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/scripted_prompts.h"
#include "support/wait_for_work.h"
#include "widgets/track_bar.h"

namespace {

constexpr int kFrames = 300;
constexpr int kFps = 30;

// Detailed content, so that the decoder has real work: gradients, a grid and the frame's colour.
QImage MovieFrame(int index) {
  QImage p(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < p.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(p.scanLine(y));
    for (int x = 0; x < p.width(); ++x)
      row[x] = qRgb((x * 255 / 639 + index) & 0xFF, (y * 255 / 479) & 0xFF, ((x ^ y) * 3) & 0xFF);
  }
  QPainter painter(&p);
  painter.fillRect(280, 200, 80, 80, QColor::fromRgb(pv::test::FrameColour(index)));
  return p;
}

struct Window {
  Window() {
    movie = dir.filePath(QStringLiteral("movie.avi"));
    if (!pv::test::WriteEncodedAvi(movie, "mjpeg", kFrames, MovieFrame, kFps, 1)) std::abort();
    // A window without settings beside it keeps them in the user's folder: this run's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    form = std::make_unique<pv::TForm1>(prompts, dir.filePath(QStringLiteral("picvane")));
    prompts.queueOpenFiles({movie});
    form->abbIPClick();
    pv::test::WaitForLongWork(*form);
    if (form->Doc().Inputs().TotalFrames() != kFrames) std::abort();
  }
  QTemporaryDir dir;
  QString movie;
  pv::test::ScriptedPrompts prompts;
  std::unique_ptr<pv::TForm1> form;
};

Window& TheWindow() {
  static Window w;
  return w;
}

// A playback tick from frame `from` to from + 1; the move to `from` is not timed, nor, unless
// `waitTimed`, the wait for the read-ahead that the move starts.
void Tick(benchmark::State& state, int from, bool waitTimed = false) {
  pv::TForm1& f = *TheWindow().form;
  if (!f.Doc().Inputs().ReadAhead()) state.SkipWithError("the window does not read ahead");
  for (auto _ : state) {
    state.PauseTiming();
    f.GoToInputFrame(from);
    if (!waitTimed) pv::DocumentTestAccess::Inputs(f.Doc()).FinishReadAhead();
    state.ResumeTiming();
    f.timerInOnTimer();
    benchmark::DoNotOptimize(f.LeadIn.bitmap().constBits());
  }
  if (f.tbInFrame->value() != from + 1) state.SkipWithError("the tick did not move on");
  state.counters["frame_ms"] = 1000.0 / kFps;
}

void BM_TickWithinWindow(benchmark::State& state) { Tick(state, 150); }
void BM_TickAcrossWindow(benchmark::State& state) { Tick(state, 100); }
void BM_TickAcrossWindowRightAfterLoad(benchmark::State& state) { Tick(state, 100, true); }

BENCHMARK(BM_TickWithinWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAcrossWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAcrossWindowRightAfterLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
