#pragma once
// The options of an animated preview: the scale of a panel dot (1 to 32 pixels) and the look (plain
// blocks or lit dots). options() holds the choice after OK; Cancel and the close box leave it
// unaccepted.
#include <QDialog>

#include "dialogs/prompts.h"

class QComboBox;
class QSpinBox;

namespace pv {

class ExportOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ExportOptionsDialog(const ExportOptionsTexts& texts, int scale, bool dots,
                               QWidget* owner = nullptr);

  ExportOptions options() const;

  QSpinBox* sbScale;
  QComboBox* cbLook;
};

}  // namespace pv
