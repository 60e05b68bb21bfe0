// The window's import of many large stills (offscreen): a fresh window imports the first N stills
// of a folder through its import button, the dialog answered at once. Reported per N: the time from
// the click until the input view first holds a picture and until the import has ended, the peak
// resident size the import added, and the stills the store holds decoded at the end. Beside them,
// in the same run and on the same files: the import as it was (a full test load of every still, one
// after another, as TestLoadFile does), and `ffmpeg -threads 0 -i ... -f null -` decoding all N.
//
// Usage: still_import_bench DIR [N...]   (DIR: the stills, taken in name order; N default 100 300)
// The stills of bench/README.md: bench/stills_at_scale.sh makes them.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "form/form1.h"
#include "form/form_work.h"
#include "input/frame_store.h"
#include "input/loader.h"
#include "input/memory_tuning.h"
#include "process_memory.h"
#include "support/document_access.h"
#include "support/scripted_prompts.h"

namespace {

using pv::bench::MiB;
using pv::bench::ResetPeak;
using pv::bench::StatusKb;

void Import(const QStringList& files, const QTemporaryDir& dir) {
  pv::test::ScriptedPrompts prompts;
  auto form = std::make_unique<pv::TForm1>(prompts, dir.filePath(QStringLiteral("picvane")));
  QCoreApplication::processEvents();
  pv::ReturnFreedMemory();
  if (!ResetPeak()) std::fprintf(stderr, "cannot reset the peak resident size\n");
  const long long before = StatusKb("VmRSS") * 1024;
  QElapsedTimer clock;
  clock.start();
  prompts.queueOpenFiles(files);
  form->abbIPClick();
  qint64 shownMs = -1;
  while (form->Work->Busy() || shownMs < 0) {
    if (shownMs < 0 && form->LeadIn.hasBitmap()) shownMs = clock.elapsed();
    if (!form->Work->Busy() && shownMs < 0) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const qint64 doneMs = clock.elapsed();
  const long long peak = StatusKb("VmHWM") * 1024;
  int held = 0;
  for (const pv::TFrameData* f = pv::DocumentTestAccess::Inputs(form->Doc()).Head(); f != nullptr; f = f->Next)
    held += f->Lead->hasBitmap() ? 1 : 0;
  if (pv::DocumentTestAccess::Inputs(form->Doc()).TotalFrames() != files.size()) {
    std::fprintf(stderr, "%d frames imported, not %lld\n", pv::DocumentTestAccess::Inputs(form->Doc()).TotalFrames(),
                 static_cast<long long>(files.size()));
    std::exit(1);
  }
  std::printf("| %lld | window import | %.2f | %.2f | %.0f | %d |\n", static_cast<long long>(files.size()),
              static_cast<double>(shownMs) / 1000.0, static_cast<double>(doneMs) / 1000.0, MiB(peak - before),
              held);
  std::fflush(stdout);
  form.reset();
  pv::ReturnFreedMemory();
}

// The import's former check: every still decoded in full, one after another.
void FullTestLoads(const QStringList& files) {
  pv::ReturnFreedMemory();
  ResetPeak();
  const long long before = StatusKb("VmRSS") * 1024;
  QElapsedTimer clock;
  clock.start();
  pv::TLEAD probe;
  for (const QString& file : files)
    if (pv::TestLoadFile(probe, file).Failed()) std::fprintf(stderr, "%s does not load\n", qPrintable(file));
  std::printf("| %lld | full test loads (the import before) | - | %.2f | %.0f | - |\n",
              static_cast<long long>(files.size()), static_cast<double>(clock.elapsed()) / 1000.0,
              MiB(StatusKb("VmHWM") * 1024 - before));
  std::fflush(stdout);
}

void Ffmpeg(const QStringList& files, const QTemporaryDir& dir) {
  // The files as one numbered sequence for ffmpeg's image reader.
  const QString list = dir.filePath(QStringLiteral("list.txt"));
  QFile out(list);
  if (!out.open(QIODevice::WriteOnly)) return;
  for (const QString& file : files) out.write("file '" + QFile::encodeName(file) + "'\n");
  out.close();
  QElapsedTimer clock;
  clock.start();
  QProcess ffmpeg;
  ffmpeg.start(
      QStringLiteral("ffmpeg"),
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"), QStringLiteral("0"),
       QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"),
       QStringLiteral("-i"), list, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return;
  }
  std::printf("| %lld | ffmpeg decoding all | - | %.2f | - | - |\n", static_cast<long long>(files.size()),
              static_cast<double>(clock.elapsed()) / 1000.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();  // as the program does first
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: still_import_bench DIR [N...]\n");
    return 64;
  }
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
  const QDir stills(QString::fromLocal8Bit(argv[1]));
  QStringList all;
  for (const QString& name : stills.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
    all << stills.filePath(name);
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {100, 300};
  std::printf(
      "| stills | what | first picture shown s | import done s | peak added MiB | stills held decoded |\n"
      "|---|---|---|---|---|---|\n");
  for (const int n : counts) {
    if (n > all.size()) {
      std::fprintf(stderr, "%s holds %lld stills, not %d\n", argv[1], static_cast<long long>(all.size()), n);
      return 1;
    }
    const QStringList files = all.mid(0, n);
    Import(files, dir);
    FullTestLoads(files);
    Ffmpeg(files, dir);
  }
  return 0;
}
