#pragma once
// A program run as its own process, as a user runs it from a shell: its exit status and what it
// wrote on standard output and standard error.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace pv::test {

struct Ran {
  int status = -1;  // the exit status; -1 when a signal ended the program or it did not end in time
  QByteArray out;
  QString err;  // standard error as UTF-8
};

struct ProcessRun {
  QString folder;           // the working folder; empty: the test's
  QString temporaryFolder;  // TMPDIR of the run; empty: the test's
  QByteArray input;         // written to standard input, which is then closed
  // Called once the program has started, instead of writing `input` (standard input stays open).
  std::function<void(QProcess&)> meanwhile;
  int seconds = 120;  // how long the run may take
};

// Runs `program` with `arguments` as they are.
Ran RunProcess(const QString& program, const QStringList& arguments, const ProcessRun& how = {});

// Runs the shell command `script` with "$0" naming `program`, for example u"exec \"$0\" a.png >out":
// the arguments may then hold any bytes ("$(printf '\377')"; QProcess passes its arguments as UTF-8)
// and redirect or close the standard streams.
Ran RunShell(const QString& script, const QString& program, const ProcessRun& how = {});

}  // namespace pv::test
