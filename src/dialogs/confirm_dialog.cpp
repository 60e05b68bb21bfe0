/*
 * Asks a question with two buttons and reports the choice as the result code of exec(). The
 * constructor builds the widgets with default texts; setTexts and setQuestion can replace what is
 * shown at any time before the dialog opens.
 */
#include "dialogs/confirm_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "dialogs/dialog_font.h"
#include "dialogs/title_fit.h"

namespace pv {

TConfirm::TConfirm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("TConfirm"));
  setFont(DialogFont());
  setFixedSize(336, 102);

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(12, 13, 311, 28);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setWordWrap(true);

  OK = new QPushButton(this);
  OK->setObjectName(QStringLiteral("OK"));
  OK->setGeometry(67, 59, 89, 25);
  OK->setDefault(true);
  connect(OK, &QPushButton::clicked, this, &TConfirm::OKClick);

  CANCEL = new QPushButton(this);
  CANCEL->setObjectName(QStringLiteral("CANCEL"));
  CANCEL->setGeometry(179, 59, 89, 25);
  connect(CANCEL, &QPushButton::clicked, this, &TConfirm::CANCELClick);

  // Has to follow the creation of both buttons, since setTexts writes through their pointers.
  setTexts(ConfirmTexts{});
  KeepTitleWhole(this);
}

void TConfirm::setTexts(const ConfirmTexts& texts) {
  setWindowTitle(texts.caption);
  OK->setText(texts.ok);
  CANCEL->setText(texts.cancel);
}

void TConfirm::setQuestion(const QString& question) { Label1->setText(question); }

// done() passes its argument on as exec()'s result, so each button has its own code, apart from
// the 0 that QDialog's reject() gives for Escape.
void TConfirm::OKClick() { done(kResultOk); }

void TConfirm::CANCELClick() { done(kResultCancel); }

}  // namespace pv
