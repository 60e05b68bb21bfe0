/*
 * Asks on which side of the current frame new pictures go and keeps the answer as a number. The
 * constructor lays out everything at fixed positions, setMessage can swap the texts afterwards,
 * and the button handlers store the answer before they close the dialog.
 */
#include "dialogs/dlg_ins.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

#include "dialogs/dialog_font.h"
#include "dialogs/title_fit.h"

namespace pv {

TdlgIns::TdlgIns(int frameCount, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("dlgIns"));
  setFont(DialogFont());
  setWindowTitle(QStringLiteral("挿入位置の確認"));
  setFixedSize(234, 128);

  Label2 = new QLabel(QString::number(frameCount) + QStringLiteral("Frames"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(16, 4);
  // No layout manages this label, so it must be sized to its text by hand.
  Label2->adjustSize();

  RadioGroup1 = new QGroupBox(QStringLiteral("ロードした画像の挿入位置"), this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(8, 24, 217, 65);

  // Children of the group, 24 pixels apart, at (16, 40) and (16, 64) on the dialog unless the style
  // draws the group's title above its frame line: then just below that line.
  const int firstTop = std::max(40 - 24, RadioGroup1->contentsRect().top() + 2);
  // Positions are relative to the group at (8, 24), hence the subtractions. A contents top of 10
  // keeps the row at max(16, 12) = 16; a top of 20 moves it to 22.
  rbPos1 = new QRadioButton(QStringLiteral("現在のフレームの前"), RadioGroup1);
  rbPos1->setObjectName(QStringLiteral("rbPos1"));
  rbPos1->setGeometry(16 - 8, firstTop, 193, 17);
  rbPos2 = new QRadioButton(QStringLiteral("現在のフレームの後"), RadioGroup1);
  rbPos2->setObjectName(QStringLiteral("rbPos2"));
  rbPos2->setGeometry(16 - 8, firstTop + 24, 193, 17);
  // Radio buttons with the same parent exclude each other, so one is always checked and "OK"
  // without a choice means "after".
  rbPos2->setChecked(true);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(80, 96, 65, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TdlgIns::btnOKClick);

  Button2 = new QPushButton(QStringLiteral("Cansel"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(160, 96, 65, 25);
  // An explicitly hidden child stays hidden when its dialog is shown.
  Button2->hide();
  connect(Button2, &QPushButton::clicked, this, &TdlgIns::btnCanClick);

  // Centred on the screen (not on the owner); moving now keeps QDialog from re-centring.
  if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // On an available area of 1920 x 1040 at the origin the centres are (959, 519) and (116, 63),
    // so the dialog goes to (843, 456).
    move(area.center() - rect().center());
  }
  KeepTitleWhole(this);
}

// An index outside 0 to 3 changes nothing.
void TdlgIns::setMessage(int index, const QString& text) {
  switch (index) {
    case 0:
      setWindowTitle(text);
      break;
    case 1:
      RadioGroup1->setTitle(text);
      break;
    case 2:
      rbPos1->setText(text);
      break;
    case 3:
      rbPos2->setText(text);
      break;
    default:
      break;
  }
}

void TdlgIns::btnOKClick() {
  // Stored before accept(), so the answer is in place when exec() returns.
  insertPosition_ = rbPos1->isChecked() ? 1 : 2;
  accept();
}

void TdlgIns::btnCanClick() {
  insertPosition_ = 0;
  reject();
}

}  // namespace pv
