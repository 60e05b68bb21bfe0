// The effects page: choosing an effect, its preview on the current output frame, applying it to every
// output frame, and the page change of the window's page control.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QStatusBar>
#include <QTabWidget>

#include "form/form1.h"
#include "imaging/picture_memory.h"
#include "colour/colour_conversion.h"
#include "effects/effects.h"
#include "output/output_store.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/track_bar.h"

namespace pv {

namespace {

constexpr int kStrengthMin = -1000;
constexpr int kStrengthMax = 1000;
constexpr int kStrengthTickStep = 200;

// While a long command runs: the wait cursor, and the status bar shows "done / total".
class ProgressShown {
 public:
  explicit ProgressShown(QStatusBar* bar) : bar_(bar) { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;
  ~ProgressShown() {
    bar_->clearMessage();
    QApplication::restoreOverrideCursor();
  }

  void report(int done, int total) {
    bar_->showMessage(QStringLiteral("%1 / %2").arg(done).arg(total));
    // Keeps the window painting; the user's input waits until the command is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  QStatusBar* bar_;
};

}  // namespace

void TForm1::cbEffectChange(QObject* sender) {
  if (!LeadCLF.hasBitmapList()) {
    cbEffect->setCurrentIndex(0);
    return;
  }
  LeadGrWk.clearBitmapList();
  LeadGrWk.setBitmap(LeadCLF.bitmap());
  UpdateCommandState(evEffectChoice);
  if (EffectTakesStrength(cbEffect->currentIndex())) {
    tbEffect->setRange(kStrengthMin, kStrengthMax);
    tbEffect->ClearTicks();
    for (int v = kStrengthMin; v <= kStrengthMax; v += kStrengthTickStep) tbEffect->SetTick(v);
    if (sender == cbEffect) tbEffect->setValue(0);
  }
  EffectChange();
}

void TForm1::EffectChange() {
  if (LeadCLF.hasBitmap()) {
    LeadGrWk.clearBitmapList();
    LeadGrWk.setBitmap(LeadCLF.bitmap());
    ApplyEffect(LeadGrWk, cbEffect->currentIndex(), tbEffect->value(), LeadWk1);
    ShowInView(LeadEfColor, LeadGrWk.bitmap(), *LeadEfColorView);
    ToMonochrome(LeadGrWk, CurrentDitherIndex());
    ApplyColourRamp(LeadGrWk, ColourCodeOf(tbRed->value(), tbGreen->value(), tbBlue->value()), Panel);
    ShowInView(LeadEfMono, LeadGrWk.bitmap(), *LeadEfMonoView);
  } else if (LeadEfColor.hasBitmap()) {
    LeadEfColor.clearBitmapList();
    LeadEfMono.clearBitmapList();
  }
}

void TForm1::abbDesideEfAClick() {
  if (!LeadCLF.hasBitmapList()) return;  // nothing to change, and no empty snapshot to undo
  UndoControl->AddSnapshot(0, LeadCLF.bitmapListCount(), &LeadCLF, &LeadMNF);
  {
    ProgressShown progress(StatusBar1);
    OutputLists lists = Outputs();
    ClearPictureMemoryFailure();
    ApplyEffectToAllFrames(lists, LeadWk1, cbEffect->currentIndex(), tbEffect->value(), CurrentDitherIndex(),
                           [&progress](int done, int total) { progress.report(done, total); });
  }
  if (const auto failed = PictureMemoryFailure()) ShowNoMemory(prompts, this, *failed, ErrorText);
  const int current = tbOutPre->value() - 1;
  LeadCLF.setBitmapListIndex(current);
  LeadMNF.setBitmapListIndex(current);
  tbOutPreOnChange();
  cbEffectChange(abbDesideEfA);
  UpdateCommandState(evOutputFrames);
}

void TForm1::ConnectEffectsHandlers() {
  connect(cbEffect, &QComboBox::activated, this, [this] { cbEffectChange(cbEffect); });
  connect(tbEffect, &TTrackBar::valueChanged, this, &TForm1::EffectChange);
  connect(abbDesideEfA, &TABitBtn::clicked, this, &TForm1::abbDesideEfAClick);
}

}  // namespace pv
