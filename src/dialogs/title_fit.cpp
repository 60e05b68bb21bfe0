#include "dialogs/title_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace pv {

namespace {

constexpr int kTitleBarPixels = 15;
constexpr int kTitleBarChrome = 150;  // icon, three buttons, margins

// Widens its dialog (a fixed-size one) when a title change needs more room, and narrows it back
// to the width it was made with when the room is no longer needed.
class TitleFitter : public QObject {
 public:
  explicit TitleFitter(QDialog* dialog) : QObject(dialog), dialog_(dialog), designWidth_(dialog->width()) {
    Fit();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::WindowTitleChange) Fit();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Fit() {
    const int width = std::max(designWidth_, TitleBarWidth(dialog_->windowTitle()));
    const int shift = (width - dialog_->width()) / 2;
    if (shift == 0 && width == dialog_->width()) return;
    for (QObject* child : dialog_->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow())
        widget->move(widget->x() + shift, widget->y());
    }
    // A dialog placed by its own code keeps its centre; the others are still placed when shown.
    if (dialog_->testAttribute(Qt::WA_Moved)) dialog_->move(dialog_->x() - shift, dialog_->y());
    dialog_->setFixedSize(width, dialog_->height());
  }

  QDialog* dialog_;
  int designWidth_;
};

}  // namespace

int TitleBarWidth(const QString& title) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  if (QFontInfo(font).pixelSize() < kTitleBarPixels) font.setPixelSize(kTitleBarPixels);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarChrome;
}

void KeepTitleWhole(QDialog* dialog) { dialog->installEventFilter(new TitleFitter(dialog)); }

}  // namespace pv
