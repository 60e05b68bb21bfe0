#pragma once
// The program's Prompts: Qt message boxes, the program's own dialogs, the desktop's file dialogs
// and the desktop's URL opener.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "dialogs/prompts.h"

class QFileDialog;

namespace pv {

class TConfirm;

// "Desc(*.a,*.b)|*.a;*.b|Other|*.c" as Qt name filters: "Desc(*.a *.b)", "Other (*.c)". A
// description that ends in its own patterns shows them once; one without patterns is dropped.
QStringList QtNameFilters(const QString& filter);

// A file dialog set up from `setup`: title, filters, default suffix, and the start folder (the home
// folder for one that does not exist). The desktop's own dialog is used where the platform theme or
// the desktop portal offers one, unless Qt::AA_DontUseNativeDialogs is set (--no-native-dialogs,
// or NativeDialogs=0 in the settings); the picture dialog, with its preview, is always Qt's.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogSetup& setup);

// Shell result codes of shellOpen.
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellNoAssociation = 31;  // the desktop could not open the target
inline constexpr int kShellOk = 33;

class QtPrompts : public Prompts {
 public:
  // window: the owner of the dialogs (the main window); may be set later.
  explicit QtPrompts(QWidget* window = nullptr);
  ~QtPrompts() override;

  void setWindow(QWidget* window) { window_ = window; }

  int messageBox(QWidget* owner, const QString& text, const QString& caption, int style) override;
  int confirm(const ConfirmTexts& texts, const QString& question) override;
  int insertPosition(int frameCount, const std::array<QString, 4>& texts) override;
  FrameRangeAnswer frameRange(const FrameRangeTexts& texts, int start, int end, int frameCount) override;
  ExportOptions exportOptions(const ExportOptionsTexts& texts, int scale, bool dots) override;
  void about(const QString& caption, const QString& label) override;

  // The picture open dialog SPictureDialog, with the preview of the selected file.
  QStringList openPictureFiles(const FileDialogSetup& setup) override;
  QString openFile(const FileDialogSetup& setup) override;
  QString saveFile(const FileDialogSetup& setup) override;

  // Opens the target with the desktop, a relative path taken from workingFolder: files and web
  // pages through xdg-open when it is there (its failure is seen), else QDesktopServices::openUrl.
  // A local file that does not exist gives kShellFileNotFound without asking the desktop; a desktop
  // that fails gives kShellNoAssociation; success gives kShellOk.
  int shellOpen(const QString& target, const QString& workingFolder) override;

 private:
  QPointer<QWidget> window_;
  std::unique_ptr<TConfirm> confirm_;  // one instance for the whole run
};

}  // namespace pv
