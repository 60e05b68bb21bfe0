#pragma once
// LeadView: the widget that shows an imaging holder (TLEAD). It paints the holder's back colour, its
// current picture (at DstLeft/DstTop and PaintZoomFactor when PaintSizeMode is 4, else stretched to
// the view) and the XOR outlines of xorRectangles(), and repaints whenever the holder reports a change
// through onChanged. The view takes the holder's onChanged for itself while it exists; the holder must
// outlive the view.
//
// With scroll bars enabled (the input view) the view shows its own horizontal and vertical bars when
// the displayed picture is larger than the view; moving a bar sets DstLeft/DstTop (and the clip
// origin) to minus its value and repaints the picture, which removes the outlines, as any repaint
// does. Changes of DstLeft/DstTop made by code are followed by the bars at the holder's next change
// notification, or at once with syncScrollBars().
#include <QWidget>

#include "imaging/lead.h"

class QPainter;
class QScrollBar;

namespace pv {

class LeadView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kScrollBarExtent = 17;

  explicit LeadView(TLEAD& lead, QWidget* parent = nullptr);
  ~LeadView() override;

  TLEAD& lead() { return lead_; }
  const TLEAD& lead() const { return lead_; }

  void setScrollBarsEnabled(bool on);
  bool scrollBarsEnabled() const { return scrollBars_; }
  QScrollBar* horizontalScrollBar() const { return hbar_; }
  QScrollBar* verticalScrollBar() const { return vbar_; }
  // Shows or hides the bars as the displayed picture needs and sets their ranges and values from
  // DstLeft/DstTop.
  void syncScrollBars();
  // The part of the view the picture is painted in: the view without the shown bars.
  QRect pictureArea() const;

  void setViewCursor(Qt::CursorShape shape) { setCursor(shape); }

  // The dots look: a 2-bit mono frame of `dots` dots that the holder shows enlarged is painted as
  // the device shows it (each dot lit in its colour with a dark gap, at the view's size). An
  // invalid size, or a holder picture that is no such frame, paints the picture as it is.
  void setDotsLook(QSize dots);
  QSize dotsLook() const { return dots_; }

 signals:
  void mouseDown(Qt::MouseButton button, QPoint position);
  void mouseMove(QPoint position);
  void mouseUp(QPoint position);
  // The user moved a scroll bar; DstLeft/DstTop have changed.
  void scrolled();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void holderChanged();
  void barMoved();
  // Paints the picture in the dots look into `area`; false when it is no enlarged mono frame.
  bool paintDotsLook(QPainter& p, const QImage& picture, const QRect& area);

  TLEAD& lead_;
  bool scrollBars_ = false;
  QSize dots_;
  QImage dotsPicture_;  // kept between paints
  bool syncing_ = false;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
};

// Shows a copy of `picture` in `holder`, resized to the size of `view`, the widget that paints it.
void ShowInView(TLEAD& holder, const QImage& picture, const LeadView& view);

}  // namespace pv
