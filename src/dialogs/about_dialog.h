#pragma once
// TAbout: the version dialog, "<product> Ver<file version>" and an OK button.
#include <QDialog>

class QLabel;
class QPushButton;

namespace pv {

// The label of the version dialog: the product name, " Ver" and the file version, no other space.
QString AboutLabelText(const QString& productName, const QString& fileVersion);
// The same with this build's product name and file version.
QString AboutLabelText();

class TAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TAbout(QWidget* owner = nullptr);

  QLabel* Label1;
  QPushButton* Button1;

 private:
  void Button1Click();
};

}  // namespace pv
