/*
 * Makes one Fusion style on demand and sets it on a widget tree; a null style leaves the tree as
 * it is.
 */
#include "widgets/layout_style.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace pv {

QStyle* LayoutStyle() {
  static QPointer<QStyle> fusion;
  const QString name = QStringLiteral("Fusion");
  if (QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0) return nullptr;
  // Null at the first call, and again if the style object has been destroyed.
  if (fusion.isNull()) {
    fusion = QStyleFactory::create(name);
    if (fusion != nullptr) fusion->setParent(qApp);  // lives as long as the application
  }
  return fusion;
}

void ApplyStyle(QWidget* root, QStyle* style) {
  if (style == nullptr) return;
  root->setStyle(style);
  for (QWidget* w : root->findChildren<QWidget*>()) w->setStyle(style);
}

}  // namespace pv
