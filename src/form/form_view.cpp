// The input view: the frame shown at its file's zoom, the view sized and placed in its pane, and the
// scale box.
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

#include <vector>

#include "cut/view_geometry.h"
#include "form/form1.h"
#include "input/loader.h"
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

int TForm1::ScaleBoxValue() const {
  if (cbScale->currentIndex() < 0) return 100;
  return ScaleItemValue(*cbScale, cbScale->currentIndex());
}

void TForm1::ShowInputFrame(int mode) {
  LeadIn.setAutoRepaint(false);
  const int n = FrmNo->text().toInt();
  const TFrameData* file = Doc().Inputs().FindFile(n);
  if (file == nullptr) {
    LeadIn.setAutoRepaint(true);
    return;
  }
  if (mode == 1) {
    const int z = ScaleBoxValue();
    Doc().SetInputScale(n, z);
    LeadIn.setPaintZoomFactor(z);
  } else {
    const int z = file->Scale;
    LeadIn.setPaintZoomFactor(z);
    SelectScaleText(QString::number(z));
  }
  const TLEAD& frame = Doc().SelectInputFrame(n - 1);
  // The view shares the store's picture (a change to either copies it first): a copy of a 4K
  // frame would cost every shown frame tens of milliseconds.
  LeadIn.setBitmapList({frame.bitmap()});
  LeadIn.forceRepaint();
  LeadIn.setAutoRepaint(true);

  // Size and place the view, with room for the scroll bars a larger picture needs.
  const QRect place = InputViewPlacement(static_cast<int>(LeadIn.dstWidth()), static_cast<int>(LeadIn.dstHeight()),
                                         PanelIn->width(), PanelIn->height(), LeadView::kScrollBarExtent);
  LeadInView->setGeometry(0, 0, place.width(), place.height());
  Panel10->setGeometry(place);

  // A scroll offset the new picture does not allow is brought back into its range.
  LeadInView->syncScrollBars();
  const QScrollBar* hbar = LeadInView->horizontalScrollBar();
  const QScrollBar* vbar = LeadInView->verticalScrollBar();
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

  // A still the import checked by its header alone that does not decode: told once, with its name.
  if (const QString failed = Doc().TakeInputStillFailure(); !failed.isEmpty()) {
    TLEAD probe;
    const Failure refused = TestLoadFile(probe, failed);
    const LoadFailure why = refused.Failed() ? LoadFailureOfKey(refused.reasonKey) : LoadFailure::kDamaged;
    ShowFileError(prompts, this, refused.Failed() ? refused.error : kErrorNotLoaded, ErrorText, failed,
                  LoadFailureReason(why, refused.picture));
  }
}

void TForm1::SelectScaleText(const QString& text) {
  const int index = cbScale->findText(text, Qt::MatchExactly);
  if (index >= 0) cbScale->setCurrentIndex(index);
}

void TForm1::SelectNearestScale(int zoom) {
  std::vector<int> values;
  for (int i = 0; i < cbScale->count(); ++i) values.push_back(ScaleItemValue(*cbScale, i));
  const int found = NearestScaleIndex(values, zoom);
  if (found < 0) return;
  cbScale->setCurrentIndex(found);
  cbScaleOnChange(nullptr);
}

void TForm1::cbScaleOnChange(QObject* sender) {
  if (sender != nullptr && (abbCutS->Down() || abbCutE->Down())) {
    FrameRect zoomed = Doc().Cut(abbCutS->Down() ? kStartCut : kEndCut);
    zoomed.Zoom = ScaleBoxValue();
    Doc().SetFrameRect(zoomed);
  }
  if (!LeadIn.hasBitmap()) return;
  std::optional<FrameRect> cut = EditedCut();
  if (cut) ToggleCutOutline(*cut);
  LeadIn.setPaintZoomFactor(ScaleBoxValue());
  ShowInputFrame(1);
  if (!cut) return;
  if (sender != nullptr) FitCutToPicture(*cut);
  RefreshCutPreview(*cut);
  ToggleCutOutline(*cut);
  ShowCutStatus(*cut);
}

}  // namespace pv
