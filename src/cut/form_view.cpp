// The input view: the frame shown at its file's zoom, the view sized and placed in its pane, and the
// scale box.
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

#include <stdexcept>

#include "app/form1.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/panel.h"

namespace pv {

namespace {

// The value of a scale item; 100 when it is not a number.
int ScaleItemValue(const QComboBox& box, int index) {
  bool ok = false;
  const int v = box.itemText(index).toInt(&ok);
  return ok ? v : 100;
}

}  // namespace

// With no item selected this gives 100, but a selected item that is not a whole number throws,
// where ScaleItemValue would quietly give 100.
int TForm1::ScaleBoxValue() const {
  if (cbScale->currentIndex() < 0) return 100;
  bool ok = false;
  const int v = cbScale->currentText().toInt(&ok);
  if (!ok) throw std::runtime_error("the scale item is not a whole number");
  return v;
}

// Mode 1 carries the scale box's value into the file record and the view; other modes go the
// opposite way, from the file's Scale to the view and the box.
void TForm1::ShowInputFrame(int mode) {
  LeadIn.setAutoRepaint(false);
  const int n = FrmNo->text().toInt();
  TFrameData* file = FrameControl->FindFile(n);
  if (file == nullptr) {
    // This early way out has to switch repainting back on itself, or the view would stay frozen
    // for an unknown file number.
    LeadIn.setAutoRepaint(true);
    return;
  }
  if (mode == 1) {
    const int z = ScaleBoxValue();
    file->Scale = z;
    LeadIn.setPaintZoomFactor(z);
  } else {
    const int z = file->Scale;
    LeadIn.setPaintZoomFactor(z);
    SelectScaleText(QString::number(z));
  }
  // The edit holds a 1-based frame number while SelectFrame is given a 0-based one.
  const TLEAD& frame = FrameControl->SelectFrame(n - 1);
  LeadIn.clearBitmapList();
  LeadIn.setBitmap(frame.bitmap());
  LeadIn.forceRepaint();
  LeadIn.setAutoRepaint(true);

  // Size and place the view; 17 pixels leave room for the scroll bar the other direction then needs.
  const int innerWidth = PanelIn->width() - 2;
  const int innerHeight = PanelIn->height() - 2;
  int w = static_cast<int>(LeadIn.dstWidth());
  int h = static_cast<int>(LeadIn.dstHeight());
  if (w > innerWidth) h += LeadView::kScrollBarExtent;
  // h is tested after it may have grown, so one bar can bring the other: with 200 x 200 inside, a
  // 300 x 190 picture gets h = 207, which then adds 17 to w as well.
  if (h > innerHeight) w += LeadView::kScrollBarExtent;
  int x0 = 1;
  int y0 = 1;
  if (w < innerWidth) x0 = (PanelIn->width() - w - 2) / 2;
  if (h < innerHeight) y0 = (PanelIn->height() - h - 2) / 2;
  // An offset still at 1 means the picture did not fit, so the extent is cut down to the inner one
  // and the rest is reached by scrolling.
  if (x0 == 1) w = innerWidth;
  if (y0 == 1) h = innerHeight;
  LeadInView->setGeometry(0, 0, w, h);
  Panel10->setGeometry(x0, y0, w, h);

  // A scroll offset the new picture does not allow is brought back into its range.
  LeadInView->syncScrollBars();
  const QScrollBar* hbar = LeadInView->horizontalScrollBar();
  const QScrollBar* vbar = LeadInView->verticalScrollBar();
  // The picture's offset is the negated bar value; a hidden bar counts as 0 whatever value it
  // holds.
  const double left = hbar != nullptr && hbar->isVisibleTo(LeadInView) ? -hbar->value() : 0.0;
  const double top = vbar != nullptr && vbar->isVisibleTo(LeadInView) ? -vbar->value() : 0.0;
  if (left != LeadIn.dstLeft() || top != LeadIn.dstTop()) {
    LeadIn.setDstLeft(left);
    LeadIn.setDstClipLeft(left);
    LeadIn.setDstTop(top);
    LeadIn.setDstClipTop(top);
    LeadInView->syncScrollBars();
    LeadInView->update();
  }
}

// A text that is not in the list leaves the selection as it was.
void TForm1::SelectScaleText(const QString& text) {
  const int index = cbScale->findText(text, Qt::MatchExactly);
  if (index >= 0) cbScale->setCurrentIndex(index);
}

// The end items tell the list's direction. For zoom 120, the items 50, 100, 200 give 200, while
// 200, 100, 50 give 100.
void TForm1::SelectNearestScale(int zoom) {
  const int n = cbScale->count();
  if (n == 0) return;
  const int first = ScaleItemValue(*cbScale, 0);
  const int last = ScaleItemValue(*cbScale, n - 1);
  int found = n - 1;
  for (int i = 0; i < n; ++i) {
    const int v = ScaleItemValue(*cbScale, i);
    if (first < last ? v >= zoom : v <= zoom) {
      found = i;
      break;
    }
  }
  cbScale->setCurrentIndex(found);
  // The null sender marks a call made by the program: the cut's recorded Zoom stays and the cut is
  // not refitted.
  cbScaleOnChange(nullptr);
}

void TForm1::cbScaleOnChange(QObject* sender) {
  if (sender != nullptr) {
    // The zoom is recorded before the bitmap check, so a change of scale reaches the pressed cut
    // even while no picture is shown.
    if (abbCutS->Down()) {
      StartCut.Zoom = ScaleBoxValue();
    } else if (abbCutE->Down()) {
      EndCut.Zoom = ScaleBoxValue();
    }
  }
  if (!LeadIn.hasBitmap()) return;
  FrameRect* cut = EditedCut();
  // The outline is toggled at the old zoom here and again after the new one is applied; the two
  // calls belong together around the zoom change.
  if (cut != nullptr) ToggleCutOutline(*cut);
  LeadIn.setPaintZoomFactor(ScaleBoxValue());
  ShowInputFrame(1);
  if (cut == nullptr) return;
  if (sender != nullptr) FitCutToPicture(*cut);
  RefreshCutPreview(*cut);
  ToggleCutOutline(*cut);
  ShowCutStatus(*cut);
}

}  // namespace pv
