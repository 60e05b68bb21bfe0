// Program entry: the application object, the main window, the message loop.
//
// PICVANE_SCREENSHOT=<file.png> saves a picture of the main window one second after start-up, then
// one of each further page as <file>-2.png, <file>-3.png, and quits without the close query (for
// documentation and layout checks).
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <exception>

#include "app/application.h"
#include "app/form1.h"
#include "app/qt_prompts.h"
#include "input/memory_tuning.h"

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  try {
    pv::PicvaneApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Picvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Picvane"));
    try {
      pv::QtPrompts prompts;
      pv::TForm1 form(prompts, QCoreApplication::applicationFilePath());
      prompts.setWindow(&form);
      if (form.Terminated()) return 0;
      form.show();
      const QString shot = qEnvironmentVariable("PICVANE_SCREENSHOT");
      if (!shot.isEmpty()) {
        QTimer::singleShot(1000, &form, [&form, shot] {
          form.grab().save(shot);
          const QFileInfo info(shot);
          for (int page = 1; page < form.PageControl1->count(); ++page) {
            form.PageControl1->setCurrentIndex(page);
            form.grab().save(info.path() + QStringLiteral("/") + info.completeBaseName() +
                             QStringLiteral("-%1.").arg(page + 1) + info.suffix());
          }
          QCoreApplication::exit(0);
        });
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
