/*
 * Adds a picture preview to Qt's own file dialog. The constructor builds a panel beside the
 * standard controls and widens their right margin to make room; showing or resizing the dialog
 * puts the panel back into that gap. A change of selection runs DoSelectionChange, which decodes
 * the file into preview_ and asks for a repaint. The paint box keeps no picture itself: at each
 * paint it asks through a callback, which gives preview_ or, with the check box off, null.
 */
#include "dialogs/picture_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

#include "imaging/lead.h"
#include "input/loader.h"

namespace pv {

namespace {

constexpr int kSquare = 128;
constexpr int kInner = 120;
constexpr int kInnerOrigin = 4;
// Two borders and the square add up to the panel's width: 6 + 128 + 6 = 140.
constexpr int kPanelBorder = 6;

// n * numerator / denominator rounded to the nearest integer (halves away from zero); all positive.
int MulDiv(int n, int numerator, int denominator) {
  // The product is taken in 64 bits, as a large side times 120 can pass the int range. Half the
  // denominator turns truncation into rounding: 99 * 120 / 250 gives (11880 + 125) / 250 = 48.
  const qint64 p = static_cast<qint64>(n) * numerator;
  return static_cast<int>((p + denominator / 2) / denominator);
}

// The paint box of the preview: a grey square framed in black with the picture, or a cross.
class PreviewBox final : public QWidget {
 public:
  PreviewBox(QWidget* parent, std::function<const QImage*()> picture)
      : QWidget(parent), picture_(std::move(picture)) {
    setFixedHeight(kSquare + 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, kSquare - 1, kSquare - 1);
    const QImage* picture = picture_();
    if (picture == nullptr || picture->isNull()) {
      // Lines from corner to corner, the end points left out.
      p.drawLine(0, 0, kSquare - 1, kSquare - 1);
      p.drawLine(kSquare, 0, 1, kSquare - 1);
      return;
    }
    p.drawImage(PreviewPictureRect(picture->size()), *picture);
  }

