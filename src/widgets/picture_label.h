#pragma once
// PictureLabel: a label that shows a picture drawn in code for the device pixel ratio it paints at
// and for the colour behind it (the palette's window colour), drawn again when either changes.
#include <QLabel>
#include <QPixmap>

#include <functional>

#include "widgets/glyphs.h"

namespace pv {

class PictureLabel : public QLabel {
  Q_OBJECT

 public:
  using Maker = std::function<QPixmap(const GlyphLook&)>;
  explicit PictureLabel(Maker maker, QWidget* parent = nullptr);

  // The picture as last drawn.
  const QPixmap& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Maker maker_;
  QPixmap picture_;
  GlyphLook madeFor_;
};

}  // namespace pv
