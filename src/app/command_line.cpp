/*
 * Turns the program's arguments into a StartOptions value that tells the caller whether to run,
 * show help, show the version or report an error. NativeArguments builds a list from the raw argv,
 * and ParseStartOptions takes a list of that shape, program name first. Nothing is printed here
 * and the process is not ended; the text to show travels back in the result.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "storage/native_names.h"

namespace pv {

StartOptions ParseStartOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Turns pictures (BMP, JPEG, PNG, TIFF, WebP, GIF) and movies (AVI, MP4, MOV, MKV, WebM, "
                     "animated GIF, ...) into animations and still pictures for a dot-matrix panel."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption lang(QStringLiteral("lang"),
                                QStringLiteral("Interface language (ja, en, ...); overrides PICVANE_LANG and the "
                                               "locale."),
                                QStringLiteral("language"));
  parser.addOption(lang);
  const QCommandLineOption qtDialogs(
      QStringLiteral("no-native-dialogs"),
      QStringLiteral("Qt's own file dialogs in place of the desktop's (as NativeDialogs=0 "
                     "in the section [Options] of the settings)."));
  parser.addOption(qtDialogs);
  QCommandLineOption quit(QStringLiteral("quit-after-start"));
  quit.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(quit);
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("Pictures, movies or panel files (.qll, .qla) to open."),
                               QStringLiteral("[FILE...]"));

  StartOptions o;
  // parse() reports a bad option by returning false, where process() would print and exit. The
  // result is held until help and version are ruled out, so --help beside an unknown option still
  // gives the help text.
  const bool parsed = parser.parse(arguments);
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    o.action = StartOptions::Action::kHelp;
    o.text = parser.helpText();
    return o;
  }
  if (parser.isSet(version)) {
    o.action = StartOptions::Action::kVersion;
    o.text = QStringLiteral("picvane ") + QCoreApplication::applicationVersion() + u'\n';
    return o;
  }
  if (!parsed) {
    o.action = StartOptions::Action::kError;
    o.text = parser.errorText();
    return o;
  }
  // The variable is read only when --lang is absent. An empty --lang= counts as given and leaves
  // the language empty whatever PICVANE_LANG holds.
  o.language = parser.isSet(lang) ? parser.value(lang) : qEnvironmentVariable("PICVANE_LANG");
  o.files = parser.positionalArguments();
  o.nativeDialogs = !parser.isSet(qtDialogs);
  o.quitAfterStart = parser.isSet(quit);
  return o;
}

QStringList NativeArguments(int argc, const char* const* argv, NativeNames& names) {
  QStringList arguments;
  // Options go through names as well as files; only the program name is decoded directly.
  for (int i = 0; i < argc; ++i) arguments.append(i == 0 ? QFile::decodeName(argv[i]) : names.nameOf(argv[i]));
  return arguments;
}

}  // namespace pv
