// Help menu, help file, version dialog and the web page of ready-made animations.
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "dialogs/about_dialog.h"
#include "form/form1.h"
#include "catalogue/message_catalogue.h"
#include "widgets/abitbtn.h"

namespace pv {

namespace {

// The executable's folder with its trailing separator: the shell's working folder.
QString ExecutableFolder(const QString& executablePath) {
  return QDir::toNativeSeparators(QFileInfo(executablePath).absolutePath() + QLatin1Char('/'));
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
  const int result = prompts.shellOpen(QString::fromUtf16(kHelpFileName), ExecutableFolder(ExecutablePath));
  if (result <= 32) {
    prompts.messageBox(this, QStringLiteral("Error:") + QString::number(result), QStringLiteral("Error"),
                       kBoxOk);
  }
  return result;
}

void TForm1::ShowAbout() {
  const MessageCatalogue catalogue(CompanionPath(QStringLiteral(".MSG")));
  const QString caption = catalogue.text(QStringLiteral("Caption"), QStringLiteral("AboutTitle"));
  prompts.about(caption, AboutLabelText());
}

int TForm1::OpenWebPage(const QString& address) {
  return prompts.shellOpen(address, ExecutableFolder(ExecutablePath));
}

}  // namespace pv
