// The mono colour bars and the dithering choice of the main window.
#include <QCheckBox>
#include <QComboBox>

#include "form/form1.h"
#include "colour/colour_conversion.h"
#include "widgets/track_bar.h"

namespace pv {

void TForm1::ConnectColourHandlers() {
  for (TTrackBar* bar : {tbRed, tbGreen, tbBlue})
    connect(bar, &QSlider::valueChanged, this, &TForm1::tbColorOnChange);
  connect(cbDither, &QComboBox::activated, this, &TForm1::cbDitherOnChange);
  connect(ckSerpentine, &QCheckBox::clicked, this, &TForm1::cbDitherOnChange);
}

DitherChoice TForm1::CurrentDither() const {
  const int index = cbDither->currentIndex();
  if (index < 0) return DitherChoice{};
  return DitherChoice{DitherMethodAt(index), ckSerpentine->isChecked(), ckStable->isChecked(), EyeSigma};
}

void TForm1::ShowColourCode(int code) {
  const ColourParts parts = SplitColourCode(code);
  ColorBarGuard = true;
  tbBlue->setValue(parts.blue);
  tbGreen->setValue(parts.green);
  tbRed->setValue(parts.red);
  ColorBarGuard = false;
}

void TForm1::tbColorOnChange() {
  if (ColorBarGuard) return;
  const int code = ColourCodeOf(tbRed->value(), tbGreen->value(), tbBlue->value());
  Doc().SetColourCode(code);
  // The stored frames keep their greys; only the shown pictures take the colour.
  for (TLEAD* lead : {&LeadMono, &LeadFont, &LeadEfMono}) ApplyColourRamp(*lead, code, Panel());
  // A view smaller than the panel holds a shrunk, averaged copy that has no palette left to
  // recolour: such views are made again from their frames.
  const auto recolourable = [](const TLEAD& view) { return !view.hasBitmap() || view.bitmapBits() == 2; };
  if (!recolourable(LeadMono) || !recolourable(LeadFont) || !recolourable(LeadEfMono)) {
    if (std::optional<FrameRect> cut = EditedCut())
      RefreshCutPreview(*cut);
    else if (Doc().Mono().hasBitmapList())
      ShowOutputFrame();
  }
}

void TForm1::cbDitherOnChange() {
  if (!LeadEfColor.hasBitmap()) return;
  const int code = ColourCodeOf(tbRed->value(), tbGreen->value(), tbBlue->value());
  PreviewGrWk.clearBitmapList();
  PreviewGrWk.setBitmap(LeadEfColor.bitmap());
  ToMonochrome(PreviewGrWk, CurrentDither());
  ApplyColourRamp(PreviewGrWk, code, Panel());
  LeadEfMono.setBitmap(PreviewGrWk.bitmap());
}

}  // namespace pv
