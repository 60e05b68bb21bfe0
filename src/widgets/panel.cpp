/*
 * The setters for colour, bevel and alignment store a value and schedule a repaint, which draws
 * fill, bevel and caption in that order, without the label's own painting.
 */
#include "widgets/panel.h"

#include <QPainter>

#include "widgets/bevel.h"
#include "widgets/contrast.h"

namespace pv {

// The lowest byte is red: 0xFF8000 gives red 0, green 128, blue 255.
QColor ColorFromBgr(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TPanel::TPanel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // Both colours are copied once here, so a later palette change does not alter them.
  color_ = palette().color(QPalette::Window);
  captionColor_ = palette().color(QPalette::WindowText);
}

void TPanel::SetCaption(const QString& caption) { setText(caption); }

void TPanel::SetColor(const QColor& colour) {
  color_ = colour;
  update();
}

void TPanel::SetColorBgr(unsigned bgr) { SetColor(ColorFromBgr(bgr)); }

void TPanel::SetBevel(PanelBevel bevel) {
  bevel_ = bevel;
  update();
}

void TPanel::SetCaptionColor(const QColor& colour) {
  captionColor_ = colour;
  update();
}

QColor TPanel::ShownCaptionColor() const { return ReadableColour(color_, captionColor_); }

void TPanel::SetCaptionAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), color_);
  if (bevel_ != PanelBevel::None) {
    const QColor light = color_.lighter(150);
    const QColor dark = color_.darker(160);
    const bool raised = bevel_ == PanelBevel::Raised;
    // Swapping the two shades is all that tells a lowered panel from a raised one.
    DrawBevel(p, QRectF(rect()), raised ? light : dark, raised ? dark : light);
  }
  if (!text().isEmpty()) {
    p.setPen(ShownCaptionColor());
    p.setFont(font());
    const QRect inner = rect().adjusted(4, 0, -4, 0);
    p.drawText(inner, static_cast<int>(alignment_) | Qt::TextSingleLine, text());
  }
}

}  // namespace pv
