#pragma once
// The command line of picvane: --help, --version, --lang, --no-native-dialogs and the files to open.
#include <QString>
#include <QStringList>

namespace pv {

class NativeNames;

struct StartOptions {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  QString text;         // the help or version text, or the error (one line)
  QString language;     // --lang, else PICVANE_LANG; empty: the locale's
  QStringList files;    // FILE arguments, in the order given
  bool nativeDialogs = true;    // --no-native-dialogs: Qt's own file dialogs, not the desktop's
  bool quitAfterStart = false;  // hidden: close as a confirmed close would, once started (for tests)
};

// Parses the arguments including the program name (QCoreApplication::arguments()).
StartOptions ParseStartOptions(const QStringList& arguments);

// The arguments including the program name, each kept as the bytes given: one that is not valid
// UTF-8 becomes a link to those bytes that `names` keeps (QCoreApplication::arguments() would turn
// them into replacement characters, naming another file).
QStringList NativeArguments(int argc, const char* const* argv, NativeNames& names);

}  // namespace pv
