#include "widgets/number_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace pv {

namespace {

class NumberBoxWatcher final : public QObject {
 public:
  NumberBoxWatcher(QLineEdit* box, std::function<void()> keyUp, std::function<void()> exit)
      : QObject(box), box_(box), keyUp_(std::move(keyUp)), exit_(std::move(exit)) {
    box->installEventFilter(this);
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_) {
      if (event->type() == QEvent::KeyRelease && keyUp_) keyUp_();
      if (event->type() == QEvent::FocusOut && exit_) exit_();
    } else if (event->type() == QEvent::MouseButtonPress && exit_ && ClickedElsewhere(watched)) {
      exit_();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // A press on another control of the box's window while the box has the focus: the box's
  // editing ends as at a focus change, though controls that take no focus from a click leave it
  // in the box.
  bool ClickedElsewhere(QObject* watched) const {
    if (!watched->isWidgetType() || !box_->hasFocus()) return false;
    const auto* w = static_cast<QWidget*>(watched);
    return w != box_ && !box_->isAncestorOf(w) && w->window() == box_->window();
  }

  QLineEdit* box_;
  std::function<void()> keyUp_;
  std::function<void()> exit_;
};

}  // namespace

void WatchNumberBox(QLineEdit* box, std::function<void()> keyUp, std::function<void()> exit) {
  new NumberBoxWatcher(box, std::move(keyUp), std::move(exit));
}

QString CappedNumberText(const QString& text, int max) {
  if (text.isEmpty()) return text;
  bool ok = false;
  int v = text.toInt(&ok);
  if (!ok) v = 1;
  // With a max of 50, "70" becomes "50", "007" becomes "7", and both "abc" and "0" become "1".
  if (v >= max) v = max;
  return v == 0 ? QStringLiteral("1") : QString::number(v);
}

bool IsAllDigits(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<int> NumberInRange(const QString& text, int min, int max) {
  // toInt alone would also take a sign or surrounding spaces, as in "+5". Digits that overflow an
  // int pass this test and are refused by ok below.
  if (text.isEmpty() || !IsAllDigits(text)) return std::nullopt;
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace pv