 private:
  std::function<const QImage*()> picture_;
};

}  // namespace

QRect PreviewPictureRect(QSize size) {
  const int w = size.width();
  const int h = size.height();
  if (w <= 0 || h <= 0) return {};
  // A 100 x 50 picture lands at x = 4 + 20 / 2 = 14, y = 4 + 70 / 2 = 39.
  if (w <= kInner && h <= kInner)
    return QRect(kInnerOrigin + (kInner - w) / 2, kInnerOrigin + (kInner - h) / 2, w, h);
  // The longer side becomes 120: 640 x 480 gives 120 x 90. Large squares take the last line and
  // give 120 x 120.
  if (w > h) return QRect(kInnerOrigin, kInnerOrigin, kInner, MulDiv(h, kInner, w));
  return QRect(kInnerOrigin, kInnerOrigin, MulDiv(w, kInner, h), kInner);
}

SPictureDialog::SPictureDialog(QWidget* owner) : QFileDialog(owner) {
  setObjectName(QStringLiteral("SPictureDialog"));
  // The rest relies on Qt's widget dialog: its layout is widened below, and showEvent looks for
  // its tree view.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFiles);
  setViewMode(QFileDialog::Detail);

  PicturePanel = new QWidget(this);
  PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
  auto* column = new QVBoxLayout(PicturePanel);
  column->setContentsMargins(kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
  column->setSpacing(0);
  PictureLabel = new QLabel(PicturePanel);
  PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
  column->addWidget(PictureLabel);
  PaintPanel = new QWidget(PicturePanel);
  PaintPanel->setObjectName(QStringLiteral("PaintPanel"));
  auto* paintColumn = new QVBoxLayout(PaintPanel);
  paintColumn->setContentsMargins(0, 0, 0, 0);
  // Without a picture, or while the preview is off, the box shows a cross.
  PaintBox = new PreviewBox(PaintPanel, [this]() -> const QImage* {
    // Runs at paint time; the null check covers the time until the check box, created after the
    // paint box, exists.
    return IsShowChk != nullptr && IsShowChk->isChecked() ? &preview_ : nullptr;
  });
  PaintBox->setObjectName(QStringLiteral("PaintBox"));
  paintColumn->addWidget(PaintBox, 0, Qt::AlignTop);
  paintColumn->addStretch(1);
  column->addWidget(PaintPanel, 1);
  IsShowChk = new QCheckBox(QStringLiteral("Preview(&V)"), PicturePanel);
  IsShowChk->setObjectName(QStringLiteral("IsShowChk"));
  IsShowChk->setChecked(true);
  column->addWidget(IsShowChk);
  PicturePanel->setFixedSize(kPanelWidth, kPanelHeight);
  connect(IsShowChk, &QCheckBox::clicked, PaintBox, qOverload<>(&QWidget::update));

  // Room for the preview area to the right of the standard controls.
  if (QLayout* controls = layout(); controls != nullptr) {
    // The old margin is stored before it grows, because placePreview needs the original value to
    // find the gap.
    QMargins m = controls->contentsMargins();
    controlsMargin_ = m.right();
    m.setRight(m.right() + kPanelWidth + 2);
    controls->setContentsMargins(m);
    setMinimumHeight(std::max(minimumHeight(), kPanelHeight + 12));
  }
  connect(this, &QFileDialog::currentChanged, this, &SPictureDialog::DoSelectionChange);
}

// With a width of 860 and an original margin of 11, the controls end at 860 - (11 + 142) = 707 and
// the panel starts at 860 - 11 - 140 = 709.
void SPictureDialog::placePreview() {
  // Left edge: the right edge of the standard controls + 2.
  const int left = width() - controlsMargin_ - kPanelWidth;
  PicturePanel->setGeometry(left, 6, kPanelWidth, kPanelHeight);
  PicturePanel->raise();
}

void SPictureDialog::showEvent(QShowEvent* event) {
  // Only the first show from the program sets columns and size, so a later show keeps what the
  // user has changed since.
  if (!event->spontaneous() && !shown_) {
    shown_ = true;
    // The details show whole: the name takes the room left, size, type and date their texts' width.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView")); details != nullptr) {
      QHeaderView* header = details->header();
      header->setStretchLastSection(false);
      header->setSectionResizeMode(QHeaderView::ResizeToContents);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    resize(size().expandedTo(QSize(kStartWidth, kStartHeight)));
  }
  QFileDialog::showEvent(event);
  placePreview();
}

void SPictureDialog::resizeEvent(QResizeEvent* event) {
  QFileDialog::resizeEvent(event);
  placePreview();
}

void SPictureDialog::DoSelectionChange(const QString& fileName) {
  const QFileInfo info(fileName);
  const bool exists = !fileName.isEmpty() && info.isFile();
  bool loaded = false;
  // With the preview off, this costly path is skipped, but the Qt reader below still fills
  // preview_, so ticking the box again needs just a repaint.
  if (exists && IsShowChk->isChecked()) {
    TLEAD lead;
    loaded = LoadPicture(lead, fileName, 0, 1) != 0;
    if (!loaded) {
      // The second attempt, where 0 means success. An exception counts as a failed load, so the Qt
      // reader still gets its turn.
      try {
        loaded = lead.load(fileName, 24, 0, 1) == 0;
      } catch (...) {
        loaded = false;
      }
    }
    if (loaded && lead.hasBitmap()) {
      QImage picture(static_cast<int>(lead.srcWidth()), static_cast<int>(lead.srcHeight()),
                     QImage::Format_RGB32);
      QPainter p(&picture);
      p.drawImage(0, 0, lead.bitmap());
      // Painting must end before the image is assigned; QImage makes a deep copy of an image that
      // is still being painted on.
      p.end();
      preview_ = picture;
    } else {
      loaded = false;
    }
  }
  // Also reached with no selection, a folder or the preview off. Clearing preview_ first keeps the
  // previous file's picture from staying; if nothing can be read, the cross is painted.
  if (!loaded) {
    // The user-interface library's own reader, for the types it knows.
    preview_ = QImage();
    if (exists) {
      QImageReader reader(fileName);
      // The limit is in megabytes; for an image needing more, read() returns a null image.
      reader.setAllocationLimit(256);
      const QImage picture = reader.read();
      if (!picture.isNull()) preview_ = picture;
    }
  }
  PaintBox->update();
}

}  // namespace pv
