// The real program ended from outside: by a signal (a logout's SIGTERM, Ctrl+C, the terminal
// closing) and, under an X server, by its main window being destroyed. Each ends as the exit
// button does without its questions: exit status 0 and the settings written.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

class EndFromOutside : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // A copy of the program in a folder of its own keeps its settings beside it, in this test's folder.
    const QFileInfo built(QStringLiteral(PV_PICVANE_EXECUTABLE));
    ASSERT_TRUE(QFile::copy(built.filePath(), Executable()));
    ASSERT_TRUE(QFile::copy(built.dir().filePath(u"picvane.MSG"_s), dir.filePath(u"picvane.MSG"_s)));
    env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QT_LOGGING_RULES"_s, u"picvane.application.signals.info=true"_s);
    env.insert(u"QT_FORCE_STDERR_LOGGING"_s, u"1"_s);  // not the journal
  }
  QString Executable() const { return dir.filePath(u"picvane"_s); }
  // The settings file as the program chose it: beside it, or in the user's configuration folder.
  QString Settings() const {
    const QString beside = dir.filePath(u"picvane.INI"_s);
    return QFile::exists(beside) ? beside : dir.filePath(u"config/picvane/picvane.INI"_s);
  }

  // Starts the program and returns once its standard error has shown `line`.
  bool StartUntil(QProcess& p, const QStringList& arguments, const QByteArray& line,
                  const QString& program = {}) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program.isEmpty() ? Executable() : program,
            program.isEmpty() ? arguments : QStringList{Executable()} + arguments);
    if (!p.waitForStarted(30000)) return false;
    p.setReadChannel(QProcess::StandardError);
    while (!err.contains(line)) {
      if (!p.waitForReadyRead(30000)) return false;
      err += p.readAllStandardError();
    }
    return true;
  }

  QTemporaryDir dir;
  QProcessEnvironment env;
  QByteArray err;
};

TEST_F(EndFromOutside, ASignalEndsTheWindowWithItsSettingsWritten) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  const QCoreApplication app(argc, argv);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(testing::Message() << "signal " << signal);
    QFile::remove(dir.filePath(u"picvane.INI"_s));
    QFile::remove(dir.filePath(u"config/picvane/picvane.INI"_s));
    err.clear();
    QProcess p;
    ASSERT_TRUE(StartUntil(p, {}, "end signals caught")) << err.toStdString();
    ASSERT_FALSE(QFile::exists(Settings())) << "written before the end";
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), signal), 0);
    ASSERT_TRUE(p.waitForFinished(30000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    QFile settings(Settings());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the settings were not written";
    EXPECT_TRUE(settings.readAll().contains("Top=")) << "the window's position is kept";
  }
}

TEST_F(EndFromOutside, AMainWindowDestroyedByAnotherXClientEndsTheProgram) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  const QCoreApplication app(argc, argv);
  const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
  const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
  if (xvfb.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "needs Xvfb and xdotool";

  // An X server of this test's own, which names its display once it listens.
  QProcess server;
  server.start(xvfb,
               {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s});
  ASSERT_TRUE(server.waitForStarted(30000));
  QByteArray number;
  while (!number.contains('\n') && server.waitForReadyRead(30000)) number += server.readAllStandardOutput();
  ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
  const QString display = u":"_s + QString::fromLatin1(number.trimmed());
  env.insert(u"DISPLAY"_s, display);
  env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
  env.remove(u"WAYLAND_DISPLAY"_s);

  QProcess p;
  ASSERT_TRUE(StartUntil(p, {}, "end signals caught")) << err.toStdString();
  const auto xdo = [&](const QStringList& arguments) {
    QProcess x;
    x.setProcessEnvironment(env);
    x.start(xdotool, arguments);
    x.waitForFinished(30000);
    return x.readAllStandardOutput().trimmed();
  };
  const QByteArray window =
      xdo({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(p.processId())})
          .split('\n')
          .value(0);
  ASSERT_FALSE(window.isEmpty()) << "no window of the program";
  ASSERT_FALSE(QFile::exists(Settings()));
  xdo({u"windowclose"_s, QString::fromLatin1(window)});

  const bool ended = p.waitForFinished(30000);
  err += p.readAllStandardError();
  if (!ended) p.kill();
  server.terminate();
  server.waitForFinished(30000);
  ASSERT_TRUE(ended) << "still running without its window";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(QFile::exists(Settings())) << "the settings were not written";
}

}  // namespace
}  // namespace pv
