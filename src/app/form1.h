#pragma once
// TForm1: the main window. It owns every control, the imaging holders, the non-visual objects of the
// subsystems (input frame store, undo history, panel file codec) and the main window data, and wires
// them together; the work of each command lives in its subsystem's folder.
//
// Controls carry the names of the form description (abbExecute, tbOutPre, ...) as member pointers and
// as their objectName. Imaging holders: every imaging instance is a plain TLEAD member under its own
// name (LeadIn, LeadCLF, ...). The visible ones also have a LeadView widget that paints the holder,
// named with the suffix "View" (LeadInView paints LeadIn, LeadColorView paints LeadColor, ...); the
// widget carries the holder's position and size on the window, the holder carries the pictures and
// the painting properties.
//
// Life: the constructor runs the construction steps, then frmMainOnCreate(), then connects the
// handlers of the subsystems (Connect<Subsystem>Handlers(), see the sections below). Closing runs
// Form1CloseQuery and, when allowed, Form1Close; after a fatal error (AppException) the window closes
// without either.
//
// Adding handlers: a subsystem puts its handlers in src/<subsystem>/form_<subsystem>.cpp (every
// src/*/form_*.cpp is compiled into the window library), declares them in its section below, and
// defines there `void TForm1::Connect<Subsystem>Handlers()`, which connects its controls' signals to
// its handlers. The window calls it after the creation handler as soon as the file exists. Combo
// boxes: connect to QComboBox::activated (the user's choice; setting the index from code does not run
// the handler). Number boxes: QLineEdit::textChanged / editingFinished; key filtering with an event
// filter. Buttons: TABitBtn::clicked (the two-state buttons have toggled Down() before it).
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "app/command_state.h"
#include "app/errors.h"
#include "app/prompts.h"
#include "cut/cut_geometry.h"
#include "cut/frame_rect.h"
#include "files/custum_file_control.h"
#include "imaging/lead.h"
#include "input/frame_store.h"
#include "panel/panel_geometry.h"
#include "undo/undo_control.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace pv {

class LeadView;
class TABitBtn;
class TPanel;
class TTrackBar;
class TUpDown;

