// The window's save, for bench/kill_window_rounds.py to kill: a real TForm1 under the offscreen
// platform loads the panel file IN through its load button, then saves it to OUT through its save
// button (the dialog scripted) SAVES times, the red colour bar moved between saves so that each
// save changes the file (red 1, 3, 1, ...; the colour code is in every record). Prints "saving K"
// before the click and "saved K" after the commit, each flushed, then exits 0; exit 1 when the
// load or a save fails.
//
// Usage: kill_window_save FOLDER IN OUT [SAVES] (default 1); FOLDER holds the window's companion
// files (its "picvane" need not exist).
#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#include "form/form1.h"
#include "support/scripted_prompts.h"
#include "widgets/track_bar.h"
// Builds against older windows too, for a baseline: their controls in form1.h, their save and load
// done when the click returns.
#if __has_include("form/form1_controls.h")
#include "form/form1_controls.h"
#endif
#if __has_include("support/wait_for_work.h")
#include "support/wait_for_work.h"
#else
namespace pv::test {
inline bool WaitForLongWork(TForm1&) { return true; }
}  // namespace pv::test
#endif

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kill_window_save FOLDER IN OUT [SAVES]\n");
    return 64;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString in = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  const QString out = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
  const int saves = argc > 4 ? std::atoi(argv[4]) : 1;

  pv::test::ScriptedPrompts prompts;
  pv::TForm1 f(prompts, folder + QStringLiteral("/picvane"));
  f.show();
  QCoreApplication::processEvents();
  f.LoadPanelFile(in, 1);
  if (!pv::test::WaitForLongWork(f) || f.Doc().OutputCount() < 1) {
    std::fprintf(stderr, "%s was not loaded\n", argv[2]);
    return 1;
  }
  for (int k = 1; k <= saves; ++k) {
    f.tbRed->setValue(k % 2 == 1 ? 1 : 3);
    prompts.queueSaveFile(out);
    std::printf("saving %d\n", k);
    std::fflush(stdout);
    f.abbFSaveClick();
    if (!pv::test::WaitForLongWork(f) || prompts.count(pv::test::PromptCall::kMessageBox) > 0) {
      std::fprintf(stderr, "save %d failed\n", k);
      return 1;
    }
    std::printf("saved %d\n", k);
    std::fflush(stdout);
  }
  return 0;
}
