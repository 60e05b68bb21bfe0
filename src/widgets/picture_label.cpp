/*
 * Caches one picture with the look it was made for and calls the maker again only at a paint whose
 * look differs.
 */
#include "widgets/picture_label.h"

#include <QPainter>

#include "widgets/bevel.h"

namespace pv {

PictureLabel::PictureLabel(Maker maker, QWidget* parent) : QLabel(parent), maker_(std::move(maker)) {
  madeFor_ = {devicePixelRatioF(), palette().color(QPalette::Window)};
  // Made at once, so that Picture() has a result before the first paint.
  picture_ = maker_(madeFor_);
}

void PictureLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const GlyphLook look{DevicePixelsPerPixel(p), palette().color(QPalette::Window)};
  if (!(look == madeFor_)) {
    madeFor_ = look;
    picture_ = maker_(look);
  }
  p.drawPixmap(SnapToDevicePixel(p, QPointF(0, 0)), picture_);
}

}  // namespace pv
