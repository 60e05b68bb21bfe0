// The output frame list of the main window: the output slider and its number box, Delete and Clear,
// the source and preview views, and the preview player.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "form/form1.h"
#include "colour/colour_conversion.h"
#include "output/output_store.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/number_box.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {

namespace {

// Even an equal text would move the cursor to the end and drop the selection if it were set again.
void SetTextIfChanged(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}

}  // namespace

// The slider and its box drive each other: the slider's handler shows the frame and writes the
// box, and a number typed in the box moves the slider. ShowingOutputFrame keeps this from going
// round in a circle.
void TForm1::ConnectOutputHandlers() {
  connect(tbOutPre, &QSlider::valueChanged, this, &TForm1::tbOutPreOnChange);
  connect(OutPreFrm, &QLineEdit::textChanged, this, &TForm1::OutPreFrmOnChange);
  WatchNumberBox(
      OutPreFrm, [this] { OutPreFrmKeyUp(); }, [this] { OutPreFrmExit(); });
  connect(abbOutPreDel, &TABitBtn::clicked, this, &TForm1::abbOutPreDelClick);
  connect(abbOutPreClr, &TABitBtn::clicked, this, &TForm1::abbOutPreClrClick);

  connect(abbOutPrePlay, &TABitBtn::clicked, this, &TForm1::abbOutPrePlayClick);
  connect(abbOutPrePause, &TABitBtn::clicked, this, &TForm1::abbOutPrePauseClick);
  connect(abbOutPreStop, &TABitBtn::clicked, this, &TForm1::abbOutPreStopClick);
  connect(abbOutPreBack, &TABitBtn::clicked, this, &TForm1::abbOutPreBackClick);
  connect(abbOutPreNext, &TABitBtn::clicked, this, &TForm1::abbOutPreNextClick);
  connect(TimerOutPre, &QTimer::timeout, this, &TForm1::OutPreOnTimer);
  connect(ckDots, &QCheckBox::clicked, this, &TForm1::ckDotsClick);
}

void TForm1::ckDotsClick() {
  // Unchecked, the views get a default QSize, which is invalid (-1 by -1), in place of the panel's
  // size.
  const QSize dots = ckDots->isChecked() ? QSize(Panel().width, Panel().height) : QSize();
  for (LeadView* view : {LeadMonoView, LeadEfMonoView, LeadFontView}) view->setDotsLook(dots);
}

// `what` is a set of flags, and several may be set in one call. The range comes first, so that the
// command state and the title are updated with the slider already at a position that exists.
void TForm1::DocumentChanged(DocumentChanges what) {
  if (what & DocumentChange::kOutputs) UpdateOutputRange();
  if (what & (DocumentChange::kOutputs | DocumentChange::kUndo)) UpdateCommandState(evOutputFrames);
  if (what & (DocumentChange::kOutputs | DocumentChange::kColourCode)) UpdateTitle();
}

void TForm1::UpdateOutputRange() {
  // Without frames the range is still one position long.
  const int n = Doc().Mono().hasBitmapList() ? Doc().Mono().bitmapListCount() : 1;
  // Read before the maximum changes, since the slider pulls its value down to the new maximum and
  // the old position would be lost.
  const int position = tbOutPre->value();
  {
    // The slider clamps its position to the new range silently; step 4 below shows the result.
    const QSignalBlocker blocker(tbOutPre);
    tbOutPre->setMaximum(n);
  }
  const int min = tbOutPre->minimum();
  // The step is at least 1, or the loop would not end. With a minimum of 1, n = 25 gives a step of
  // 2 and ticks at 1, 3, up to 23.
  const int step = std::max((n - min) / 10, 1);
  tbOutPre->ClearTicks();
  for (int v = min; v < n; v += step) tbOutPre->SetTick(v);
  // The slider already stands at n with its signal blocked, so it is the box that gets the frame
  // shown. After 8 frames become 7 at position 8, the box goes from "8" to "7", and its handler
  // finds the slider already there and calls tbOutPreOnChange. When the position still exists,
  // nothing is shown here.
  if (n < position) {
    OutPreFrm->setText(QString::number(n));
    tbOutPre->setValue(n);
  }
}

void TForm1::ShowOutputFrame() {
  const int position = tbOutPre->value();
  {
    // The box follows the slider; its change handler would only show this frame once more.
    ShowingOutputFrame = true;
    SetTextIfChanged(OutPreFrm, QString::number(position));
    ShowingOutputFrame = false;
  }
  // The slider counts from 1, the frame lists from 0.
  const int index = position - 1;
  // The frame has to exist in both the colour and the mono list; otherwise the views are emptied.
  const bool present = Doc().Colour().hasBitmapList() && Doc().Mono().hasBitmapList() && index >= 0 &&
                       index < Doc().Colour().bitmapListCount() && index < Doc().Mono().bitmapListCount();
  if (present) {
    // Selected first, because bitmap() and MonoColorCode() are read for the selected frame below.
    Doc().SelectOutputFrame(index);
    ShowInView(LeadColor, Doc().Colour().bitmap(), *LeadColorView);
    PreviewGrWk.clearBitmapList();
    PreviewGrWk.setBitmap(Doc().Mono().bitmap());
  } else {
    LeadColor.clearBitmapList();
    PreviewGrWk.clearBitmapList();
  }
  ShowColourCode(Doc().MonoColorCode());
  // The ramp is applied to PreviewGrWk before LeadMono takes its bitmap, or the mono view would
  // miss the colours.
  ApplyColourRamp(PreviewGrWk, Doc().MonoColorCode(), Panel());
  if (present)
    ShowInView(LeadMono, PreviewGrWk.bitmap(), *LeadMonoView);
  else
    LeadMono.clearBitmapList();

  // Only the tab in front is redrawn for each frame, which spares the work for the hidden one.
  if (PageControl1->currentWidget() == TabSheet2) EffectChange();
  if (PageControl1->currentWidget() == TabSheet3) DrawFont();
}

