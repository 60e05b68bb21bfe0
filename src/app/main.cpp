// Program entry: the command line, the application object, the main window, the message loop.
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "app/application.h"
#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/window_gone.h"
#include "dialogs/errors.h"
#include "dialogs/qt_prompts.h"
#include "form/form1.h"
#include "input/memory_tuning.h"
#include "settings/companion.h"
#include "storage/native_names.h"

namespace {

constexpr int kExitUsage = 64;

// Runs `then` once the window has painted for the first time (or after `fallbackMs` when it does
// not paint, for example while minimised), from the event loop.
class AfterFirstPaint final : public QObject {
 public:
  AfterFirstPaint(QWidget& window, std::function<void()> then, int fallbackMs)
      : QObject(&window), then_(std::move(then)) {
    window.installEventFilter(this);
    QTimer::singleShot(fallbackMs, this, [this] { Fire(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { Fire(); });
    return QObject::eventFilter(watched, event);
  }

 private:
  void Fire() {
    if (!then_) return;
    const std::function<void()> then = std::move(then_);
    then_ = nullptr;
    then();
  }
  std::function<void()> then_;
};

// --help and --version print and end before any window (and without a display).
int AnswerInformationOptions(int& argc, char** argv) {
  const QCoreApplication app(argc, argv);
  pv::SetApplicationNames();
  const pv::StartOptions o = pv::ParseStartOptions(QCoreApplication::arguments());
  if (o.action != pv::StartOptions::Action::kHelp && o.action != pv::StartOptions::Action::kVersion) return -1;
  QTextStream(stdout) << o.text << Qt::flush;
  return 0;
}

// Without a display Qt's platform plugin aborts the program; say what is missing instead. Only when
// nothing chose a platform: -platform and QT_QPA_PLATFORM (offscreen, vnc, ...) are Qt's to judge.
bool DisplayMissing(int argc, char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--") break;
    if (arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=") ||
        arg.starts_with("--platform="))
      return false;
  }
  return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  Q_UNUSED(argc);
  Q_UNUSED(argv);
  return false;
#endif
}

void ReportFatal(const QString& what) { QTextStream(stderr) << "picvane: " << what << '\n' << Qt::flush; }

}  // namespace

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  if (const int code = AnswerInformationOptions(argc, argv); code >= 0) return code;
  if (DisplayMissing(argc, argv)) {
    std::fputs(
        "picvane: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "picvane: start it in a desktop session, or without one under a virtual X server:\n"
        "    xvfb-run picvane [FILE...]\n",
        stderr);
    return pv::kFatalExitStatus;
  }
  try {
    pv::NativeNames names;  // the links to file names given in other bytes than UTF-8
    pv::PicvaneApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(PV_APP_ID));  // the window's icon and name on Wayland
    // argv as the application left it (without the options Qt took).
    const pv::StartOptions options = pv::ParseStartOptions(pv::NativeArguments(argc, argv, names));
    if (options.action == pv::StartOptions::Action::kError) {
      QTextStream(stderr) << "picvane: " << options.text << "\nTry 'picvane --help'.\n" << Qt::flush;
      return kExitUsage;
    }
    if (!options.nativeDialogs) QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    pv::SetRequestedLanguage(options.language);
    pv::LoadQtTranslations(app, pv::CurrentCatalogue(QCoreApplication::applicationFilePath()).language);
    try {
      pv::QtPrompts prompts;
      pv::TForm1 form(prompts, QCoreApplication::applicationFilePath());
      prompts.setWindow(&form);
      // SIGTERM, SIGINT and SIGHUP end the program as the exit button does, without its questions.
      const pv::EndSignals endSignals([&form](int) { form.EndWithoutQuestions(); });
      // A fatal error while the window was made has been reported already.
      if (form.Terminated()) return pv::kFatalExitStatus;
      form.show();
      // A window destroyed from outside ends the program in the same way.
      const pv::WindowGone gone(form, [&form] { form.EndWithoutQuestions(); });
      // Files named on the command line, once the window has painted: imported or loaded as the
      // buttons do, inserted after the current frame without a question.
      if (!options.files.isEmpty())
        new AfterFirstPaint(form, [&form, files = options.files] { form.OpenFiles(files, false); }, 1000);
      if (options.quitAfterStart) {
        // As a confirmed close: the settings are written; exit() (unlike quit()) asks no window.
        QTimer::singleShot(0, &form, [&form] {
          form.Form1Close();
          QCoreApplication::exit(0);
        });
      }
      return QApplication::exec();
    } catch (const std::exception& e) {
      ReportFatal(QString::fromLocal8Bit(e.what()));
      QMessageBox::critical(nullptr, QStringLiteral("Picvane"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      ReportFatal(QStringLiteral("unexpected error"));
      QMessageBox::critical(nullptr, QStringLiteral("Picvane"), QStringLiteral("Unexpected error"));
    }
  } catch (const std::exception& e) {
    // Without an application object standard error is the one place left to tell.
    ReportFatal(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportFatal(QStringLiteral("unexpected error"));
  }
  return pv::kFatalExitStatus;
}
