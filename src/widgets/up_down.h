#pragma once
// TUpDown: a pair of small arrow buttons that step an integer position between Min and Max and write
// it into an associated number box. Setting the position from code updates the box too; the Up and
// Down keys in the associated box step as the arrows do (the arrows themselves take no focus).
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace pv {

class TUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit TUpDown(QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  // Clamps to Min..Max; writes the position into the associated box when its text differs.
  void SetPosition(int v);

  QLineEdit* Associate() const { return associate_; }
  void SetAssociate(QLineEdit* edit);
  // The arrows' accessible names and hints.
  void SetArrowNames(const QString& up, const QString& down);

 signals:
  // After an arrow click moved the position (and the box's text).
  void changed(int position);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(int delta);

  QToolButton* up_;
  QToolButton* down_;
  QLineEdit* associate_ = nullptr;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

}  // namespace pv
