/*
 * Starts a child process, feeds it, waits for its end and collects its exit status and output.
 * RunProcess and RunShell differ only in the command line: both call Prepare before the start,
 * because the folder and environment take effect there, and Finish after it. A failed start or a
 * timeout is recorded as a non-fatal test failure, and a Ran still comes back.
 */
#include "support/process_run.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace pv::test {

namespace {

Ran Finish(QProcess& p, const ProcessRun& how) {
  EXPECT_TRUE(p.waitForStarted(60000)) << p.program().toStdString();
  if (how.meanwhile) {
    how.meanwhile(p);
  } else {
    p.write(how.input);
    // Gives end of file to a program that reads standard input to its end.
    p.closeWriteChannel();
  }
  const bool ended = p.waitForFinished(how.seconds * 1000);
  EXPECT_TRUE(ended) << p.program().toStdString() << " did not end in time";
  Ran ran;
  ran.status = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  ran.out = p.readAllStandardOutput();
  ran.err = QString::fromUtf8(p.readAllStandardError());
  return ran;
}

void Prepare(QProcess& p, const ProcessRun& how) {
  if (!how.folder.isEmpty()) p.setWorkingDirectory(how.folder);
  if (!how.temporaryFolder.isEmpty()) {
    // Starts from a copy of the system's variables, because setProcessEnvironment replaces the
    // whole environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), how.temporaryFolder);
    p.setProcessEnvironment(environment);
  }
}

}  // namespace

Ran RunProcess(const QString& program, const QStringList& arguments, const ProcessRun& how) {
  QProcess p;
  Prepare(p, how);
  p.start(program, arguments);
  return Finish(p, how);
}

Ran RunShell(const QString& script, const QString& program, const ProcessRun& how) {
  QProcess p;
  Prepare(p, how);
  p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, program});
  return Finish(p, how);
}

}  // namespace pv::test
