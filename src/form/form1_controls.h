#pragma once
// The main window's controls, under the names of the form description (abbExecute, tbOutPre, ...).
// TForm1 makes them in its construction steps (form1_layout.cpp); every pointer is owned by Qt's
// parent chain of the window, so this struct only names them.
#include <QPixmap>

#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;

namespace pv {

class TABitBtn;
class TPanel;
class TTrackBar;
class TUpDown;

struct Form1Controls {
  // Tool bar.
  TPanel* Panel1 = nullptr;
  TABitBtn* abbInPic = nullptr;
  TABitBtn* abbDelPic = nullptr;
  TABitBtn* abbInClr = nullptr;
  TABitBtn* abbFLoad = nullptr;
  TABitBtn* abbFSave = nullptr;
  TABitBtn* abbExport = nullptr;
  TABitBtn* abbHelp = nullptr;
  TABitBtn* abbHPAccess = nullptr;
  TABitBtn* abbEnd = nullptr;
  // Logo.
  QLabel* Image1 = nullptr;
  QLabel* Image1_2 = nullptr;
  QLabel* Image1_3 = nullptr;

  QTabWidget* PageControl1 = nullptr;

  // TabSheet1: input view, input frames, cuts, creation.
  QWidget* TabSheet1 = nullptr;
  TPanel* PanelIn = nullptr;
  TPanel* Panel10 = nullptr;
  TTrackBar* tbInFrame = nullptr;
  QLabel* Label2 = nullptr;  // "フレームNo."
  QLineEdit* FrmNo = nullptr;
  TABitBtn* abbInFrameTop = nullptr;
  TABitBtn* abbInFrameBack = nullptr;
  TABitBtn* abbInFramePlay = nullptr;
  TABitBtn* abbInFramePause = nullptr;
  TABitBtn* abbInFrameStop = nullptr;
  TABitBtn* abbInFrameNext = nullptr;
  TABitBtn* abbInFrameEnd = nullptr;
  QLabel* Label3 = nullptr;  // "サイズ"
  QComboBox* cbScale = nullptr;
  QLabel* Label6 = nullptr;  // "%"
  TPanel* Panel6 = nullptr;  // heading of the cut controls
  TABitBtn* abbCutS = nullptr;
  TABitBtn* abbCutE = nullptr;
  TABitBtn* abbAreaResize = nullptr;
  QCheckBox* ckLink = nullptr;
  QCheckBox* ckFix = nullptr;
  TPanel* Panel33 = nullptr;  // heading of the creation controls
  QLabel* Label4 = nullptr;   // "作成方法"
  QComboBox* cbCutK = nullptr;
  QLabel* Label5 = nullptr;  // "取込みフレーム数"
  QLineEdit* MkFrm = nullptr;
  TUpDown* udGetFrm = nullptr;
  TABitBtn* abbExecute = nullptr;

  // TabSheet2: effects.
  QWidget* TabSheet2 = nullptr;
  TPanel* Panel25 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  TPanel* Panel26 = nullptr;  // holds LeadEfColorView
  TPanel* Panel27 = nullptr;  // holds LeadEfMonoView
  TPanel* Panel19 = nullptr;  // heading of the effect
  QComboBox* cbEffect = nullptr;
  TTrackBar* tbEffect = nullptr;
  TPanel* Panel18 = nullptr;  // heading of the dithering
  QComboBox* cbDither = nullptr;
  QCheckBox* ckSerpentine = nullptr;
  QCheckBox* ckStable = nullptr;  // stable across frames
  TABitBtn* abbUndo = nullptr;
  TABitBtn* abbDesideEfA = nullptr;

  // TabSheet3: text.
  QWidget* TabSheet3 = nullptr;
  TPanel* Panel15 = nullptr;  // heading of the text view
  TPanel* Panel24 = nullptr;  // holds LeadFontView
  TPanel* Panel14 = nullptr;  // heading of the text input
  QPlainTextEdit* Memo1 = nullptr;
  int Memo1Tag = 6;           // line limit
  TPanel* Panel16 = nullptr;  // heading of the font
  QListWidget* FontList = nullptr;
  QLabel* Label19 = nullptr;  // "サイズ"
  QLineEdit* FontSize = nullptr;
  TUpDown* udFont = nullptr;
  QLabel* Label11 = nullptr;  // "pt"
  QCheckBox* cboxBold = nullptr;
  QCheckBox* cboxItalic = nullptr;
  QCheckBox* cboxUnderL = nullptr;
  QCheckBox* cboxStrikeOut = nullptr;
  TPanel* Panel17 = nullptr;  // heading of the colours and decoration
  QLabel* Label16 = nullptr;
  QComboBox* cbFColor = nullptr;
  QLabel* Label17 = nullptr;
  QComboBox* cbFEffect = nullptr;
  QLabel* Label18 = nullptr;  // "背景色"
  QComboBox* cbFontB = nullptr;
  QLabel* Label12 = nullptr;
  TTrackBar* tbFontAngle = nullptr;
  QLabel* Label20 = nullptr;
  TABitBtn* abbUndo2 = nullptr;
  TABitBtn* abbInsFont = nullptr;
  TABitBtn* abbInsFontA = nullptr;

  // Output preview.
  TPanel* Panel3 = nullptr;
  TPanel* Panel29 = nullptr;  // "ソース"
  TPanel* Panel12 = nullptr;  // holds LeadColorView
  TPanel* Panel30 = nullptr;  // "プレビュー"
  TPanel* Panel22 = nullptr;  // holds LeadMonoView

  // Output frame editing.
  TPanel* Panel11 = nullptr;
  TPanel* Panel28 = nullptr;  // heading "フレーム編集"
  TTrackBar* tbOutPre = nullptr;
  QLabel* Label1 = nullptr;  // "フレーム"
  QLineEdit* OutPreFrm = nullptr;
  QLabel* Label10 = nullptr;  // "Max.90"
  TABitBtn* abbOutPreStop = nullptr;
  TABitBtn* abbOutPrePlay = nullptr;
  TABitBtn* abbOutPrePause = nullptr;
  TABitBtn* abbOutPreRep = nullptr;
  TABitBtn* abbOutPreBack = nullptr;
  TABitBtn* abbOutPreNext = nullptr;
  TABitBtn* abbOutPreDel = nullptr;
  TABitBtn* abbOutPreClr = nullptr;
  QCheckBox* ckDots = nullptr;  // the mono views in the device's dots look

  // Mono colour.
  TPanel* Panel20 = nullptr;
  TPanel* Panel21 = nullptr;  // heading "背景色"
  QLabel* Label13 = nullptr;  // "Red"
  QLabel* Label14 = nullptr;  // "Green"
  QLabel* Label15 = nullptr;  // "Blue"
  TTrackBar* tbRed = nullptr;
  TTrackBar* tbGreen = nullptr;
  TTrackBar* tbBlue = nullptr;

  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  // Shown in the status bar while long work runs (form_work.h).
  QProgressBar* WorkProgressBar = nullptr;
  QPushButton* btnCancelWork = nullptr;
  // Non-visual.
  QTimer* TimerIn = nullptr;
  QTimer* TimerOutPre = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Help1 = nullptr;
  QAction* About1 = nullptr;
  std::vector<QPixmap> IconList;
};

}  // namespace pv
