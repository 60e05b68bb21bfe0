// picvane-convert: pictures and movies to panel animation and still files from the command line.
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define PV_SANITIZER_REPORTS 1
#endif
#endif
#if !defined(PV_SANITIZER_REPORTS) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__))
#define PV_SANITIZER_REPORTS 1
#endif
#if !defined(PV_SANITIZER_REPORTS)
#define PV_SANITIZER_REPORTS 0
#endif
#if PV_SANITIZER_REPORTS
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#endif

#include "convert_options.h"
#include "convert_run.h"
#include "document/document.h"
#include "imaging/error_numbers.h"
#include "storage/native_names.h"
#include "storage/pending_file.h"
#include "storage/removal_on_signal.h"

namespace {

// Without --verbose the libraries' own lines stay off standard error. Most come through Qt's
// message handler (qt.gui.imageio.*, FFmpeg's log, the loader's debug lines) and are dropped there;
// some are written straight to the stream (libpng's "libpng error" under Qt's PNG reader), so the
// stream itself goes to /dev/null and the converter writes its own messages to a copy of it.
FILE* gOwnErrors = stderr;

void DropLogLines(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) std::fprintf(gOwnErrors, "%s\n", qPrintable(message));
}

#if PV_SANITIZER_REPORTS
// The sanitizer reports go to `fd` (the real standard error) unless a log path was asked for. GCC
// links UndefinedBehaviorSanitizer as a library of its own beside AddressSanitizer, each with its
// own report file: both are set.
void KeepSanitizerReports(int fd) {
  using GetPath = const char* (*)();
  using SetFd = void (*)(void*);
  void* const target = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
  const auto toStandardError = [](const char* path) { return path == nullptr || *path == '\0'; };
  if (toStandardError(__sanitizer_get_report_path())) __sanitizer_set_report_fd(target);
  if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
    const auto getPath = reinterpret_cast<GetPath>(::dlsym(ubsan, "__sanitizer_get_report_path"));
    const auto setFd = reinterpret_cast<SetFd>(::dlsym(ubsan, "__sanitizer_set_report_fd"));
    // A descriptor of its own: a runtime may close the one it was given when it reopens its file.
    if (getPath && setFd && toStandardError(getPath())) {
      const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (copy >= 0) setFd(reinterpret_cast<void*>(static_cast<intptr_t>(copy)));
    }
    ::dlclose(ubsan);
  }
}
#endif

FILE* SilenceStandardError() {
  std::fflush(stderr);
  const int own = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  FILE* stream = own >= 0 ? ::fdopen(own, "w") : nullptr;
  const int null = stream ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  if (null < 0 || ::dup2(null, STDERR_FILENO) < 0) {  // then everything stays on standard error
    if (stream) {
      std::fclose(stream);
    } else if (own >= 0) {
      ::close(own);
    }
    if (null >= 0) ::close(null);
    return stderr;
  }
  ::close(null);
  std::setvbuf(stream, nullptr, _IONBF, 0);
#if PV_SANITIZER_REPORTS
  KeepSanitizerReports(own);
#endif
  return stream;
}

// The arguments as the parser takes them. An argument whose bytes are not valid UTF-8 would decode
// to replacement characters, alike for other bytes, so it is given as the name of a link to exactly
// its bytes (NativeNames), one per name: files are told apart by their bytes, as the system does. The
// value of "--name=VALUE" is treated so; the text options' values are no file names and stay text.
QStringList ArgumentsOf(int argc, char** argv, pv::NativeNames& names) {
  static const QByteArray kTextOptions[] = {"--text", "--font"};
  const auto isText = [](const QByteArray& option) {
    return std::find(std::begin(kTextOptions), std::end(kTextOptions), option) != std::end(kTextOptions);
  };
  QStringList arguments;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray bytes(argv[i]);
    if (bytes == "--") optionsEnded = true;
    const bool textValue = !optionsEnded && i > 1 && isText(QByteArray(argv[i - 1]));
    if (pv::NativeNames::Keeps(bytes) || textValue) {
      arguments.append(QFile::decodeName(bytes));
      continue;
    }
    const qsizetype eq = bytes.indexOf('=');
    if (!optionsEnded && bytes.startsWith("--") && eq > 2) {
      const QByteArray option = bytes.left(eq);
      const QByteArray value = bytes.mid(eq + 1);
      arguments.append(QFile::decodeName(option) + u'=' +
                       (isText(option) ? QFile::decodeName(value) : names.nameOf(value)));
    } else if (!optionsEnded && bytes.startsWith('-')) {
      arguments.append(QFile::decodeName(bytes));  // an option, or no name of a file
    } else {
      arguments.append(names.nameOf(bytes));
    }
  }
  return arguments;
}

