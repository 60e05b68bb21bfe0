// picvane-convert: pictures and movies to panel animation and still files from the command line.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "convert_options.h"
#include "convert_run.h"
#include "input/memory_tuning.h"

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const pv::convert::ParseResult parsed = pv::convert::ParseConvertArguments(arguments);

  // Text needs fonts, and fonts need the GUI application; without a display it renders offscreen.
  std::unique_ptr<QCoreApplication> app;
  if (parsed.ok && parsed.options.hasText) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }

  QTextStream out(stdout);
  QTextStream err(stderr);
  if (!parsed.ok) {
    err << "picvane-convert: " << parsed.error << "\nTry 'picvane-convert --help'.\n" << Qt::flush;
    return pv::convert::kExitUsage;
  }

  pv::convert::ConvertContext context;
  context.executablePath = QCoreApplication::applicationFilePath();
  context.out = &out;
  context.err = &err;
  context.decoderThreads = parsed.options.threads;
  context.reportDecodedFrames = qEnvironmentVariableIntValue("PICVANE_REPORT_DECODED") != 0;
  context.showProgress = !parsed.options.quiet && isatty(fileno(stderr)) != 0;

  switch (parsed.options.mode) {
    case pv::convert::ConvertOptions::Mode::kHelp:
      out << pv::convert::ConvertUsage() << Qt::flush;
      return 0;
    case pv::convert::ConvertOptions::Mode::kInfo:
      return pv::convert::RunInfo(parsed.options.infoFile, context);
    case pv::convert::ConvertOptions::Mode::kConvert:
      break;
  }
  return pv::convert::RunConvert(parsed.options, context);
}
