// An exception that escapes an event handler reaches the main window's AppException through the
// application object, which shows the fatal-error report and ends the application.
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTranslator>
#include <qpa/qplatformwindow.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "app/application.h"
#include "app/command_line.h"
#include "form/form1.h"
#include "storage/native_names.h"
#include "support/scripted_prompts.h"

namespace pv {
namespace {

// Throws from inside event delivery, for the User event only; other events keep QObject's
// handling.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("escaped");
    return QObject::event(e);
  }
};

TEST(PicvaneApplication, HandsEscapingExceptionsToTheMainWindow) {
  // Qt keeps a reference to argc and the argv pointer for the application object's whole life, so
  // they are static here. The array ends with a null pointer, as main's does.
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  PicvaneApplication app(argc, argv);
  QTemporaryDir dir;
  // Set before the form is constructed, so that a configuration path looked up from this variable
  // lies in the temporary directory and not in the user's own.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
  test::ScriptedPrompts prompts;
  TForm1 form(prompts, dir.filePath(QStringLiteral("picvane")));
  int ended = 0;
  // Counts the request to end the application instead of carrying it out, so the test process
  // lives on to check the results.
  form.terminateApplication = [&] { ++ended; };

  ThrowingObject target;
  QEvent event(QEvent::User);
  // The call returns at all only because the exception is caught on the way; false means the event
  // counts as not handled.
  EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(form.Terminated());
  const auto boxes = prompts.callsOf(test::PromptCall::kMessageBox);
  // An assertion that stops the test, since boxes[0] below would be out of range on an empty list.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, kBoxOk | kBoxIconError);
  EXPECT_EQ(boxes[0].text, QStringLiteral("\r\n")) << "no catalogue: only the line break";
}

TEST(PicvaneApplication, LoadsQtsOwnTranslationsForTheCatalogueLanguage) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  PicvaneApplication app(argc, argv);
  // The source text doubles as the result expected without a translator: translate() returns its
  // argument when no catalogue has it.
  const QString cancel = QStringLiteral("Cancel");
  EXPECT_EQ(LoadQtTranslations(app, QStringLiteral("xx")), nullptr);
  QTranslator* ja = LoadQtTranslations(app, QStringLiteral("ja"));
  ASSERT_NE(ja, nullptr) << "qtbase_ja.qm missing: install qt6-translations-l10n";
  // Looks up a string from Qt's own catalogue, which shows that the translator returned above is
  // already installed. Only a difference from the English text is required, so the test does not
  // depend on the wording of the translation.
  EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
  // Taking the translator out again must bring the English text back, which ties the change to
  // this one translator.
  QCoreApplication::removeTranslator(ja);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
}

TEST(StartOptions, CommandLine) {
  using A = StartOptions::Action;
  // Puts a program name in front, as in a real argument list, so that each case below names only
  // the arguments after it.
  const auto parse = [](std::initializer_list<const char*> args) {
    QStringList list{QStringLiteral("picvane")};
    for (const char* a : args) list.append(QString::fromUtf8(a));
    return ParseStartOptions(list);
  };
  // The variable supplies the language when no option does, so a value left in the environment of
  // the test run would upset the empty-language check below.
  qunsetenv("PICVANE_LANG");
  EXPECT_EQ(parse({}).action, A::kRun);
  EXPECT_TRUE(parse({}).language.isEmpty());
  EXPECT_EQ(parse({"--help"}).action, A::kHelp);
  EXPECT_TRUE(parse({"-h"}).text.contains(QStringLiteral("--lang")));
  EXPECT_EQ(parse({"a.png", "--version"}).action, A::kVersion);
  EXPECT_EQ(parse({"--bogus", "--help"}).action, A::kHelp) << "help even beside options it does not know";
  EXPECT_EQ(parse({"--bogus"}).action, A::kError);
  EXPECT_EQ(parse({"--lang"}).action, A::kError) << "--lang needs a value";

  // Here "en" is taken as the value of --lang and does not become a file, while "--" ends the
  // options, so "--odd.qla" is a file despite its dashes. The three files keep their order.
  const StartOptions files = parse({"a.png", "--lang", "en", "movie.avi", "--", "--odd.qla"});
  EXPECT_EQ(files.action, A::kRun);
  EXPECT_EQ(files.language, QStringLiteral("en"));
  EXPECT_EQ(files.files, (QStringList{QStringLiteral("a.png"), QStringLiteral("movie.avi"), QStringLiteral("--odd.qla")}));
  EXPECT_FALSE(files.quitAfterStart);
  EXPECT_TRUE(files.nativeDialogs);
  EXPECT_FALSE(parse({"--no-native-dialogs", "a.png"}).nativeDialogs);
  EXPECT_TRUE(parse({"--help"}).text.contains(QStringLiteral("--no-native-dialogs")));

  // With the variable set, an empty command line takes its language from it, and --lang=ja, the
  // joined form of the option, overrides it. It is unset again afterwards so that later tests do
  // not inherit it.
  qputenv("PICVANE_LANG", "en");
  EXPECT_EQ(parse({}).language, QStringLiteral("en"));
  EXPECT_EQ(parse({"--lang=ja"}).language, QStringLiteral("ja")) << "the option wins";
  qunsetenv("PICVANE_LANG");
  EXPECT_FALSE(parse({"--help"}).text.contains(QStringLiteral("quit-after-start"))) << "hidden";
  EXPECT_TRUE(parse({"--quit-after-start"}).quitAfterStart);
}

