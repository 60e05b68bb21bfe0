/*
 * Asks whether something applies to every frame or to a range, and keeps the answer and the range
 * for the caller. setFrames stores the starting numbers, showing the dialog copies them into the
 * edits and clears the last answer, and each button then records its own code and closes. The
 * range button closes only when its input passes the checks.
 */
#include "dialogs/form_f.h"

#include <QLabel>
#include <QLineEdit>

#include "dialogs/dialog_font.h"
#include "dialogs/title_fit.h"
#include "widgets/abitbtn.h"
#include "widgets/glyphs.h"

namespace pv {

namespace {

// The buttons differ only in name, texts and left edge; with a width of 75, the edges 8, 88 and
// 168 leave 5 pixels between them.
TABitBtn* MakeButton(QWidget* parent, const char16_t* name, const QString& text, const QString& hint,
                     int left) {
  auto* button = new TABitBtn(parent);
  button->SetGlyph(Glyph(GlyphId::CaptionBackground));
  button->setText(text);
  button->setObjectName(QString::fromUtf16(name));
  button->setToolTip(hint);
  button->setGeometry(left, 76, 75, 25);
  return button;
}

}  // namespace

TFormF::TFormF(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormF"));
  setFont(DialogFont());
  setWindowTitle(QStringLiteral("フレーム指定"));
  setFixedSize(251, 110);

  lblStFrame = new QLabel(QStringLiteral("StartFlame"), this);
  lblStFrame->setObjectName(QStringLiteral("lblStFrame"));
  lblStFrame->setGeometry(16, 16, 80, 17);
  EditStartF = new QLineEdit(this);
  EditStartF->setObjectName(QStringLiteral("EditStartF"));
  EditStartF->setGeometry(104, 12, 64, 21);

  lblEdFrame = new QLabel(QStringLiteral("EndFlame"), this);
  lblEdFrame->setObjectName(QStringLiteral("lblEdFrame"));
  lblEdFrame->setGeometry(16, 44, 80, 17);
  EditEndF = new QLineEdit(this);
  EditEndF->setObjectName(QStringLiteral("EditEndF"));
  EditEndF->setGeometry(104, 40, 64, 21);

  abbInsFontALL = MakeButton(this, u"abbInsFontALL", QStringLiteral("全フレーム"),
                             QStringLiteral("全てのフレームに挿入"), 8);
  abbInsFontS = MakeButton(this, u"abbInsFontS", QStringLiteral("フレーム指定"),
                           QStringLiteral("指定のフレームに挿入"), 88);
  abbInsFontC =
      MakeButton(this, u"abbInsFontC", QStringLiteral("キャンセル"), QStringLiteral("キャンセル"), 168);
  connect(abbInsFontALL, &TABitBtn::clicked, this, &TFormF::abbInsFontALLClick);
  connect(abbInsFontS, &TABitBtn::clicked, this, &TFormF::abbInsFontSClick);
  connect(abbInsFontC, &TABitBtn::clicked, this, &TFormF::abbInsFontCClick);
  KeepTitleWhole(this);
}

void TFormF::setTexts(const FrameRangeTexts& texts) {
  setWindowTitle(texts.caption);
  lblStFrame->setText(texts.startLabel);
  lblEdFrame->setText(texts.endLabel);
  abbInsFontALL->setText(texts.allButton);
  abbInsFontS->setText(texts.rangeButton);
  abbInsFontC->setText(texts.cancelButton);
  abbInsFontALL->setToolTip(texts.allHint);
  abbInsFontS->setToolTip(texts.rangeHint);
  abbInsFontC->setToolTip(texts.cancelHint);
}

// Only stores the numbers. The edits take them over in FormShow, so this has to be called before
// the dialog is shown.
void TFormF::setFrames(int start, int end, int frameCount) {
  shownStart_ = start;
  shownEnd_ = end;
  frameCount_ = frameCount;
}

void TFormF::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFormF::FormShow() {
  // A dialog object can be shown again: without this reset, closing it by the close box would
  // leave the previous answer and range standing.
  answer_ = 0;
  rangeStart_ = 0;
  rangeEnd_ = 0;
  EditStartF->setText(QString::number(shownStart_));
  EditEndF->setText(QString::number(shownEnd_));
}

void TFormF::abbInsFontALLClick() {
  answer_ = 1;
  // The same number becomes exec()'s result, so exec() and answer() agree.
  done(answer_);
}

void TFormF::abbInsFontSClick() {
  bool ok = false;
  const int start = EditStartF->text().trimmed().toInt(&ok);
  // toInt clears ok for empty or non-numeric text. A refused entry returns without done(), which
  // keeps the dialog open for correction.
  if (!ok || start <= 0) {
    EditStartF->setFocus();
    return;
  }
  const int end = EditEndF->text().trimmed().toInt(&ok);
  // The end may equal the frame count: with 10 frames, 10 passes and 11 is refused.
  if (!ok || end > frameCount_) {
    EditStartF->setFocus();
    return;
  }
  // The range is written only after both numbers have passed, so refused input leaves it at the 0
  // set by FormShow.
  rangeStart_ = start;
  rangeEnd_ = end;
  answer_ = 2;
  done(answer_);
}

void TFormF::abbInsFontCClick() {
  // A code of its own keeps the cancel button apart from the close box, which leaves 0.
  answer_ = 3;
  done(answer_);
}

}  // namespace pv
