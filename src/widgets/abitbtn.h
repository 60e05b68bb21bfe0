#pragma once
// TABitBtn: the owner-drawn command button of the main window. It draws itself from a glyph: a
// picture-only button shows one of four cells of the glyph (0 up, 1 disabled, 2 down, 3 pressed); a
// captioned button stretches the whole glyph and writes its caption embossed over it. In mode abbmExt
// the button is a two-state button: a click inverts Down before `clicked` is emitted, so the handlers
// connected to `clicked` read the new state.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <functional>

#include "widgets/glyphs.h"

namespace pv {

enum TABitBtnMode : int { abbmNorm = 0, abbmExt = 1 };

class TABitBtn : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TABitBtn(QWidget* parent = nullptr);

  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);  // 0 or less is stored as 1; repaints

  bool Down() const { return down_; }
  void SetDown(bool down);  // also sets the pressing flag to the same value; repaints
  // QAbstractButton's own down state is the transient mouse-held state; Down()/SetDown() are the
  // two-state button's. The inherited names are hidden so that they are not mixed up.
  void setDown(bool) = delete;
  bool isDown() const = delete;

  bool Flat() const { return flat_; }
  void SetFlat(bool flat);  // repaints

  TABitBtnMode BtnMode() const { return mode_; }
  void SetBtnMode(TABitBtnMode mode);  // no repaint

  const QPixmap& Glyph() const { return glyph_; }
  // A fixed picture (its device pixel ratio says how many pixels it has per logical pixel).
  void SetGlyph(const QPixmap& glyph);
  // A picture drawn for the device pixel ratio the button paints at and for its face colour (the
  // palette's button colour), drawn again whenever either changes.
  using GlyphMaker = std::function<QPixmap(const GlyphLook&)>;
  void SetGlyphMaker(GlyphMaker maker);

  // Face colour used for the bevel colours; the palette's button colour at construction.
  QColor Color() const { return color_; }
  void SetColor(const QColor& colour);

  // True while the mouse button is held on a two-state button (and after SetDown(true) until the
  // next release).
  bool Pressing() const { return pressing_; }

  // The keys of the button's keyboard shortcut, shown after its hint: the hint (toolTip()) keeps its
  // own text. Assistive technology hears the hint as the name of a picture-only button and the
  // shown hint as every button's description; both follow changes of the hint.
  void SetShortcutText(const QString& keys);
  QString ShortcutText() const { return shortcutText_; }
  // The hint as shown: the tool tip, then the shortcut keys in brackets.
  QString ShownHint() const;

  // What the button needs: its glyph's cell, or its caption, inside the focus line and the bevel.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // lighten(c, a) = min(component + a, 255), darken(c, a) = max(component - a, 0), per component.
  static QColor Lighten(const QColor& c, int amount);
  static QColor Darken(const QColor& c, int amount);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void nextCheckState() override;

 private:
  void SyncAccessibleTexts();
  // Makes the glyph again when the maker's look has changed.
  void RefreshGlyph(double ratio);

  int bevelWidth_ = 1;
  bool down_ = false;
  bool flat_ = false;
  bool pressing_ = false;
  TABitBtnMode mode_ = abbmNorm;
  QPixmap glyph_;
  GlyphMaker maker_;
  GlyphLook madeFor_;
  QColor color_;
  QString shortcutText_;
};

}  // namespace pv