// A file named in bytes that are not valid UTF-8 (a Shift_JIS name) is opened as those bytes.
TEST(StartOptions, FileNamesKeepTheBytesGiven) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Byte 0x83 can only continue a UTF-8 character, never begin one, so the name cannot be decoded
  // as UTF-8 without loss.
  const QByteArray raw = QFile::encodeName(dir.path()) + "/\x83\x65\x83\x58\x83\x67.png";  // テスト
  // Created with the POSIX call, which takes the bytes as they are; a QFile would need the name as
  // a QString first.
  const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "picture", 7), 7);
  ::close(fd);
  {
    // Declared before the parsed options and in the same block, so it still exists when the file
    // is opened by the name made with it.
    NativeNames names;
    const char* argv[] = {"picvane", "--lang", "en", raw.constData()};
    const StartOptions o = ParseStartOptions(NativeArguments(4, argv, names));
    EXPECT_EQ(o.language, QStringLiteral("en"));
    ASSERT_EQ(o.files.size(), 1);
    // Reading back the content written above proves that the name leads to this very file, not
    // merely that some name came out.
    QFile f(o.files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << o.files[0].toStdString();
    EXPECT_EQ(f.readAll(), "picture");
    EXPECT_TRUE(o.files[0].endsWith(QStringLiteral(".png")));
    EXPECT_NE(QFile::decodeName(raw), o.files[0]);
    QFile lossy(QFile::decodeName(raw));
    EXPECT_FALSE(lossy.exists()) << "what Qt alone would have opened";
  }
  // Needs the raw bytes too, as the plainly decoded name does not reach the file.
  EXPECT_EQ(::unlink(raw.constData()), 0);
}

TEST(StartOptions, HelpAndVersionPrintWithoutAWindowOrADisplay) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  // A core application is enough to run child processes and needs no display itself.
  const QCoreApplication app(argc, argv);
  const QString exe = QStringLiteral(PV_PICVANE_EXECUTABLE);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With all three variables gone the child can find neither a display nor a platform choice, so
  // these options have to be answered before a window system is needed.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  struct Case {
    const char* option;
    QByteArray out;  // the whole output, or a part of it when `whole` is false
    bool whole;
  };
  // The version text is compared whole, including the line break, so extra output fails the case.
  // The help text is only searched for one option, which leaves its wording free to change.
  const Case cases[] = {{"--version", "picvane " PV_FILE_VERSION "\n", true},
                        {"-v", "picvane " PV_FILE_VERSION "\n", true},
                        {"--help", "--lang <language>", false}};
  for (const Case& c : cases) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, {QString::fromUtf8(c.option)});
    // The time limit turns a child that hangs, for example because it opened a window and waits,
    // into a failure.
    ASSERT_TRUE(p.waitForFinished(30000)) << c.option << ": " << p.errorString().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.option;
    EXPECT_EQ(p.exitCode(), 0) << c.option << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
    if (c.whole) {
      EXPECT_EQ(out, c.out) << c.option;
    } else {
      EXPECT_TRUE(out.contains(c.out)) << c.option << out.toStdString();
    }
  }

  QProcess bad;
  // Added only after the loop, so the cases above ran without a platform. The unknown option is
  // tried with one, so that a missing display cannot be the reason for the exit status.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  bad.setProcessEnvironment(env);
  bad.start(exe, {QStringLiteral("--bogus")});
  ASSERT_TRUE(bad.waitForFinished(30000));
  EXPECT_EQ(bad.exitCode(), 64);
  EXPECT_TRUE(bad.readAllStandardError().contains("bogus"));
}

// Without a display the program says so itself and points at a virtual X server, before Qt's
// platform plugin would abort; a platform chosen on the command line or in QT_QPA_PLATFORM is Qt's.
TEST(StartOptions, WithoutADisplayThePathToXvfbIsShown) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  const QCoreApplication app(argc, argv);
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  // Removes the display variables and the platform choice, so that the result does not depend on
  // the desktop the tests run on.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) bare.remove(QString::fromUtf8(v));
  QProcessEnvironment offscreen = bare;
  offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  struct Case {
    QStringList args;
    const QProcessEnvironment* env;
    int status;
    bool hint;
  };
  // With a file and no platform the program must exit with 1 and show the hint. The other two
  // choose the offscreen platform, one by argument and one by environment, so the run gets past
  // the display check; the unknown option then ends it with 64 and no hint, instead of leaving a
  // window open.
  const Case cases[] = {
      {{QStringLiteral("a.png")}, &bare, 1, true},
      {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus")},
       &bare,
       64,
       false},
      {{QStringLiteral("--bogus")}, &offscreen, 64, false},
  };
  for (const Case& c : cases) {
    const std::string trace = c.args.join(u' ').toStdString();
    QProcess p;
    p.setProcessEnvironment(*c.env);
    p.start(QStringLiteral(PV_PICVANE_EXECUTABLE), c.args);
    ASSERT_TRUE(p.waitForFinished(30000)) << trace;
    // Read once into a variable because reading empties the buffer, and both the hint check and
    // the failure messages use it.
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << trace;
    EXPECT_EQ(p.exitCode(), c.status) << trace << err.toStdString();
    EXPECT_EQ(err.contains("xvfb-run picvane"), c.hint) << trace << err.toStdString();
  }
}

// The title formatting of the platform windows (the X11 platform shows titles through it).
struct PlatformTitle : QPlatformWindow {
  using QPlatformWindow::formatWindowTitle;
};

TEST(PicvaneApplication, WindowTitlesAreShownExactlyAsSet) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  PicvaneApplication app(argc, argv);
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Picvane"));
  const QString caption = QStringLiteral("Default Caption");
  EXPECT_EQ(PlatformTitle::formatWindowTitle(caption, QStringLiteral(" \u2014 ")), caption);
}

}  // namespace
}  // namespace pv
