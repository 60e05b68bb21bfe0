// Program entry: the application object, the main window, the message loop.
//
// PICVANE_SCREENSHOT=<file.png> saves a picture of the main window one second after start-up, then
// one of each further page as <file>-2.png, <file>-3.png, and quits without the close query (for
// documentation and layout checks). With PICVANE_SCREENSHOT_INPUT=<picture>[,<picture>...] the
// tour imports those pictures first and fills every page (see app/screenshot_tour.h).
#include <QCoreApplication>
#include <QMessageBox>

#include <exception>

#include "app/application.h"
#include "app/form1.h"
#include "app/qt_prompts.h"
#include "app/screenshot_tour.h"
#include "input/memory_tuning.h"

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  try {
    pv::PicvaneApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Picvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Picvane"));
    try {
      pv::TourPrompts prompts;
      pv::TForm1 form(prompts, QCoreApplication::applicationFilePath());
      prompts.setWindow(&form);
      if (form.Terminated()) return 0;
      form.show();
      const QString shot = qEnvironmentVariable("PICVANE_SCREENSHOT");
      if (!shot.isEmpty()) {
        pv::StartScreenshotTour(form, prompts, shot,
                                qEnvironmentVariable("PICVANE_SCREENSHOT_INPUT").split(u',', Qt::SkipEmptyParts));
      }
      QApplication::exec();
    } catch (const std::exception& e) {
      QMessageBox::critical(nullptr, QStringLiteral("Picvane"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      QMessageBox::critical(nullptr, QStringLiteral("Picvane"), QStringLiteral("Unexpected error"));
    }
  } catch (...) {
    // Without an application object there is nothing left to show the error with.
  }
  return 0;
}
