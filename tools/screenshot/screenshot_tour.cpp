#include "screenshot_tour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <utility>

#include "form/form1.h"
#include "form/form_work.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {

QStringList TourPrompts::openPictureFiles(const FileDialogSetup& setup) {
  if (pictures.isEmpty()) return QtPrompts::openPictureFiles(setup);
  // Empties the list while returning it, so a later request opens the real dialog.
  return std::exchange(pictures, {});
}

namespace {

// Only the last suffix is split off: "out/a.b.png" with page 2 gives "out/a.b-2.png".
QString PagePath(const QString& shot, int page) {
  const QFileInfo info(shot);
  return info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("-%1.").arg(page) +
         info.suffix();
}

void SelectItem(QComboBox* box, int index) {
  if (index < box->count()) box->setCurrentIndex(index);
}

// Page 2: ten frames made from the cuts with serpentine, stable Floyd-Steinberg (or the dithering
// list's item PICVANE_SCREENSHOT_DITHER), an effect previewed on the current one, the mono views in
// the dots look.
void PrepareEffectsPage(TForm1& form) {
  if (form.abbCutS->Down()) form.abbCutS->click();  // records the cut
  if (!form.abbExecute->isEnabled()) return;
  bool given = false;
  const int dither = qEnvironmentVariableIntValue("PICVANE_SCREENSHOT_DITHER", &given);
  SelectItem(form.cbDither, given ? dither : 4);
  form.ckSerpentine->setChecked(true);
  form.ckStable->setChecked(true);
  if (!form.ckDots->isChecked()) form.ckDots->click();
  form.udGetFrm->SetPosition(10);
  form.abbExecuteClick();
}

// Once the frames are made: the effect previewed on the current one.
void PreviewEffect(TForm1& form) {
  form.PageControl1->setCurrentIndex(1);
  SelectItem(form.cbEffect, 2);  // contrast
  form.cbEffectChange(form.cbEffect);
  form.tbEffect->setValue(600);
  form.EffectChange();
}

// Page 3: two lines with the outline decoration, turned by 15 degrees.
void PrepareTextPage(TForm1& form) {
  form.PageControl1->setCurrentIndex(2);
  form.Memo1->setPlainText(QStringLiteral("Picvane\n入力文字"));
  SelectItem(form.cbFColor, 3);
  SelectItem(form.cbFontB, 0);
  SelectItem(form.cbFEffect, 1);
  form.cbFEffectChange();
  form.tbFontAngle->setValue(15);
  form.DrawFont();
}

}  // namespace

void StartScreenshotTour(TForm1& form, TourPrompts& prompts, const QString& shot, const QStringList& pictures) {
  if (!pictures.isEmpty()) {
    prompts.pictures = pictures;
    QTimer::singleShot(200, &form, [&form] {
      form.abbIPClick();
      form.Work->WhenIdle([&form] {
        if (form.abbCutS->isEnabled()) form.abbCutS->click();
      });
    });
  }
  QTimer::singleShot(1000, &form, [&form, shot, tour = !pictures.isEmpty()] {
    // Each step once the long work of the one before has ended.
    form.Work->WhenIdle([&form, shot, tour] {
      form.grab().save(shot);
      if (tour) PrepareEffectsPage(form);
      form.Work->WhenIdle([&form, shot, tour] {
        if (tour) PreviewEffect(form);
        form.PageControl1->setCurrentIndex(1);
        form.grab().save(PagePath(shot, 2));
        if (tour) PrepareTextPage(form);
        form.PageControl1->setCurrentIndex(2);
        form.grab().save(PagePath(shot, 3));
        QCoreApplication::exit(0);
      });
    });
  });
}

}  // namespace pv
