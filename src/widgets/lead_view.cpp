/*
 * Keeps a holder's picture, two scroll bars and the painted view in step. A change in the holder
 * runs holderChanged, which sets the bars from the destination rectangle and then schedules a
 * paint. A bar move goes the other way: barMoved writes the offsets into the holder and asks it to
 * repaint. syncing_ stops the first path from setting off the second. Painting fills the back
 * colour, draws the picture by the first of three methods that applies, and puts the outlines on
 * top.
 */
#include "widgets/lead_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "imaging/kernels/dot_render.h"

namespace pv {

LeadView::LeadView(TLEAD& lead, QWidget* parent) : QWidget(parent), lead_(lead) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // This tells Qt not to clear the widget before a paint, so paintEvent has to cover every pixel
  // itself; its first fillRect does so.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  lead_.onChanged = [this] { holderChanged(); };
}

// The callback captures this view, and the holder lives longer, so a later change would otherwise
// call into a destroyed object.
LeadView::~LeadView() { lead_.onChanged = nullptr; }

void LeadView::setScrollBarsEnabled(bool on) {
  scrollBars_ = on;
  if (on && hbar_ == nullptr) {
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {hbar_, vbar_}) {
      bar->hide();
      bar->setFocusPolicy(Qt::NoFocus);
      connect(bar, &QScrollBar::valueChanged, this, &LeadView::barMoved);
    }
  }
  syncScrollBars();
}

void LeadView::syncScrollBars() {
  if (!scrollBars_ || hbar_ == nullptr) return;
  // setRange and setValue can emit valueChanged, which leads to barMoved. Without the flag,
  // half-updated bar values would be written back into the holder.
  syncing_ = true;
  const int w = width();
  const int h = height();
  const int pw = lead_.hasBitmap() ? static_cast<int>(std::ceil(lead_.dstWidth())) : 0;
  const int ph = lead_.hasBitmap() ? static_cast<int>(std::ceil(lead_.dstHeight())) : 0;
  bool needH = pw > w;
  bool needV = ph > h;
  // A bar takes 17 pixels from the other direction and can make the second bar necessary. In a 200
  // x 100 view, a 190 x 150 picture needs the vertical bar; 190 then exceeds 183, so the
  // horizontal one appears too, with range 0 to 7. One pass is enough, as nothing is left to add
  // once both are on.
  if (needH && !needV) needV = ph > h - kScrollBarExtent;
  if (needV && !needH) needH = pw > w - kScrollBarExtent;
  const int vw = std::max(w - (needV ? kScrollBarExtent : 0), 0);
  const int vh = std::max(h - (needH ? kScrollBarExtent : 0), 0);

  hbar_->setGeometry(0, h - kScrollBarExtent, vw, kScrollBarExtent);
  vbar_->setGeometry(w - kScrollBarExtent, 0, kScrollBarExtent, vh);
  hbar_->setRange(0, needH ? pw - vw : 0);
  hbar_->setPageStep(std::max(vw, 1));
  hbar_->setSingleStep(16);
  vbar_->setRange(0, needV ? ph - vh : 0);
  vbar_->setPageStep(std::max(vh, 1));
  vbar_->setSingleStep(16);
  // Values follow the ranges because a bar clamps its value to the range it has at that moment. A
  // left offset of -30 becomes the value 30.
  hbar_->setValue(static_cast<int>(-lead_.dstLeft()));
  vbar_->setValue(static_cast<int>(-lead_.dstTop()));
  hbar_->setVisible(needH);
  vbar_->setVisible(needV);
  syncing_ = false;
}

QRect LeadView::pictureArea() const {
  QRect r = rect();
  if (hbar_ != nullptr && hbar_->isVisible()) r.setHeight(r.height() - kScrollBarExtent);
  if (vbar_ != nullptr && vbar_->isVisible()) r.setWidth(r.width() - kScrollBarExtent);
  return r;
}

void LeadView::holderChanged() {
  syncScrollBars();
  update();
}

void LeadView::barMoved() {
  if (syncing_) return;
  const double left = -static_cast<double>(hbar_->value());
  const double top = -static_cast<double>(vbar_->value());
  lead_.setDstLeft(left);
  lead_.setDstClipLeft(left);
  lead_.setDstTop(top);
  lead_.setDstClipTop(top);
  lead_.forceRepaint();
  emit scrolled();
}

void LeadView::setDotsLook(QSize dots) {
  if (dots == dots_) return;
  dots_ = dots;
  update();
}

// Each refusal comes before anything is drawn, so on false the caller can still paint the picture
// the ordinary way.
bool LeadView::paintDotsLook(QPainter& p, const QImage& picture, const QRect& area) {
  if (!dots_.isValid() || lead_.paintSizeMode() == 4 || area.isEmpty()) return false;
  const QImage frame = kernels::sampleEnlargedDots(picture, dots_);
  if (frame.isNull() || frame.colorCount() != 4) return false;
  QList<QRgb> table = frame.colorTable();
  // The gap colour follows the frame's four colours and so gets index 4; the mask makes it opaque.
  table.push_back(kernels::kDeviceGapColour | 0xFF000000u);
  if (dotsPicture_.size() != area.size()) dotsPicture_ = QImage(area.size(), QImage::Format_RGB32);
  if (dotsPicture_.isNull()) return false;
  kernels::renderDotsInto(kernels::dotLevels(frame), table, dotsPicture_);
  p.drawImage(area.topLeft(), dotsPicture_);
  return true;
}

void LeadView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = pictureArea();
  p.fillRect(rect(), QColor::fromRgb(lead_.backColor()));
  if (lead_.hasBitmap()) {
    const QImage picture = lead_.bitmap();
    p.save();
    // The clip keeps the picture out of the corner square where two shown bars meet.
    p.setClipRect(area);
    // Dots stay crisp: pictures are scaled without smoothing.
    if (paintDotsLook(p, picture, area)) {
      // drawn in the device's look
    } else if (lead_.paintSizeMode() == 4) {
      const QRectF target(lead_.dstLeft(), lead_.dstTop(), lead_.dstWidth(), lead_.dstHeight());
      p.drawImage(target, picture, QRectF(picture.rect()));
    } else {
      p.drawImage(QRectF(area), picture, QRectF(picture.rect()));
    }
    p.restore();
  }
  const std::vector<QRectF>& outlines = lead_.xorRectangles();
  if (!outlines.empty()) {
    p.setClipRect(area);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(QColor::fromRgb(lead_.drawPenColor()));
    // Qt treats a pen of width 0 as cosmetic, so 1 is the floor.
    pen.setWidth(std::max(lead_.drawPenWidth(), 1));
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const QRectF& r : outlines) p.drawRect(r);
  }
}

void LeadView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  syncScrollBars();
}

void LeadView::mousePressEvent(QMouseEvent* event) {
  emit mouseDown(event->button(), event->position().toPoint());
}

void LeadView::mouseMoveEvent(QMouseEvent* event) { emit mouseMove(event->position().toPoint()); }

void LeadView::mouseReleaseEvent(QMouseEvent* event) { emit mouseUp(event->position().toPoint()); }

void ShowInView(TLEAD& holder, const QImage& picture, const LeadView& view) {
  holder.clearBitmapList();
  holder.setBitmap(picture);
  holder.size(view.width(), view.height(), 0);
}

}  // namespace pv
