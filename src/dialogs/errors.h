#pragma once
// Error reporting by number, the fatal-error path and the OK/Cancel confirmation.
#include <QString>

#include <array>
#include <functional>

#include "dialogs/prompts.h"
#include "imaging/error_numbers.h"

#include <QSize>

class QWidget;

namespace pv {

// Error texts 0 to 13, from the catalogue's section "Errors"; entries it does not give are empty.
struct ErrorTexts {
  std::array<QString, kErrorTextCount> text;
  QString noMemory;  // a picture that cannot be made: %1 its width, %2 its height
};

// The text of the error box for `number`: text 0 below 0, text `number` for 0 to 13, "Error:<number>"
// above 13.
QString ErrorBoxText(int number, const ErrorTexts& texts);
// The text for a picture of `size` that cannot be made; text 12 when the catalogue gives none.
QString NoMemoryText(QSize size, const ErrorTexts& texts);
// Text 10, CR LF, text 11.
QString FatalErrorText(const ErrorTexts& texts);

// The error box: caption "Error", warning icon, one OK button; returns when the user closed it.
void ShowError(Prompts& prompts, QWidget* owner, int number, const ErrorTexts& texts);
// The same box with NoMemoryText.
void ShowNoMemory(Prompts& prompts, QWidget* owner, QSize size, const ErrorTexts& texts);

// The error box of a file that failed: the text of `number`, then a line with the file's name
// and, when there is one, `reason` after it ("notes.png: the file is damaged or empty").
QString FileErrorText(int number, const ErrorTexts& texts, const QString& fileName,
                      const QString& reason = {});
void ShowFileError(Prompts& prompts, QWidget* owner, int number, const ErrorTexts& texts,
                   const QString& fileName, const QString& reason = {});

// The exit status of a program ended by a fatal error.
inline constexpr int kFatalExitStatus = 1;

// The fatal-error dialog (error icon, one OK button), then `terminate`, which ends the application:
// QCoreApplication::exit(kFatalExitStatus) when none is given. The caller's close query and close
// handler do not run, so nothing is written back.
void ShowFatalError(Prompts& prompts, QWidget* owner, const ErrorTexts& texts,
                    const std::function<void()>& terminate = {});

// The confirmation dialog TConfirm with `question`; true only when the user pressed OK (Cancel and the
// title-bar close box give false).
bool AskConfirmation(Prompts& prompts, const ConfirmTexts& texts, const QString& question);

}  // namespace pv
