/*
 * Checks the X events that reach the application for a destroy notice carrying the window's own
 * id, and queues the callback on the first match. The filter is put on and taken off the
 * application object, which must therefore exist when a WindowGone is constructed.
 */
#include "app/window_gone.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <utility>

#include <xcb/xcb.h>

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcWindowGone, "picvane.application.window", QtWarningMsg)

}  // namespace

WindowGone::WindowGone(QWidget& window, std::function<void()> onGone)
    : window_(&window), onGone_(std::move(onGone)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowGone::~WindowGone() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowGone::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
  if (gone_ || eventType != "xcb_generic_event_t" || window_.isNull()) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event sent by a client through SendEvent; masking it lets such notices
  // match too.
  if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
  // The window's own id, without making one: a window that has none cannot be destroyed.
  if (window_->internalWinId() == 0 ||
      destroyed->window != static_cast<xcb_window_t>(window_->internalWinId()))
    return false;
  // Set before queuing, so a later notice cannot run the callback again.
  gone_ = true;
  qCWarning(lcWindowGone) << "the main window was destroyed from outside; the program ends";
  // Outside the platform's event handling.
  QMetaObject::invokeMethod(QCoreApplication::instance(), onGone_, Qt::QueuedConnection);
  return false;
}

}  // namespace pv