void TForm1::tbOutPreOnChange() {
  // Ending a cut editing shows the output frame too.
  if (!EndCutEditing()) ShowOutputFrame();
}

void TForm1::OutPreFrmOnChange() {
  if (ShowingOutputFrame) return;
  // An empty or out-of-range number is ignored while typing; OutPreFrmExit restores the slider's
  // number.
  const std::optional<int> v = NumberInRange(OutPreFrm->text(), tbOutPre->minimum(), tbOutPre->maximum());
  if (!v) return;
  // Setting the slider to the value it already has sends no signal, so in that case its handler is
  // called directly.
  if (tbOutPre->value() != *v)
    tbOutPre->setValue(*v);  // its handler runs
  else
    tbOutPreOnChange();
}

void TForm1::OutPreFrmExit() {
  if (!NumberInRange(OutPreFrm->text(), tbOutPre->minimum(), tbOutPre->maximum()))
    OutPreFrm->setText(QString::number(tbOutPre->value()));
}

void TForm1::OutPreFrmKeyUp() {
  const QString text = OutPreFrm->text();
  // An empty box is left alone, so that the user can delete the old number before typing a new
  // one.
  if (text.isEmpty()) return;
  SetTextIfChanged(OutPreFrm, CappedNumberText(text, tbOutPre->maximum()));
}

void TForm1::abbOutPreDelClick() {
  Doc().DeleteOutputFrame(tbOutPre->value() - 1);
  // Called directly because the slider may keep its value while the next frame has moved into the
  // deleted one's place.
  tbOutPreOnChange();
  // Once the last frame is gone, the effect goes back to the first choice.
  if (!Doc().Colour().hasBitmapList()) {
    cbEffect->setCurrentIndex(0);
    UpdateCommandState(evEffectChoice);  // "none" takes no strength: the bar goes
  }
}

void TForm1::abbOutPreClrClick() {
  // All five are emptied here, since ShowOutputFrame redraws the effect and font views only when
  // their tab is in front.
  for (TLEAD* view : {&LeadColor, &LeadMono, &LeadEfColor, &LeadEfMono, &LeadFont}) view->clearBitmapList();
  Doc().ClearOutputFrames();
  cbEffect->setCurrentIndex(0);
  UpdateCommandState(evEffectChoice);  // "none" takes no strength: the bar goes
  tbOutPreOnChange();
}

// ---- Preview playback ------------------------------------------------------------------------

void TForm1::abbOutPrePlayClick() {
  RunGuarded(abbOutPrePlay, [this] {
    abbOutPrePlay->SetDown(true);
    TimerOutPre->start();
    if (abbOutPrePause->Down()) abbOutPrePause->SetDown(false);
    bool ok = false;
    const int shown = OutPreFrm->text().toInt(&ok);
    // From the last frame playback starts over; otherwise, without repeat, the first tick would
    // already end it.
    if (ok && shown == tbOutPre->maximum()) tbOutPre->setValue(1);
    UpdateCommandState(evOutputPlayback);
  });
}

void TForm1::OutPreOnTimer() {
  int next = tbOutPre->value() + 1;
  if (next > tbOutPre->maximum()) {
    // Past the last frame, playback goes on at frame 1 while the repeat button is down. Without
    // repeat it stops, and the effect and font are both drawn for the frame it ended on, whichever
    // tab is in front.
    if (!abbOutPreRep->Down()) {
      TimerOutPre->stop();
      abbOutPrePlay->SetDown(false);
      EffectChange();
      DrawFont();
      UpdateCommandState(evOutputPlayback);
      return;
    }
    next = 1;
  }
  tbOutPre->setValue(next);
}

void TForm1::abbOutPrePauseClick() {
  if (!abbOutPrePlay->Down()) {
    abbOutPrePause->SetDown(false);  // pausing needs playing
    return;
  }
  // The play button stays down during a pause. Pausing also draws the effect and font for the
  // frame held; going on only starts the timer.
  if (abbOutPrePause->Down()) {
    TimerOutPre->stop();
    EffectChange();
    DrawFont();
  } else {
    TimerOutPre->start();
  }
}

void TForm1::abbOutPreStopClick() {
  if (abbOutPrePlay->Down()) {
    TimerOutPre->stop();
    abbOutPrePause->SetDown(false);
    abbOutPrePlay->SetDown(false);
  }
  // Drawn even when nothing was playing; the slider stays at the frame reached.
  EffectChange();
  DrawFont();
  UpdateCommandState(evOutputPlayback);
}

void TForm1::abbOutPreBackClick() {
  RunGuarded(abbOutPreBack, [this] {
    if (tbOutPre->value() - 1 >= tbOutPre->minimum()) tbOutPre->setValue(tbOutPre->value() - 1);
  });
}

void TForm1::abbOutPreNextClick() {
  RunGuarded(abbOutPreNext, [this] {
    // Stops at the last frame: unlike playback with repeat, the button does not go round to the
    // first.
    if (tbOutPre->value() + 1 <= tbOutPre->maximum()) tbOutPre->setValue(tbOutPre->value() + 1);
  });
}

}  // namespace pv
