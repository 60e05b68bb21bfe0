/*
 * Lets the user pick a scale and a look, starting from the values passed in. The constructor fills
 * the controls and ties the buttons to QDialog's accept and reject; after the dialog has closed,
 * options() reads the controls and the result code together.
 */
#include "dialogs/export_options_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/dialog_font.h"
#include "dialogs/title_fit.h"

namespace pv {

namespace {

constexpr int kMinScale = 1;
constexpr int kMaxScale = 32;

}  // namespace

ExportOptionsDialog::ExportOptionsDialog(const ExportOptionsTexts& texts, int scale, bool dots,
                                         QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("dlgExportOptions"));
  setFont(DialogFont());
  setWindowTitle(texts.caption);

  sbScale = new QSpinBox(this);
  sbScale->setObjectName(QStringLiteral("sbScale"));
  sbScale->setRange(kMinScale, kMaxScale);
  // A scale from outside the range is brought to its nearer end: 0 opens as 1 and 50 as 32.
  sbScale->setValue(std::clamp(scale, kMinScale, kMaxScale));

  cbLook = new QComboBox(this);
  cbLook->setObjectName(QStringLiteral("cbLook"));
  // The order of the items is fixed: options() takes index 1 to mean dots.
  cbLook->addItems({texts.plain, texts.dots});
  cbLook->setCurrentIndex(dots ? 1 : 0);

  auto* form = new QFormLayout;
  form->addRow(texts.scaleLabel, sbScale);
  form->addRow(texts.lookLabel, cbLook);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(texts.ok);
  buttons->button(QDialogButtonBox::Cancel)->setText(texts.cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  // The form was created without a parent; adding it here hands its ownership to the dialog's
  // layout.
  layout->addLayout(form);
  layout->addWidget(buttons);
  // As wide as a title bar needs to show the whole title.
  layout->addSpacerItem(new QSpacerItem(TitleBarWidth(texts.caption), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
  // The dialog keeps to its layout's size hint, so it grows with longer texts and the user cannot
  // resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

ExportOptions ExportOptionsDialog::options() const {
  ExportOptions out;
  // The scale and look are filled in even after Cancel, so a caller has to look at accepted before
  // using them.
  out.accepted = result() == QDialog::Accepted;
  out.scale = sbScale->value();
  out.dots = cbLook->currentIndex() == 1;
  return out;
}

}  // namespace pv
