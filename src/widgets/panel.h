#pragma once
// TPanel: a plain container with a background colour, an optional one-pixel raised or lowered bevel
// and an optional caption centred in it (the headings of the main window are captioned panels). The
// caption is the label's text, so that a heading can be the buddy label of the control it heads and
// name it to assistive technology; the panel paints itself.
#include <QColor>
#include <QLabel>
#include <QString>

namespace pv {

enum class PanelBevel { None, Raised, Lowered };

class TPanel : public QLabel {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption);
  QColor Color() const { return color_; }
  void SetColor(const QColor& colour);
  // A colour written as 0xBBGGRR.
  void SetColorBgr(unsigned bgr);
  void SetBevel(PanelBevel bevel);
  PanelBevel Bevel() const { return bevel_; }
  void SetCaptionColor(const QColor& colour);
  // The caption's colour as painted: the one set when it reads on the panel's colour (a contrast of
  // 4.5 or more), else black or white.
  QColor ShownCaptionColor() const;
  void SetCaptionAlignment(Qt::Alignment alignment);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  QColor captionColor_;
  PanelBevel bevel_ = PanelBevel::None;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

// 0xBBGGRR as a colour.
QColor ColorFromBgr(unsigned bgr);

}  // namespace pv
