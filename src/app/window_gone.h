#pragma once
// The main window destroyed from outside (an X client destroying it, as `xdotool windowclose` and
// some task managers do): Qt goes on without a window and the program would never end. This
// filter sees the X server's notice of the destruction and runs `onGone` from the event loop.
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pv {

class WindowGone final : public QAbstractNativeEventFilter {
 public:
  // Installs itself on the application for `window`, a shown top-level widget.
  WindowGone(QWidget& window, std::function<void()> onGone);
  WindowGone(const WindowGone&) = delete;
  WindowGone& operator=(const WindowGone&) = delete;
  ~WindowGone() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> onGone_;
  bool gone_ = false;
};

}  // namespace pv