// Descriptors 0 to 2 that are closed are opened on /dev/null before anything else is opened, so that
// no file, copy of a stream or library takes their number (the copy of standard error kept below
// would otherwise become standard output). Returns which were closed: bit n for descriptor n.
int OpenClosedStandardDescriptors() {
  int closed = 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed |= 1 << fd;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return closed;
}

}  // namespace

int main(int argc, char** argv) {
  const int closedDescriptors = OpenClosedStandardDescriptors();
  pv::PrepareHeapForFrameWindows();
  // A reader of standard output that has gone makes the write fail (exit 5), not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  pv::NativeNames names;
  pv::RemoveRegisteredNamesOnSignals();
  pv::convert::ParseResult parsed = pv::convert::ParseConvertArguments(ArgumentsOf(argc, argv, names));
  if (!parsed.options.verbose) {
    gOwnErrors = SilenceStandardError();
    qInstallMessageHandler(DropLogLines);
  }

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

  // Text for standard output is gathered and written at the end, every write checked; a closed
  // standard output (now /dev/null) takes none.
  const int standardOutput = (closedDescriptors & 1 << STDOUT_FILENO) != 0 ? -1 : STDOUT_FILENO;
  QString outText;
  QTextStream out(&outText);
  QTextStream err(gOwnErrors);
  if (!parsed.ok) {
    err << "picvane-convert: " << names.shownIn(parsed.error) << "\nTry 'picvane-convert --help'.\n"
        << Qt::flush;
    return pv::convert::kExitUsage;
  }
  const auto withOutput = [&](int status) {
    out.flush();
    int error = 0;
    if (outText.isEmpty() || pv::WriteAll(standardOutput, outText.toUtf8(), &error)) return status;
    err << "picvane-convert: standard output: could not be written completely: "
        << pv::StorageErrorText(error) << " (error " << pv::kErrorWrite << ")\n"
        << Qt::flush;
    return static_cast<int>(pv::kErrorWrite);
  };

  pv::convert::ConvertContext context;
  context.executablePath = QCoreApplication::applicationFilePath();
  context.out = &out;
  context.err = &err;
  context.names = &names;
  context.outputFd = standardOutput;
  context.decoderThreads = parsed.options.threads;
  context.reportDecodedFrames = qEnvironmentVariableIntValue("PICVANE_REPORT_DECODED") != 0;
  context.showProgress = !parsed.options.quiet && isatty(fileno(gOwnErrors)) != 0;

  switch (parsed.options.mode) {
    case pv::convert::ConvertOptions::Mode::kHelp:
      out << pv::convert::ConvertUsage();
      return withOutput(0);
    case pv::convert::ConvertOptions::Mode::kVersion:
      out << pv::convert::ConvertVersion();
      return withOutput(0);
    case pv::convert::ConvertOptions::Mode::kInfo:
      return withOutput(pv::convert::RunInfo(parsed.options.infoFile, context));
    case pv::convert::ConvertOptions::Mode::kThumbnail:
      return pv::convert::RunThumbnail(parsed.options, context);
    case pv::convert::ConvertOptions::Mode::kConvert:
      break;
  }
  return pv::convert::RunConvert(parsed.options, context);
}
