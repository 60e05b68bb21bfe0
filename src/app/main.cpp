// Program entry: the command line, the application object, the main window, the message loop.
//
// PICVANE_SCREENSHOT=<file.png> saves a picture of the main window one second after start-up, then
// one of each further page as <file>-2.png, <file>-3.png, and quits without the close query (for
// documentation and layout checks). With PICVANE_SCREENSHOT_INPUT=<picture>[,<picture>...] the
// tour imports those pictures first and fills every page (see app/screenshot_tour.h).
#include <QCoreApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <exception>

#include "app/application.h"
#include "app/command_line.h"
#include "app/companion.h"
#include "app/form1.h"
#include "app/qt_prompts.h"
#include "app/screenshot_tour.h"
#include "input/memory_tuning.h"

namespace {

constexpr int kExitUsage = 64;

void SetApplicationNames() {
  QCoreApplication::setApplicationName(QStringLiteral("Picvane"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PV_FILE_VERSION));
}

// --help and --version print and end before any window (and without a display).
int AnswerInformationOptions(int& argc, char** argv) {
  const QCoreApplication app(argc, argv);
  SetApplicationNames();
  const pv::StartOptions o = pv::ParseStartOptions(QCoreApplication::arguments());
  if (o.action != pv::StartOptions::Action::kHelp && o.action != pv::StartOptions::Action::kVersion) return -1;
  QTextStream(stdout) << o.text << Qt::flush;
  return 0;
}

// Files named on the command line, handed to the window once it is shown.
// Not opened yet: the import and load commands will take them here.
void OpenStartFiles(pv::TForm1& /*form*/, const QStringList& files) {
  if (!files.isEmpty()) QTextStream(stderr) << "picvane: opening files from the command line is not supported yet\n";
}

}  // namespace

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  if (const int code = AnswerInformationOptions(argc, argv); code >= 0) return code;
  try {
    pv::PicvaneApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setApplicationDisplayName(QStringLiteral("Picvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral(PV_APP_ID));  // the window's icon and name on Wayland
    const pv::StartOptions options = pv::ParseStartOptions(QCoreApplication::arguments());
    if (options.action == pv::StartOptions::Action::kError) {
      QTextStream(stderr) << "picvane: " << options.text << "\nTry 'picvane --help'.\n" << Qt::flush;
      return kExitUsage;
    }
    pv::SetRequestedLanguage(options.language);
    pv::LoadQtTranslations(app, pv::CurrentCatalogue(QCoreApplication::applicationFilePath()).language);
    try {
      pv::TourPrompts prompts;
      pv::TForm1 form(prompts, QCoreApplication::applicationFilePath());
      prompts.setWindow(&form);
      if (form.Terminated()) return 0;
      form.show();
      OpenStartFiles(form, options.files);
      const QString shot = qEnvironmentVariable("PICVANE_SCREENSHOT");
      if (!shot.isEmpty()) {
        pv::StartScreenshotTour(form, prompts, shot,
                                qEnvironmentVariable("PICVANE_SCREENSHOT_INPUT").split(u',', Qt::SkipEmptyParts));
      }
      if (options.quitAfterStart) {
        // As a confirmed close: the settings are written; exit() (unlike quit()) asks no window.
        QTimer::singleShot(0, &form, [&form] {
          form.Form1Close();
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
