#pragma once
// Every message box, modal dialog, file dialog and shell call of the main window goes through this
// interface. The window holds one: QtPrompts in the program, ScriptedPrompts in the tests.
#include <QString>
#include <QStringList>

#include <array>

class QWidget;

namespace pv {

// Message box styles, as bit sets.
enum BoxStyle : int {
  kBoxOk = 0x00,
  kBoxOkCancel = 0x01,
  kBoxIconError = 0x10,
  kBoxIconWarning = 0x30,
};

// Answers of message boxes and modal dialogs.
enum ModalResult : int {
  kResultNone = 0,  // closed without choosing (title-bar close box, Escape)
  kResultOk = 1,
  kResultCancel = 2,
};

struct FileDialogSetup {
  QString title;
  QString folder;            // initial folder; one that does not exist opens the home folder
  QString filter;            // "Description(*.a,*.b)|*.a;*.b|Other(*.c)|*.c"
  QString defaultExtension;  // without the dot; added when the user types none
  bool multiSelect = false;
  bool confirmOverwrite = false;
  QString previewCaption;    // picture open dialog: caption of the preview check box
};

// Texts of the confirmation dialog TConfirm.
struct ConfirmTexts {
  QString caption = QStringLiteral("Confirm");
  QString ok = QStringLiteral("OK");
  QString cancel = QStringLiteral("CANCEL");
};

// Texts of the frame-range dialog TFormF, from the catalogue.
struct FrameRangeTexts {
  QString caption, allButton, rangeButton, cancelButton, startLabel, endLabel;
  QString allHint, rangeHint, cancelHint;
};

struct FrameRangeAnswer {
  int answer = 0;  // 1 all frames, 2 the range, anything else nothing
  int start = 0;
  int end = 0;
};

// Texts of the animated preview's options dialog, from the catalogue.
struct ExportOptionsTexts {
  QString caption, scaleLabel, lookLabel, plain, dots, ok, cancel;
};

// The options of an animated preview: each panel dot as a scale x scale block, plain or as lit dots.
struct ExportOptions {
  bool accepted = false;  // false: cancelled, nothing is written
  int scale = 4;
  bool dots = false;
};

class Prompts {
 public:
  virtual ~Prompts() = default;

  // A standard message box with the given style; returns kResultOk or kResultCancel.
  virtual int messageBox(QWidget* owner, const QString& text, const QString& caption, int style) = 0;
  // The confirmation dialog TConfirm: returns kResultOk, kResultCancel or kResultNone.
  virtual int confirm(const ConfirmTexts& texts, const QString& question) = 0;
  // The insert-position dialog TdlgIns: 1 before, 2 after the current frame, 0 cancelled.
  // texts: 0 caption, 1 group caption, 2 first choice, 3 second choice.
  virtual int insertPosition(int frameCount, const std::array<QString, 4>& texts) = 0;
  // The frame-range dialog TFormF, opened with the given start and end numbers.
  virtual FrameRangeAnswer frameRange(const FrameRangeTexts& texts, int start, int end, int frameCount) = 0;
  // The options of an animated preview, opened with the given scale (1 to 32) and look.
  virtual ExportOptions exportOptions(const ExportOptionsTexts& texts, int scale, bool dots) = 0;
  // The version dialog TAbout.
  virtual void about(const QString& caption, const QString& label) = 0;

  // File dialogs: the chosen full paths; empty when cancelled.
  virtual QStringList openPictureFiles(const FileDialogSetup& setup) = 0;
  virtual QString openFile(const FileDialogSetup& setup) = 0;
  virtual QString saveFile(const FileDialogSetup& setup) = 0;

  // The desktop's "open" on a file or address, in the given working folder. Returns a code above 32
  // on success, 32 or less on failure (2: file not found).
  virtual int shellOpen(const QString& target, const QString& workingFolder) = 0;
};

}  // namespace pv
