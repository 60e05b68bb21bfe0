/*
 * Paints a push button either from a four-cell picture or from a stretched picture with a caption,
 * and keeps its two-state flag. The setters store values and most ask for a repaint; painting then
 * reads those values, after letting the glyph maker renew the picture for a new pixel ratio or
 * button colour. The stored two-state flag, the pressing flag and Qt's own held-down state each
 * make the button look sunken. Changes of hint or shortcut pass through one function that renews
 * the accessible texts.
 */
#include "widgets/abitbtn.h"

#include "widgets/bevel.h"

#include <QHelpEvent>
#include <QToolTip>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pv {

TABitBtn::TABitBtn(QWidget* parent) : QAbstractButton(parent) {
  color_ = palette().color(QPalette::Button);
  // Tab reaches the button, a click leaves the focus where it was: Space after a click still goes
  // to the player rather than pressing the clicked button again.
  setFocusPolicy(Qt::TabFocus);
}

QColor TABitBtn::Lighten(const QColor& c, int amount) {
  return QColor(std::min(c.red() + amount, 255), std::min(c.green() + amount, 255),
                std::min(c.blue() + amount, 255));
}

QColor TABitBtn::Darken(const QColor& c, int amount) {
  return QColor(std::max(c.red() - amount, 0), std::max(c.green() - amount, 0),
                std::max(c.blue() - amount, 0));
}

void TABitBtn::SetBevelWidth(int width) {
  bevelWidth_ = width <= 0 ? 1 : width;
  update();
}

void TABitBtn::SetDown(bool down) {
  down_ = down;
  pressing_ = down;
  update();
}

void TABitBtn::SetFlat(bool flat) {
  flat_ = flat;
  update();
}

void TABitBtn::SetBtnMode(TABitBtnMode mode) { mode_ = mode; }

void TABitBtn::SetGlyph(const QPixmap& glyph) {
  // Dropping the maker keeps the next paint from replacing this fixed picture with a made one.
  maker_ = nullptr;
  glyph_ = glyph;
  update();
}

void TABitBtn::SetGlyphMaker(GlyphMaker maker) {
  maker_ = std::move(maker);
  // The widget's own ratio serves for this first picture, so that sizeHint() has something to
  // measure before the button is ever painted. RefreshGlyph() makes it again if the painter turns
  // out to have another ratio.
  madeFor_ = {devicePixelRatioF(), palette().color(QPalette::Button)};
  glyph_ = maker_ ? maker_(madeFor_) : QPixmap();
  updateGeometry();
  update();
}

void TABitBtn::RefreshGlyph(double ratio) {
  if (!maker_) return;
  const GlyphLook look{ratio, palette().color(QPalette::Button)};
  if (look == madeFor_) return;
  madeFor_ = look;
  glyph_ = maker_(look);
}

void TABitBtn::SetColor(const QColor& colour) {
  color_ = colour;
  update();
}

QSize TABitBtn::sizeHint() const {
  const int frame = 2 * (1 + bevelWidth_);  // the focus line and the bevel on both sides
  if (!text().isEmpty()) {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + frame + 4, fm.height() + frame + 2);
  }
  if (glyph_.isNull()) return QSize(frame, frame);
  const QSizeF cells = glyph_.deviceIndependentSize();
  // A quarter of the width is one cell: a picture of 160 x 40 logical pixels gives a hint of 42 x
  // 42.
  return QSize(static_cast<int>(std::ceil(cells.width() / 4)) + 2,
               static_cast<int>(std::ceil(cells.height())) + 2);
}

QSize TABitBtn::minimumSizeHint() const { return sizeHint(); }

// QAbstractButton calls it on every click, before it emits clicked.
void TABitBtn::nextCheckState() {
  if (mode_ == abbmExt) SetDown(!down_);
}

void TABitBtn::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractButton::mouseReleaseEvent(event);
  // Must follow the base call: the click handled there can run SetDown(true), which sets the
  // pressing flag again. Cleared earlier, a latched button would stay on cell 3 instead of
  // settling on cell 2.
  pressing_ = false;
  update();
}

