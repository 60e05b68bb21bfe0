#pragma once
// The main window's texts from the message catalogue, as ApplyMessageCatalogue sets them.
#include <QString>

#include <array>

#include "dialogs/errors.h"

namespace pv {

struct Form1Texts {
  ErrorTexts ErrorText;                  // 0 to 13
  std::array<QString, 4> InsertPosText;  // Messages 0 to 3
  std::array<QString, 6> FileTypeText;   // File 0 to 5
  QString DefaultFontName;
  QString StartPosText;
  QString EndPosText;
  QString EndConfirmCaption;
  QString EndConfirmText;
  QString PictureDialogTitle;  // LEADDlg1
  QString SaveDialogTitle;     // SaveDialog1
  QString OpenDialogTitle;     // OpenDialog1
  QString PreviewCaption;      // FilePreview
  QString WorkingText;         // status bar text of long work: "%1" frames of "%2" done
};

}  // namespace pv