class TForm1;
// The one main window; set first thing in its constructor, cleared by its destructor.
extern TForm1* Form1;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 720;
  static constexpr int kClientHeight = 571;

  // prompts: every message box and dialog of the window goes through it; it must outlive the window.
  // executablePath: the program file whose companion files (".INI", ".MSG") the window uses.
  TForm1(Prompts& prompts, const QString& executablePath, QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- Life cycle --------------------------------------------------------------------------
  void frmMainOnCreate();
  bool Form1CloseQuery();  // true when the window may close
  void Form1Close();       // writes the settings back and releases the confirmation dialog
  void abbEndClick();
  // Handler of exceptions that escaped a handler: the fatal-error report, then the application ends
  // without the close query and without writing the settings.
  void AppException(QObject* sender, const std::exception* error);
  bool Terminated() const { return terminated_; }
  // How the fatal path ends the application; QCoreApplication::exit(0) unless replaced.
  std::function<void()> terminateApplication;

  // ---- Command state controller ------------------------------------------------------------
  void UpdateCommandState(int event);
  CommandInputs GatherCommandInputs() const;
  // Runs when the controller releases a pressed abbCutE (after releasing it): abbCutEClick.
  std::function<void()> onEndCutForcedUp;
  // The controls of each command group.
  const std::vector<QWidget*>& CommandGroup(int group) const {
    return commandGroups_[static_cast<size_t>(group)];
  }

  // ---- Message catalogue (src/catalogue/form_catalogue.cpp) --------------------------------
  void ApplyMessageCatalogue();
  QString CompanionPath(const QString& extension) const;

  // ---- Help, About, web (src/app/help_handlers.cpp) ----------------------------------------
  void abbHelpClick();
  void Help1Click();
  void About1Click();
  void abbHPAccessClick();
  int OpenHelp();
  void ShowAbout();
  int OpenWebPage(const QString& address);
  QPoint HelpMenuPoint() const;
  static constexpr const char16_t* kHelpFileName = u"Picvane.html";

  // ---- Status bar ---------------------------------------------------------------------------
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;

  // ==== Main window data ======================================================================
  Prompts& prompts;
  QString ExecutablePath;

  // Settings (read at construction, written back at a confirmed close).
  PanelGeometry Panel;  // view area, panel size in dots, level tables
  int ViewWidth = 0;
  int ViewHeight = 0;
  QString DirPicIn;
  QString DirImg;
  QString AnimeURL;
  std::array<int32_t, 4> DefaultLevels{};

  // Catalogue texts.
  ErrorTexts ErrorText;                  // 0 to 13
  std::array<QString, 4> InsertPosText;  // Messages 0 to 3
  std::array<QString, 4> FileTypeText;   // File 0 to 3
  QString DefaultFontName;
  QString StartPosText;
  QString EndPosText;
  QString EndConfirmCaption;
  QString EndConfirmText;
  QString PictureDialogTitle;  // LEADDlg1
  QString PreviewCaption;      // FilePreview
  // The confirmation dialog's texts; present from creation step 15 until the close handler.
  std::unique_ptr<ConfirmTexts> Confirm;
  const ConfirmTexts& ConfirmDialogTexts() const;

  // Frame rectangles.
  FrameRect StartCut;
  FrameRect EndCut;
  FrameRect TextFrame;
  bool StartCutNotPlaced = true;
  bool EndCutNotPlaced = true;

  // Mouse drag state of the cut editor.
  bool Dragging = false;
  int HitCode = 0;
  CutCursor CurrentCursor = CutCursor::Default;
  int LastX = 0;
  int LastY = 0;
  int AspectA = 0;
  int AspectB = 0;

  uint8_t MonoColorCode = 63;
  bool ColorBarGuard = false;
  CommandStateController CommandState;
  int LastCutWidth = 0;
  int LastCutHeight = 0;
  int LoadProgress = 0;

  // Owned objects of the subsystems.
  std::unique_ptr<CustumFileControl> FileControl;
  std::unique_ptr<TUndoControl> UndoControl;
  std::unique_ptr<TFrameControl> FrameControl;

  // File dialogs (the prompts show them).
  FileDialogSetup OpenDialog1;
  FileDialogSetup SaveDialog1;

  // ==== Imaging holders ========================================================================
  TLEAD LeadIn, LeadColor, LeadMono, LeadEfColor, LeadEfMono, LeadFont;  // shown by the views below
  TLEAD LeadCLF, LeadMNF;                                                // output lists
  TLEAD LeadWk1, LeadWkCom, LeadWk2, LeadGrWk;                           // work holders
  LeadView* LeadInView = nullptr;
  LeadView* LeadColorView = nullptr;
  LeadView* LeadMonoView = nullptr;
  LeadView* LeadEfColorView = nullptr;
  LeadView* LeadEfMonoView = nullptr;
  LeadView* LeadFontView = nullptr;

  // ==== Controls ===============================================================================
  // Tool bar.
  TPanel* Panel1 = nullptr;
  TABitBtn* abbInPic = nullptr;
  TABitBtn* abbDelPic = nullptr;
  TABitBtn* abbInClr = nullptr;
  TABitBtn* abbFLoad = nullptr;
  TABitBtn* abbFSave = nullptr;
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

  // Non-visual.
  QTimer* TimerIn = nullptr;
  QTimer* TimerOutPre = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Help1 = nullptr;
  QAction* About1 = nullptr;
  std::vector<QPixmap> IconList;

  // ==== input (src/input/form_input.cpp) =======================================================
  // Import, input navigation and playback handlers.
  void ConnectInputHandlers();
  // ==== end input ==============================================================================

  // ==== cut (src/cut/form_cut.cpp) =============================================================
  // Cut editing, animation creation, input view zoom.
  void ConnectCutHandlers();
  // ==== end cut ================================================================================

  // ==== colour (src/colour/form_colour.cpp) ====================================================
  void ConnectColourHandlers();
  // ==== end colour =============================================================================

  // ==== output (src/output/form_output.cpp) ====================================================
  // Output frame list and preview playback.
  void ConnectOutputHandlers();
  // ==== end output =============================================================================

  // ==== effects (src/effects/form_effects.cpp) =================================================
  void ConnectEffectsHandlers();
  // ==== end effects ============================================================================

  // ==== text (src/text/form_text.cpp) ==========================================================
  void ConnectTextHandlers();
  // ==== end text ===============================================================================

  // ==== undo (src/undo/form_undo.cpp) ==========================================================
  void ConnectUndoHandlers();
  // ==== end undo ===============================================================================

  // ==== files (src/files/form_files.cpp) =======================================================
  void ConnectFilesHandlers();
  // ==== end files ==============================================================================

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();  // form1_layout.cpp
  void ConnectHandlers();
  void SizePreview(LeadView* view, TLEAD& lead, const QWidget* holder);
  static QFont WindowFont();

  std::array<std::vector<QWidget*>, CommandStateController::kGroups> commandGroups_;
  bool terminated_ = false;
  bool closing_ = false;
};

}  // namespace pv
