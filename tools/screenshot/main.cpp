// picvane-screenshot OUT.png [picture...]: starts the real window beside the program's companion
// files, saves a picture of each page (OUT.png, OUT-2.png, OUT-3.png) and quits without the close
// query. With pictures, the tour imports them first and fills every page (see screenshot_tour.h).
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

#include "app/application.h"
#include "form/form1.h"
#include "input/memory_tuning.h"
#include "screenshot_tour.h"

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  pv::PicvaneApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) {
    std::fputs("usage: picvane-screenshot OUT.png [picture...] (run beside the built picvane)\n", stderr);
    return 64;
  }
  const QString shot = QDir::current().absoluteFilePath(args.takeFirst());
  // The window finds its companion files beside the program it stands for.
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/picvane");
  pv::TourPrompts prompts;
  pv::TForm1 form(prompts, program);
  prompts.setWindow(&form);
  if (form.Terminated()) return 1;
  form.show();
  pv::StartScreenshotTour(form, prompts, shot, args);
  return QApplication::exec();
}
