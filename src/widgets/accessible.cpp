/*
 * Tells Qt which accessible interface to build for the program's own widgets. One factory is
 * registered with QAccessible; Qt hands it a class name and an object, and it returns an interface
 * for panels, picture views and plain top-level windows, or nullptr to leave the object to other
 * factories.
 */
#include "widgets/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "widgets/lead_view.h"
#include "widgets/panel.h"

namespace pv {

namespace {

class AccessiblePanel final : public QAccessibleWidget {
 public:
  explicit AccessiblePanel(TPanel* panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

  QAccessible::Role role() const override {
    return Panel()->Caption().isEmpty() ? QAccessible::Pane : QAccessible::Heading;
  }

  QString text(QAccessible::Text t) const override {
    // A name set on the widget itself takes precedence over the caption.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Panel()->Caption();
    return QAccessibleWidget::text(t);
  }

 private:
  TPanel* Panel() const { return static_cast<TPanel*>(widget()); }
};

// Qt may ask again with the names of base classes, so the name must be the object's own class, and
// that class must derive directly from QWidget.
bool IsPlainTopLevel(QObject* object, const QString& className) {
  if (!object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow()) return false;
  const QMetaObject* meta = object->metaObject();
  return className == QLatin1String(meta->className()) && meta->superClass() == &QWidget::staticMetaObject;
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (object == nullptr) return nullptr;
  if (className == QLatin1String(TPanel::staticMetaObject.className())) {
    if (auto* panel = qobject_cast<TPanel*>(object)) return new AccessiblePanel(panel);
  }
  if (className == QLatin1String(LeadView::staticMetaObject.className())) {
    if (auto* view = qobject_cast<LeadView*>(object))
      return new QAccessibleWidget(view, QAccessible::Graphic);
  }
  if (IsPlainTopLevel(object, className))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  // The static is initialised once, so repeated calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace pv
