/*
 * Builds a small fixed-size dialog and composes the version text that can be shown in it.
 */
#include "dialogs/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "dialogs/dialog_font.h"
#include "dialogs/title_fit.h"

namespace pv {

QString AboutLabelText(const QString& productName, const QString& fileVersion) {
  return productName + QStringLiteral(" Ver") + fileVersion;
}

QString AboutLabelText() {
  // Both macros must expand to string literals, because QStringLiteral builds its data at compile
  // time.
  return AboutLabelText(QStringLiteral(PV_PRODUCT_NAME), QStringLiteral(PV_FILE_VERSION));
}

TAbout::TAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("TAbout"));
  setFont(DialogFont());
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(271, 87);

  // The constructor gives the label no text; it stays empty until it is filled through the public
  // member.
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(10, 14, 251, 26);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setWordWrap(true);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(103, 49, 65, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TAbout::Button1Click);
  KeepTitleWhole(this);
}

// Gives the Accepted result, while Escape and the close box end the dialog as Rejected.
void TAbout::Button1Click() { accept(); }

}  // namespace pv
