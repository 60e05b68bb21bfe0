/*
 * Holds a bounded integer and mirrors it as text in an associated line edit. Arrow clicks and the
 * edit's Up and Down keys meet in step(), which goes through SetPosition(), the one place that
 * clamps and writes the text. Text typed into the edit is not read back here.
 */
#include "widgets/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace pv {

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(7, 7));
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
  resize(16, 20);
}

void TUpDown::SetMin(int v) {
  min_ = v;
  // Pushes the other bound along, since std::clamp needs min <= max: from 0..100, SetMin(150)
  // gives 150..150 and position 150.
  if (max_ < min_) max_ = min_;
  SetPosition(position_);
}

void TUpDown::SetMax(int v) {
  max_ = v;
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
}

void TUpDown::SetPosition(int v) {
  position_ = std::clamp(v, min_, max_);
  if (associate_ != nullptr) {
    const QString text = QString::number(position_);
    // An equal text is left alone, because setText() would reset the edit's cursor, selection and
    // undo history.
    if (associate_->text() != text) associate_->setText(text);
  }
}

void TUpDown::SetAssociate(QLineEdit* edit) {
  if (associate_ != nullptr) associate_->removeEventFilter(this);
  associate_ = edit;
  if (associate_ != nullptr) associate_->installEventFilter(this);
  SetPosition(position_);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress && isEnabled()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      step(key->key() == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TUpDown::SetArrowNames(const QString& up, const QString& down) {
  up_->setAccessibleName(up);
  up_->setToolTip(up);
  down_->setAccessibleName(down);
  down_->setToolTip(down);
}

void TUpDown::step(int delta) {
  const int before = position_;
  SetPosition(position_ + delta);
  // At a bound the clamp leaves the position as it was, and no signal goes out.
  if (position_ != before) emit changed(position_);
}

void TUpDown::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width();
  const int h = event->size().height();
  up_->setGeometry(0, 0, w, h / 2);
  // The lower button takes the odd pixel: height 21 splits into 10 and 11.
  down_->setGeometry(0, h / 2, w, h - h / 2);
}

}  // namespace pv
