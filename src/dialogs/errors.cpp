/*
 * Turns error numbers, failed files and oversized pictures into message texts and shows them
 * through the Prompts object it is given. Each Show function first has its text made by the
 * matching text function, so wording can be checked without a box.
 */
#include "dialogs/errors.h"

#include <QCoreApplication>
#include <QDir>

namespace pv {

QString ErrorBoxText(int number, const ErrorTexts& texts) {
  // The negative case comes first because the number is used as an unsigned index below.
  if (number < 0) return texts.text[0];
  if (number < static_cast<int>(texts.text.size())) return texts.text[static_cast<size_t>(number)];
  return QStringLiteral("Error:") + QString::number(number);
}

QString FileErrorText(int number, const ErrorTexts& texts, const QString& fileName, const QString& reason) {
  QString line = QDir::toNativeSeparators(fileName);
  if (!reason.isEmpty()) line += QStringLiteral(": ") + reason;
  const QString text = ErrorBoxText(number, texts);
  // With no catalogue text the file line stands alone, without an empty line above it.
  return text.isEmpty() ? line : text + u'\n' + line;
}

void ShowFileError(Prompts& prompts, QWidget* owner, int number, const ErrorTexts& texts,
                   const QString& fileName, const QString& reason) {
  prompts.messageBox(owner, FileErrorText(number, texts, fileName, reason), QStringLiteral("Error"),
                     kBoxOk | kBoxIconWarning);
}

QString NoMemoryText(QSize size, const ErrorTexts& texts) {
  if (texts.noMemory.isEmpty()) return texts.text[kErrorNoMemory];
  // The first arg() fills the lowest marker, %1, with the width and the second fills %2 with the
  // height, so the order of the calls matters.
  return texts.noMemory.arg(size.width()).arg(size.height());
}

QString FatalErrorText(const ErrorTexts& texts) {
  return texts.text[kErrorFatal] + QStringLiteral("\r\n") + texts.text[kErrorFatalEnd];
}

void ShowError(Prompts& prompts, QWidget* owner, int number, const ErrorTexts& texts) {
  prompts.messageBox(owner, ErrorBoxText(number, texts), QStringLiteral("Error"), kBoxOk | kBoxIconWarning);
}

void ShowNoMemory(Prompts& prompts, QWidget* owner, QSize size, const ErrorTexts& texts) {
  prompts.messageBox(owner, NoMemoryText(size, texts), QStringLiteral("Error"), kBoxOk | kBoxIconWarning);
}

void ShowFatalError(Prompts& prompts, QWidget* owner, const ErrorTexts& texts,
                    const std::function<void()>& terminate) {
  prompts.messageBox(owner, FatalErrorText(texts), QStringLiteral("Error"), kBoxOk | kBoxIconError);
  if (terminate) {
    terminate();
  } else {
    // exit() only asks the event loop to end and then returns, so the caller's code after this
    // function still runs.
    QCoreApplication::exit(kFatalExitStatus);
  }
}

bool AskConfirmation(Prompts& prompts, const ConfirmTexts& texts, const QString& question) {
  return prompts.confirm(texts, question) == kResultOk;
}

}  // namespace pv
