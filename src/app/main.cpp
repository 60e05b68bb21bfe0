// Program entry: the application object, the main window, the message loop.
//
// PICVANE_SCREENSHOT=<file.png> saves a picture of the main window one second after start-up, then
// one of each further page as <file>-2.png, <file>-3.png, and quits without the close query (for
// documentation and layout checks). With PICVANE_SCREENSHOT_INPUT=<picture>[,<picture>...] the
// import command first takes those files (as if chosen in its dialog) and the start cut is put
// into editing, so the pictures show the input view with a cut and both previews.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <exception>
#include <utility>

#include "app/application.h"
#include "app/form1.h"
#include "app/qt_prompts.h"
#include "input/memory_tuning.h"
#include "widgets/abitbtn.h"

namespace {

// The program's prompts, except that the picture dialog answers with the given files once.
class ScreenshotPrompts final : public pv::QtPrompts {
 public:
  QStringList pictures;
  QStringList openPictureFiles(const pv::FileDialogSetup& setup) override {
    if (pictures.isEmpty()) return pv::QtPrompts::openPictureFiles(setup);
    return std::exchange(pictures, {});
  }
};

}  // namespace

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  try {
    pv::PicvaneApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Picvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Picvane"));
    try {
      ScreenshotPrompts prompts;
      pv::TForm1 form(prompts, QCoreApplication::applicationFilePath());
      prompts.setWindow(&form);
      if (form.Terminated()) return 0;
      form.show();
      const QString shot = qEnvironmentVariable("PICVANE_SCREENSHOT");
      if (!shot.isEmpty()) {
        const QString input = qEnvironmentVariable("PICVANE_SCREENSHOT_INPUT");
        if (!input.isEmpty()) {
          prompts.pictures = input.split(u',', Qt::SkipEmptyParts);
          QTimer::singleShot(200, &form, [&form] {
            form.abbIPClick();
            if (form.abbCutS->isEnabled()) form.abbCutS->click();
          });
        }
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
