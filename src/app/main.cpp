// Program entry: the command line, the application object, the main window, the message loop.
#include <QCoreApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <exception>

#include "app/application.h"
#include "app/command_line.h"
#include "dialogs/qt_prompts.h"
#include "form/form1.h"
#include "input/memory_tuning.h"
#include "settings/companion.h"

namespace {

constexpr int kExitUsage = 64;

// --help and --version print and end before any window (and without a display).
int AnswerInformationOptions(int& argc, char** argv) {
  const QCoreApplication app(argc, argv);
  pv::SetApplicationNames();
  const pv::StartOptions o = pv::ParseStartOptions(QCoreApplication::arguments());
  if (o.action != pv::StartOptions::Action::kHelp && o.action != pv::StartOptions::Action::kVersion) return -1;
  QTextStream(stdout) << o.text << Qt::flush;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  if (const int code = AnswerInformationOptions(argc, argv); code >= 0) return code;
  try {
    pv::PicvaneApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PV_APP_ID));  // the window's icon and name on Wayland
    const pv::StartOptions options = pv::ParseStartOptions(QCoreApplication::arguments());
    if (options.action == pv::StartOptions::Action::kError) {
      QTextStream(stderr) << "picvane: " << options.text << "\nTry 'picvane --help'.\n" << Qt::flush;
      return kExitUsage;
    }
    pv::SetRequestedLanguage(options.language);
    pv::LoadQtTranslations(app, pv::CurrentCatalogue(QCoreApplication::applicationFilePath()).language);
    try {
      pv::QtPrompts prompts;
      pv::TForm1 form(prompts, QCoreApplication::applicationFilePath());
      prompts.setWindow(&form);
      if (form.Terminated()) return 0;
      form.show();
      // Files named on the command line, once the window shows: imported or loaded as the buttons do,
      // inserted after the current frame without a question.
      if (!options.files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files = options.files] { form.OpenFiles(files, false); });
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
