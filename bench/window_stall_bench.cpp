// The longest stall of the window's event loop (the longest gap between the ticks of a 10 ms timer)
// and the wall time of an import and of a 90-frame zoom-pan creation from an H.264 movie, on a real
// TForm1 under the offscreen platform. Each is measured twice in one run: as the window does it now
// (the work on a worker thread, the event loop running) and as the baseline, the same work on the
// user-interface thread (the document's ImportFile, and the creation reading through the input
// store on this thread, the document's Create). The creation's wall is also set against picvane-convert
// making the same 90 frames from the same movie and cuts. Then, on the 90 frames made: the effect on every
// frame (abbDesideEfAClick against the document's ApplyEffectToAll on this thread), the save of a
// .qla (abbFSaveClick against the document's save in one call on this thread) and the export of
// a GIF at scale 8 with dots (abbExportClick against ExportAnimation of the document's request). Start-up:
// the window's construction and show (before the event loop runs: all of it a stall) and the opening of the
// movie named on the command line once the window has painted (OpenFiles). The jumps to the last and
// back to the first input frame (abbInFrameEndClick, abbInFrameTopClick) against the store's selection
// of those frames on this thread.
//
// Usage: window_stall_bench [width height frames [no-store-baseline]] (default 1920 1080 250);
// PV_STALL_SCREENSHOT=file.png saves the window while the creation shows its progress. The movie is made with
// ffmpeg (libx264, key frame every 250 frames) into a temporary folder.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QComboBox>

#include "form/form1.h"
#include "form/form_work.h"
#include "loop_gaps.h"
#include "test_movie.h"
#include "support/document_access.h"
#include "support/scripted_prompts.h"
#include "support/wait_for_work.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Figures {
  qint64 wallMs = 0;
  qint64 longestGapMs = 0;
};

// Runs `command` with a 10 ms timer ticking and reports the longest gap between ticks (the tick
// before the command to the first after it included).
Figures Measure(const std::function<void()>& command) {
  pv::bench::LoopGaps gaps;
  QEventLoop settle;
  QTimer::singleShot(50, &settle, &QEventLoop::quit);
  settle.exec();
  gaps.Restart();
  QElapsedTimer wall;
  wall.start();
  command();
  // The window's command returns once its job has started; the wall runs to the commit.
  if (pv::Form1 != nullptr) pv::test::WaitForLongWork(*pv::Form1);
  const qint64 wallMs = wall.elapsed();
  QTimer::singleShot(50, &settle, &QEventLoop::quit);
  settle.exec();
  return {wallMs, gaps.LongestMs()};
}

