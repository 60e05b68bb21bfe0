// The effects page: choosing an effect, its preview on the current output frame, applying it to every
// output frame, and the page change of the window's page control.
#include <QComboBox>
#include <QTabWidget>

#include <memory>

#include "colour/colour_conversion.h"
#include "effects/effects.h"
#include "form/form1.h"
#include "form/form_work.h"
#include "output/output_store.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/track_bar.h"

namespace pv {

namespace {

constexpr int kStrengthMin = -1000;
constexpr int kStrengthMax = 1000;
constexpr int kStrengthTickStep = 200;

}  // namespace

void TForm1::cbEffectChange(QObject* sender) {
  if (!Doc().Colour().hasBitmapList()) {
    cbEffect->setCurrentIndex(0);
    return;
  }
  PreviewGrWk.clearBitmapList();
  PreviewGrWk.setBitmap(Doc().Colour().bitmap());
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
  if (Doc().Colour().hasBitmap()) {
    PreviewGrWk.clearBitmapList();
    PreviewGrWk.setBitmap(Doc().Colour().bitmap());
    ApplyEffect(PreviewGrWk, cbEffect->currentIndex(), tbEffect->value(), PreviewWk1);
    ShowInView(LeadEfColor, PreviewGrWk.bitmap(), *LeadEfColorView);
    ToMonochrome(PreviewGrWk, CurrentDither());
    ApplyColourRamp(PreviewGrWk, ColourCodeOf(tbRed->value(), tbGreen->value(), tbBlue->value()), Panel());
    ShowInView(LeadEfMono, PreviewGrWk.bitmap(), *LeadEfMonoView);
  } else if (LeadEfColor.hasBitmap()) {
    LeadEfColor.clearBitmapList();
    LeadEfMono.clearBitmapList();
  }
}

void TForm1::abbDesideEfAClick() {
  if (!Doc().Colour().hasBitmapList()) return;  // nothing to change, and no empty snapshot to undo
  // The frames are changed on a worker from copies and put in here; a cancel changes nothing.
  const EffectInput input = Doc().EffectInputOf(cbEffect->currentIndex(), tbEffect->value(), CurrentDither());
  auto run = std::make_shared<std::unique_ptr<EffectRun>>();
  LongWork::Job work;
  work.statusText = WorkingText;
  work.work = [run, input](const WorkProgress& progress) { *run = BuildEffectRun(input, progress); };
  work.done = [this, run](bool finished) {
    if (!finished) return;
    Doc().CommitEffect(**run);
    // The worker's failure came back with its frames.
    if (const Failure& failed = (*run)->failure; failed.Failed())
      ShowNoMemory(prompts, this, failed.picture, ErrorText);
    Doc().SelectOutputFrame(tbOutPre->value() - 1);
    tbOutPreOnChange();
    cbEffectChange(abbDesideEfA);
  };
  Work->Start(std::move(work));
}

void TForm1::ConnectEffectsHandlers() {
  connect(cbEffect, &QComboBox::activated, this, [this] { cbEffectChange(cbEffect); });
  connect(tbEffect, &TTrackBar::valueChanged, this, &TForm1::EffectChange);
  connect(abbDesideEfA, &TABitBtn::clicked, this, &TForm1::abbDesideEfAClick);
}

}  // namespace pv