QString TABitBtn::ShownHint() const {
  if (shortcutText_.isEmpty()) return toolTip();
  const QString keys = QStringLiteral("(") + shortcutText_ + QStringLiteral(")");
  return toolTip().isEmpty() ? keys : toolTip() + QStringLiteral(" ") + keys;
}

void TABitBtn::SetShortcutText(const QString& keys) {
  shortcutText_ = keys;
  SyncAccessibleTexts();
}

void TABitBtn::SyncAccessibleTexts() {
  // A picture-only button is named by its hint; a captioned one keeps its caption as its name.
  setAccessibleName(text().isEmpty() ? toolTip() : QString());
  setAccessibleDescription(ShownHint());
}

bool TABitBtn::event(QEvent* event) {
  if (event->type() == QEvent::ToolTipChange) SyncAccessibleTexts();
  // Without shortcut keys the base class shows the plain tool tip. With them the longer text is
  // shown here, and returning true ends the handling so that the plain one does not replace it.
  if (event->type() == QEvent::ToolTip && !shortcutText_.isEmpty()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ShownHint(), this);
    return true;
  }
  return QAbstractButton::event(event);
}

void TABitBtn::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void TABitBtn::paintEvent(QPaintEvent*) {
  // The class deletes its own isDown(), so the base version has to be named in full.
  const bool selected = QAbstractButton::isDown();
  if (mode_ == abbmExt && selected) pressing_ = true;
  const bool sunken = down_ || pressing_ || selected;

  QPainter p(this);
  RefreshGlyph(DevicePixelsPerPixel(p));
  p.fillRect(this->rect(), palette().color(QPalette::Button));
  const QRectF outer(this->rect());
  // The same colour on all four sides gives a plain outline. The pixel is set aside without focus
  // too, so the face does not shift when focus comes or goes.
  if (hasFocus()) DrawBevel(p, outer, Darken(color_, 192), Darken(color_, 192));
  QRectF rect = outer.adjusted(1, 1, -1, -1);
  if (sunken) {
    rect = DrawBevel(p, rect, Darken(color_, 128), Lighten(color_, 128), bevelWidth_);
  } else if (!flat_) {
    rect = DrawBevel(p, rect, Lighten(color_, 128), Darken(color_, 128), bevelWidth_);
  }
  if (text().isEmpty()) {
    if (glyph_.isNull() || rect.isEmpty()) return;
    // Cells are cut in the picture's own pixels and drawn at their logical size.
    const double ratio = glyph_.devicePixelRatio();
    const double cellWidth = glyph_.width() / 4.0;
    // Disabled wins over everything, then held or pressing, then latched down.
    int cell = 0;
    if (!isEnabled()) {
      cell = 1;
    } else if (selected || pressing_) {
      cell = 3;
    } else if (down_) {
      cell = 2;
    }
    // The source size is in picture pixels, hence the ratio: an 80-pixel cell at ratio 2 in a
    // space 38 wide is cut to 76 pixels. Too large a cell loses its right and bottom edges and is
    // not shrunk.
    const double w = std::min(cellWidth, rect.width() * ratio);
    const double h = std::min(static_cast<double>(glyph_.height()), rect.height() * ratio);
    p.drawPixmap(SnapToDevicePixel(p, rect.topLeft()), glyph_, QRectF(cell * cellWidth, 0, w, h));
    return;
  }

  if (!glyph_.isNull() && !rect.isEmpty()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);  // colour-on-colour stretch: nearest pixel
    p.drawPixmap(rect, glyph_,
                 QRectF(0, 0, std::max(glyph_.width() - 1, 1), std::max(glyph_.height() - 1, 1)));
  }
  p.setFont(font());
  const QFontMetrics fm(font());
  const int tw = fm.horizontalAdvance(text());
  const int th = fm.height();
  // Place of the white copy; the ink goes one pixel up and left of it. For width 60 and text 40, x
  // is 21 / 2 + 1 = 11 and the ink starts at 10.
  int x = (width() - tw + 1) / 2 + 1;
  int y = (height() - th + 1) / 2 + 1;
  if (sunken) {
    ++x;
    ++y;
  }
  p.setPen(Qt::white);
  p.drawText(x, y + fm.ascent(), text());
  p.setPen(isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
  p.drawText(x - 1, y - 1 + fm.ascent(), text());
}

}  // namespace pv