void SetRun(pv::TForm1& f, int frames) {
  pv::test::SetCutField(f.Doc(), pv::kStartCut, &pv::FrameRect::FrameNo, 1);
  pv::test::SetCutField(f.Doc(), pv::kEndCut, &pv::FrameRect::FrameNo, frames);
  f.cbCutK->setCurrentIndex(0);
  f.udGetFrm->SetPosition(90);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int width = argc > 3 ? std::atoi(argv[1]) : 1920;
  const int height = argc > 3 ? std::atoi(argv[2]) : 1080;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 250;
  // "no-store-baseline": leaves out the creation through the store's windows (at 4K each selected
  // frame's window is decoded from the key frame before it, which takes minutes on one thread).
  const bool storeBaseline = !(argc > 4 && qstrcmp(argv[4], "no-store-baseline") == 0);
  QTemporaryDir dir;
  const QString movie = dir.filePath(u"movie.mp4"_s);
  const QString size = u"%1x%2"_s.arg(width).arg(height);
  if (!pv::bench::MakeH264TestMovie(movie, width, height, frames)) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }
  // Beside the bench folder of the build: bin/picvane-convert.
  const QString convert =
      QFileInfo(QCoreApplication::applicationDirPath() + u"/../../bin/picvane-convert"_s).absoluteFilePath();
  const QString exe = dir.filePath(u"picvane"_s);
  QFile::copy(QStringLiteral(PV_SOURCE_DIR "/data/picvane.MSG"), dir.filePath(u"picvane.MSG"_s));
  std::printf("H.264 %s, %d frames\n", qPrintable(size), frames);

  pv::test::ScriptedPrompts prompts;
  Figures importNow, importBase, createNow, createBase, startOpen;
  Figures effectNow, effectBase, saveNow, saveBase, exportNow, exportBase;
  Figures jumpEndNow, jumpEndBase, jumpTopNow, jumpTopBase;
  qint64 constructMs = 0;
  {
    QElapsedTimer construct;
    construct.start();
    pv::TForm1 f(prompts, exe);
    f.show();
    QCoreApplication::processEvents();  // the first paint
    constructMs = construct.elapsed();
    startOpen = Measure([&] { f.OpenFiles({movie}, false); });
  }
  {
    pv::TForm1 f(prompts, exe);
    f.show();
    importNow = Measure([&] { f.ImportPictureFiles({movie}); });
    jumpEndNow = Measure([&] { f.abbInFrameEndClick(); });
    jumpTopNow = Measure([&] { f.abbInFrameTopClick(); });
    if (f.FrmNo->text() != u"1"_s || f.tbInFrame->value() != 1 || !f.Doc().SelectedInputLoaded())
      std::fprintf(stderr, "the jumps ended at frame %s\n", qPrintable(f.FrmNo->text()));
    SetRun(f, frames);
    // PV_STALL_SCREENSHOT=file.png: the window as it shows the creation's progress.
    if (const QString shot = qEnvironmentVariable("PV_STALL_SCREENSHOT"); !shot.isEmpty())
      QTimer::singleShot(pv::LongWork::kShowAfterMs + 300, &f, [&f, shot] { f.grab().save(shot); });
    createNow = Measure([&] { f.abbExecuteClick(); });
    if (f.Doc().Mono().bitmapListCount() != 90)
      std::fprintf(stderr, "the creation made %d frames\n", f.Doc().Mono().bitmapListCount());
    f.cbEffect->setCurrentIndex(2);
    effectNow = Measure([&] { f.abbDesideEfAClick(); });
    effectBase = Measure([&] { f.Doc().ApplyEffectToAll(2, 0, f.CurrentDither()); });
    prompts.queueSaveFile(dir.filePath(u"now.qla"_s));
    saveNow = Measure([&] { f.abbFSaveClick(); });
    saveBase = Measure([&] { pv::test::SaveDocument(f.Doc(), dir.filePath(u"base.qla"_s)); });
    prompts.queueSaveFile(dir.filePath(u"now.gif"_s));
    prompts.queueExportOptions({true, 8, true});
    exportNow = Measure([&] { f.abbExportClick(); });
    exportBase = Measure(
        [&] { pv::test::ExportDocument(f.Doc(), dir.filePath(u"base.gif"_s), 8, pv::ExportLook::kDots); });
  }
  {
    pv::TForm1 f(prompts, exe);
    f.show();
    importBase = Measure([&] { f.Doc().ImportFile(movie, 100, true); });
    f.SetInputFrameRange(f.Doc().Inputs().TotalFrames());
    // The jumps as the store made them on this thread: the selection decodes the frame's window.
    jumpEndBase = Measure([&] { f.Doc().SelectInputFrame(f.Doc().Inputs().TotalFrames() - 1); });
    jumpTopBase = Measure([&] { f.Doc().SelectInputFrame(0); });
    SetRun(f, frames);
    const pv::CreationCommand command{f.Doc().StartCut(), f.Doc().EndCut(), 90, 0, 0, f.CurrentDither()};
    if (storeBaseline) createBase = Measure([&] { pv::test::CreateFromStore(f.Doc(), command); });
  }
  QElapsedTimer wall;
  wall.start();
  const int rc = QProcess::execute(
      convert, {movie, u"-o"_s, dir.filePath(u"out.qla"_s), u"--frames"_s, u"90"_s, u"--start"_s,
                u"0,0,202,54@1"_s, u"--end"_s, u"0,0,202,54@%1"_s.arg(frames), u"-q"_s});
  const qint64 convertMs = wall.elapsed();

  std::printf("%-32s %10s %14s\n", "", "wall ms", "longest gap ms");
  std::printf("%-32s %10lld %14lld\n", "import, worker (now)", importNow.wallMs, importNow.longestGapMs);
  std::printf("%-32s %10lld %14lld\n", "import, UI thread (baseline)", importBase.wallMs,
              importBase.longestGapMs);
  std::printf("%-32s %10lld %14lld\n", "creation 90, worker (now)", createNow.wallMs, createNow.longestGapMs);
  std::printf("%-32s %10lld %14lld\n", "creation 90, store (baseline)", createBase.wallMs,
              createBase.longestGapMs);
  std::printf("%-32s %10lld %14s\n", "picvane-convert 90 frames", convertMs, rc == 0 ? "-" : "FAILED");
  const auto row = [](const char* name, const Figures& figures) {
    std::printf("%-32s %10lld %14lld\n", name, figures.wallMs, figures.longestGapMs);
  };
  row("jump to last frame, button (now)", jumpEndNow);
  row("jump to last, UI thread (base)", jumpEndBase);
  row("jump to first frame, button (now)", jumpTopNow);
  row("jump to first, UI thread (base)", jumpTopBase);
  row("effect on 90, worker (now)", effectNow);
  row("effect on 90, UI thread (base)", effectBase);
  row("save .qla, worker (now)", saveNow);
  row("save .qla, UI thread (base)", saveBase);
  row("export GIF x8, worker (now)", exportNow);
  row("export GIF x8, UI thread (base)", exportBase);
  std::printf("%-32s %10lld %14s\n", "start: construct and show", constructMs, "(all)");
  row("start: open the movie argument", startOpen);
  std::printf("creation wall, window / converter: %.2f\n",
              convertMs > 0 ? static_cast<double>(createNow.wallMs) / static_cast<double>(convertMs) : 0.0);
  return 0;
}
