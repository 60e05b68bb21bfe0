#pragma once
// TConfirm: the OK/Cancel confirmation dialog. exec() gives 1 for OK, 2 for CANCEL and 0 when the
// dialog is closed otherwise (title-bar close box, Escape).
#include <QDialog>

#include "dialogs/prompts.h"

class QLabel;
class QPushButton;

namespace pv {

class TConfirm : public QDialog {
  Q_OBJECT

 public:
  explicit TConfirm(QWidget* owner = nullptr);

  // Caption and button captions (from the catalogue when the main window creates the dialog).
  void setTexts(const ConfirmTexts& texts);
  void setQuestion(const QString& question);

  QLabel* Label1;
  QPushButton* OK;
  QPushButton* CANCEL;

 private:
  void OKClick();
  void CANCELClick();
};

}  // namespace pv
