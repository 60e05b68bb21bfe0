#pragma once
// SPictureDialog: the picture open dialog. Qt's own file dialog (not the desktop's: it carries the
// preview) for several files, resizable, with a preview area beside its controls that shows the
// first frame of the selected picture or movie.
#include <QFileDialog>
#include <QImage>
#include <QRect>
#include <QSize>

class QCheckBox;
class QLabel;

namespace pv {

// Where the preview paints a picture of `size` in its 128 x 128 square: unscaled and centred in the
// inner 120 x 120 area (4, 4)-(124, 124) when it fits, else scaled into it keeping its proportions
// and anchored at (4, 4), the shorter side rounded to the nearest pixel. Empty for an empty size.
QRect PreviewPictureRect(QSize size);

class SPictureDialog : public QFileDialog {
  Q_OBJECT

 public:
  static constexpr int kPanelWidth = 140;
  static constexpr int kPanelHeight = 184;
  // The size it opens at, at least: room for the details beside the preview.
  static constexpr int kStartWidth = 860;
  static constexpr int kStartHeight = 480;

  explicit SPictureDialog(QWidget* owner = nullptr);

  // Builds the preview of the file now selected (run on every change of the selection).
  void DoSelectionChange(const QString& fileName);

  const QImage& PreviewPicture() const { return preview_; }

  QWidget* PicturePanel = nullptr;
  QLabel* PictureLabel = nullptr;
  QCheckBox* IsShowChk = nullptr;
  QWidget* PaintPanel = nullptr;
  QWidget* PaintBox = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePreview();

  QImage preview_;
  bool shown_ = false;
  int controlsMargin_ = 0;  // right margin of the standard controls before the preview area
};

}  // namespace pv
