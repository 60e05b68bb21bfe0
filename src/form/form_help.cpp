// Help menu, help file, version dialog and the web page of ready-made animations.
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "dialogs/about_dialog.h"
#include "form/form1.h"
#include "settings/companion.h"
#include "catalogue/message_catalogue.h"
#include "widgets/abitbtn.h"

namespace pv {

namespace {

// The folder holding `filePath`, with its trailing separator: the shell's working folder.
QString ContainingFolder(const QString& filePath) {
  return QDir::toNativeSeparators(QFileInfo(filePath).absolutePath() + QLatin1Char('/'));
}

// The shell's failure (32 or less) in the help command's box: "Error:" and the code.
void ShowShellFailure(Prompts& prompts, QWidget* owner, int result) {
  if (result > 32) return;
  prompts.messageBox(owner, QStringLiteral("Error:") + QString::number(result), QStringLiteral("Error"), kBoxOk);
}

}  // namespace

QPoint TForm1::HelpMenuPoint() const {
  const int frameHeight = frameGeometry().height() - height();
  return QPoint(x() + abbHelp->x(), y() + frameHeight + abbHelp->height());
}

void TForm1::abbHelpClick() { PopupMenu1->popup(HelpMenuPoint()); }

void TForm1::Help1Click() { OpenHelp(); }

void TForm1::About1Click() { ShowAbout(); }

void TForm1::abbHPAccessClick() { OpenWebPage(AnimeURL); }

int TForm1::OpenHelp() {
  // The help file in the catalogue's language: beside the program, in "Wide" or in the data folder.
  const QFileInfo help(HelpFilePath(ExecutablePath, Catalogue.language));
  const int result = prompts.shellOpen(help.fileName(), ContainingFolder(help.absoluteFilePath()));
  ShowShellFailure(prompts, this, result);
  return result;
}

void TForm1::ShowAbout() {
  const MessageCatalogue catalogue(CompanionPath(QStringLiteral(".MSG")));
  const QString caption = catalogue.text(QStringLiteral("Caption"), QStringLiteral("AboutTitle"));
  prompts.about(caption, AboutLabelText());
}

int TForm1::OpenWebPage(const QString& address) {
  const int result = prompts.shellOpen(address, ContainingFolder(ExecutablePath));
  // An empty address (no page set) is passed on and not reported.
  if (!address.isEmpty()) ShowShellFailure(prompts, this, result);
  return result;
}

}  // namespace pv
