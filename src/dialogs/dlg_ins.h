#pragma once
// TdlgIns: asks whether loaded pictures go before or after the current frame. insertPosition() is
// 1 (before), 2 (after) after "OK", and 0 when the dialog was closed any other way.
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pv {

class TdlgIns : public QDialog {
  Q_OBJECT

 public:
  // frameCount: the number of frames about to be inserted, shown as "<n>Frames".
  explicit TdlgIns(int frameCount, QWidget* owner = nullptr);

  // Replaces a text: 0 the caption, 1 the group caption, 2 the first choice, 3 the second choice.
  void setMessage(int index, const QString& text);

  int insertPosition() const { return insertPosition_; }

  QLabel* Label2;
  QGroupBox* RadioGroup1;
  QRadioButton* rbPos1;
  QRadioButton* rbPos2;
  QPushButton* Button1;
  QPushButton* Button2;

  void btnOKClick();
  void btnCanClick();

 private:
  int insertPosition_ = 0;
};

}  // namespace pv
