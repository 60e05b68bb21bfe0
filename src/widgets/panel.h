#pragma once
// TPanel: a plain container with a background colour, an optional one-pixel raised or lowered bevel
// and an optional caption centred in it (the headings of the main window are captioned panels).
#include <QColor>
#include <QString>
#include <QWidget>

namespace pv {

enum class PanelBevel { None, Raised, Lowered };

class TPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  QColor Color() const { return color_; }
  void SetColor(const QColor& colour);
  // A colour written as 0xBBGGRR.
  void SetColorBgr(unsigned bgr);
  void SetBevel(PanelBevel bevel);
  PanelBevel Bevel() const { return bevel_; }
  void SetCaptionColor(const QColor& colour);
  void SetCaptionAlignment(Qt::Alignment alignment);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QColor color_;
  QColor captionColor_;
  PanelBevel bevel_ = PanelBevel::None;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

// 0xBBGGRR as a colour.
QColor ColorFromBgr(unsigned bgr);

}  // namespace pv
