#pragma once
// TForm1: the main window. It owns every control, the imaging holders, the non-visual objects of the
// subsystems (input frame store, undo history, panel file codec) and the main window data, and wires
// them together; the work of each command lives in its subsystem's folder.
//
// Controls carry the names of the form description (abbExecute, tbOutPre, ...) as member pointers and
// as their objectName; they are declared in Form1Controls (form1_controls.h) and the catalogue's
// texts in Form1Texts (form1_texts.h), which TForm1 takes in. Imaging holders: every imaging instance is a
// plain TLEAD member under its own name (LeadIn, LeadCLF, ...). The visible ones also have a LeadView widget
// that paints the holder, named with the suffix "View" (LeadInView paints LeadIn, LeadColorView paints
// LeadColor, ...); the widget carries the holder's position and size on the window, the holder carries the
// pictures and the painting properties.
//
// Life: the constructor runs the construction steps, then frmMainOnCreate(), then connects the
// handlers of the subsystems (Connect<Subsystem>Handlers(), see the sections below). Closing runs
// Form1CloseQuery and, when allowed, Form1Close; after a fatal error (AppException) the window closes
// without either.
//
// Adding handlers: a subsystem's handlers live in src/form/form_<subsystem>.cpp (listed in
// src/form/CMakeLists.txt), are declared in its section below, and that file defines
// `void TForm1::Connect<Subsystem>Handlers()`, which connects its controls' signals to its handlers;
// ConnectHandlers() calls each after the creation handler. Combo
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
#include <optional>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "cut/animation.h"
#include "cut/cut_geometry.h"
#include "cut/frame_rect.h"
#include "dialogs/errors.h"
#include "dialogs/prompts.h"
#include "document/document.h"
#include "export/preview_export.h"
#include "files/custum_file_control.h"
#include "form/command_state.h"
#include "form/form1_controls.h"
#include "form/form1_texts.h"
#include "imaging/lead.h"
#include "input/frame_store.h"
#include "input/loader.h"
#include "output/output_store.h"
#include "panel/panel_geometry.h"
#include "settings/companion.h"
#include "settings/settings.h"
#include "undo/undo_control.h"
#include "widgets/number_box.h"

// The controls' classes are declared in form1_controls.h.
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace pv {

class InputFrameReads;
class LeadView;
class LongWork;

class TForm1;
// The key of an export failure's sentence in the catalogue's section "ExportFailure"; empty for
// none.
QString ExportFailureKey(ExportResult::Reason reason);

// The one main window; set first thing in its constructor, cleared by its destructor.
extern TForm1* Form1;

class TForm1 : public QWidget, public Form1Controls, public Form1Texts {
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
  // The end of the program as abbEnd gives it, without its questions (a signal, the window
  // destroyed from outside): the long work cancelled (a save or export runs to its end), the
  // settings written (a failure only logged), then the application's exit(0).
  void EndWithoutQuestions();
  // Handler of exceptions that escaped a handler: the fatal-error report, then the application ends
  // without the close query and without writing the settings.
  void AppException(QObject* sender, const std::exception* error);
  // Runs a handler's body; an exception escaping it takes the fatal path (AppException) with `sender`.
  void RunGuarded(QObject* sender, const std::function<void()>& body);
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

  // ---- Message catalogue (form_catalogue.cpp) --------------------------------
  void ApplyMessageCatalogue();
  // The catalogue as ApplyMessageCatalogue last read it (read once a language, not per use); the
  // handlers take their texts from it. Read on first use when asked before.
  const MessageCatalogue& Texts() const;
  // The controls' accessible names from the catalogue's texts (form_access.cpp).
  void ApplyAccessibleNames();
  // The settings file (".INI") and the catalogue (".MSG") in use; other companions beside the program.
  QString CompanionPath(const QString& extension) const;
  // A message box, once a run: the settings of this run will not be kept. When the settings file
  // cannot be written from the start, it comes once the window is up.
  void ReportSettingsNotWritten(const QString& settingsPath, const WriteCause& cause = {});

  // ---- Help, About, web (src/app/help_handlers.cpp) ----------------------------------------
  void abbHelpClick();
  void Help1Click();
  void About1Click();
  void abbHPAccessClick();
  int OpenHelp();
  void ShowAbout();
  int OpenWebPage(const QString& address);
  QPoint HelpMenuPoint() const;

  // ---- Status bar ---------------------------------------------------------------------------
  void SetStatusText(int panel, const QString& text);
  QString StatusText(int panel) const;

  // ---- Recent files and the title (form_recent.cpp) -----------------------------------------
  // The load and import buttons' menus of the files used last (right click, menu key).
  void ConnectRecentFiles();
  void ShowRecentMenu(bool panelFiles);
  // Files opened or saved: to the window's lists and the desktop's recent list.
  void NoteRecentFiles(const QStringList& files, bool panelFiles);
  // A panel file loaded (`whole`: its frames are all the output frames now) or saved.
  void NotePanelFile(const QString& name, bool whole);
  // The title: the settings' caption, the panel file's name and "*" while the output frames have
  // changes that no panel file holds.
  void UpdateTitle();
  QString TitleFor(const QString& caption) const;
  bool OutputModified() const;
  size_t OutputFingerprint() const;
  QStringList RecentPanelFiles;
  QStringList RecentPictures;
  QString Caption;          // [MainForm] Caption
  QString PanelFileName;    // the panel file loaded or saved last; empty: none
  size_t SavedOutput = 0;   // OutputFingerprint() when the output was loaded whole or saved
  QString RecentNoneText;   // Caption RecentNone
  QString RecentClearText;  // Caption RecentClear

  // ==== Main window data ======================================================================
  // The document the window edits. The window changes it only through its methods and follows
  // its `changed` notification (DocumentChanged); it keeps no reference into its state.
  std::unique_ptr<Document> document = std::make_unique<Document>();
  Document& Doc() { return *document; }
  const Document& Doc() const { return *document; }
  const PanelGeometry& Panel() const { return document->Panel(); }
  // Follows a change of the document: the output range and the command state.
  void DocumentChanged(DocumentChanges what);

  Prompts& prompts;
  QString ExecutablePath;
  // The message catalogue of this run and its language, chosen once at construction (the handlers
  // that read texts from the file read that file).
  CatalogueChoice Catalogue;

  // Settings (read at construction, written back at a confirmed close).
  int ViewWidth = 0;
  int ViewHeight = 0;
  QString DirPicIn;
  QString DirImg;
  QString AnimeURL;
  std::array<int32_t, 4> DefaultLevels{};

  // The confirmation dialog's texts; present from creation step 15 until the close handler.
  std::unique_ptr<ConfirmTexts> Confirm;
  const ConfirmTexts& ConfirmDialogTexts() const;

  // Frame rectangles (the document holds them).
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

  bool ColorBarGuard = false;
  CommandStateController CommandState;
  int LastCutWidth = 0;
  int LastCutHeight = 0;

  // File dialogs (the prompts show them).
  FileDialogSetup OpenDialog1;
  FileDialogSetup SaveDialog1;

  // ==== Imaging holders ========================================================================
  TLEAD LeadIn, LeadColor, LeadMono, LeadEfColor, LeadEfMono, LeadFont;  // shown by the views below
  // The previews' own work holders: the cut's panel picture and the text pictures (PreviewWk1,
  // PreviewWk2), and the picture being made mono and coloured (PreviewGrWk).
  TLEAD PreviewWk1, PreviewWk2, PreviewGrWk;
  LeadView* LeadInView = nullptr;
  LeadView* LeadColorView = nullptr;
  LeadView* LeadMonoView = nullptr;
  LeadView* LeadEfColorView = nullptr;
  LeadView* LeadEfMonoView = nullptr;
  LeadView* LeadFontView = nullptr;

  // The window's long work: one job at a time (form_work.h).
  std::unique_ptr<LongWork> Work;

  // ==== input (form_input.cpp) =======================================================
  // Import, input navigation and playback handlers.
  void ConnectInputHandlers();
  void abbIPClick();
  // The import after the file dialog: the files are test-loaded and inserted, sorted by name, with
  // an error box for each that does not load. With input frames present, the insert question is
  // asked, unless `insertAnswer` gives its answer (1 before, 2 after the current file).
  void ImportPictureFiles(QStringList names, int insertAnswer = 0);
  // Its second step, once the files are counted: the question, then their loading.
  void ImportCountedFiles(const QStringList& names, const std::vector<int>& counts, int insertAnswer);
  void abbDelPicClick();
  void abbInClrClick();
  // Range 1..n of tbInFrame with its tick marks; FrmNo is capped at n.
  void SetInputFrameRange(int n);
  void tbInFrameOnChange();
  void frmNoOnChange();
  void frmNoExit();
  void FrmNoKeyUp();
  // Lets only the digits 0 to 9 and backspace be typed into the box (FrmNoKeyPress).
  void InstallDigitFilter(QLineEdit* box);
  // The moves the user makes with the step buttons and by typing a frame number: a frame whose movie
  // window is not in memory is shown once its window has been read off this thread, the number box
  // and the slider naming it at once; of moves made meanwhile the last one wins. Playback, the
  // slider and the commands move on this thread, and win over a move still being read.
  void NavigateToInputFrame(int n);
  // A frame asked by a move being read (InputFrameReads, input_frame_reads.h).
  bool InputFrameReadPending() const;
  void abbInFrameTopClick();
  void abbInFrameBackClick();
  void abbInFrameNextClick();
  void abbInFrameEndClick();
  void abbInFramePlayClick();
  void abbInFramePauseClick();
  void abbInFrameStopClick();
  void timerInOnTimer();
  // The filter of the picture open dialog, built from the catalogue's File 0 to 2.
  QString PictureFileFilter() const;
  // The catalogue's sentence for a failed load, in the window's language; empty for none.
  // `picture`: the size of the picture that could not be made (kNoMemory).
  QString LoadFailureReason(LoadFailure failure, QSize picture = {}) const;
  // Why a file could not be written, in the catalogue's words (its [WriteFailure] key), else the
  // English `cause`.
  QString WriteFailureReason(const QString& key, const QString& cause) const;
  // ==== end input ==============================================================================

  // ==== cut (form_cut.cpp) =============================================================
  // Cut editing, animation creation, input view zoom.
  void ConnectCutHandlers();
  // Takes a shown cut outline off (ending an editing whose button is up), then moves tbInFrame to n.
  void GoToInputFrame(int n);
  // Fit, centre the view on it, previews, outline; records the start cut's size in LastCut*. The
  // functions that take a cut change the caller's copy; the caller puts it into the document.
  void PlaceCut(FrameRect& cut);
  void ToggleCutOutline(const FrameRect& cut);  // XOR outline on LeadIn, in view pixels
  void FitCutToPicture(FrameRect& cut);         // onto the displayed picture of LeadIn
  void CentreViewOnCut(FrameRect& cut);         // also puts the cut on the current input frame
  void KeepCutVisible(FrameRect& cut);
  void RefreshCutPreview(FrameRect& cut);     // the cut as the panel shows it, in LeadColor and LeadMono
  void ShowCutStatus(const FrameRect& rect);  // the status bar panel of the record's kind
  void abbCutSClick();
  void abbCutEClick();
  // Releases a pressed cut button and runs its click handler, which records the cut and shows the
  // output frame. False when neither cut was being edited.
  bool EndCutEditing();
  void ckFixClick();
  void ckLinkClick();
  void abbAreaResizeClick();
  void LeadInOnMDown(Qt::MouseButton button, QPoint position);
  void LeadInOnMMove(QPoint position);
  void LeadInOnMUp(QPoint position);
  // One drag step of the cut by (dx, dy) with the kind of HitCode.
  void DragCut(FrameRect& cut, int dx, int dy);
  // A copy of the start cut when it is being edited, else of the end cut when it is, else nothing.
  std::optional<FrameRect> EditedCut() const;
  // ==== end cut ================================================================================

  // ==== view (form_view.cpp) ===========================================================
  // Input view zoom, sizing and scrolling.
  // Shows the frame named by FrmNo: mode 0 at its file's zoom, mode 1 giving the file the box's zoom.
  void ShowInputFrame(int mode);
  void SelectScaleText(const QString& text);  // first item with that text; no handler runs
  void SelectNearestScale(int zoom);
  void cbScaleOnChange(QObject* sender);  // sender nullptr: run from code
  // The number of the scale box's item; 100 while the box has no item or when the item is not a
  // whole number.
  int ScaleBoxValue() const;
  // ==== end view ===============================================================================

  // ==== colour (form_colour.cpp) ====================================================
  void ConnectColourHandlers();
  // tbRed, tbGreen or tbBlue moved (ignored while ShowColourCode sets them): the bars' code becomes
  // MonoColorCode and colours the current mono frame, the mono preview, the text view and the mono
  // effect preview.
  void tbColorOnChange();
  // The dithering choice changed: the mono effect preview is made again from LeadEfColor.
  void cbDitherOnChange();
  // Puts the bars at the code's red, green and blue parts without running tbColorOnChange.
  void ShowColourCode(int code);
  // The dithering choice: the method of cbDither's item, serpentine while ckSerpentine is checked
  // and stable while ckStable is; without a selection, plain Burkes.
  DitherChoice CurrentDither() const;
  float EyeSigma = kDefaultEyeSigma;  // the optimised method's eye width ([Options] EyeSigma)
  // ==== end colour =============================================================================

  // ==== output (form_output.cpp) ====================================================
  // Output frame list and preview playback. Also connects the creation controls (section create).
  void ConnectOutputHandlers();
  // Fits the range and ticks of tbOutPre to the number of output frames.
  void UpdateOutputRange();
  // Shows the frame at the output position in LeadColor and LeadMono (nothing without frames).
  void ShowOutputFrame();
  // The output slider moved: ends a cut editing, else shows the frame.
  void tbOutPreOnChange();
  void OutPreFrmOnChange();
  void OutPreFrmExit();
  void OutPreFrmKeyUp();
  void abbOutPreDelClick();
  void abbOutPreClrClick();
  // Preview playback (TimerOutPre, 100 ms a frame).
  void abbOutPrePlayClick();
  void OutPreOnTimer();
  void abbOutPrePauseClick();
  void abbOutPreStopClick();
  void abbOutPreBackClick();
  void abbOutPreNextClick();
  // ckDots: the mono preview, the mono effect preview and the text view show their frames in the
  // device's dots look while it is checked.
  void ckDotsClick();
  // Set while ShowOutputFrame writes the position into OutPreFrm.
  bool ShowingOutputFrame = false;
  // ==== end output =============================================================================

  // ==== create (form_create.cpp) =======================================================
  // Animation creation.
  void ConnectCreateHandlers();
  void abbExecuteClick();
  void MkFrmChange();
  void MkFrmExit();
  void MkFrmKeyUp();
  // True when every character is a digit 0 to 9; the empty text passes.
  static bool IsAllDigits(const QString& text) { return pv::IsAllDigits(text); }
  // The error box of a creation that made nothing, worded from its job's failure.
  void ShowCreationFailure(const Failure& failure);
  // ==== end create =============================================================================

  // ==== effects (form_effects.cpp) =================================================
  // Effect chosen in cbEffect; sender is cbEffect for the user's choice (the strength goes back to 0)
  // or abbDesideEfA after applying (the strength stays).
  void cbEffectChange(QObject* sender);
  // Preview of the chosen effect on the current output frame (LeadEfColor, LeadEfMono).
  void EffectChange();
  // Applies the effect to every output frame, after an undo snapshot of both lists.
  void abbDesideEfAClick();
  void ConnectEffectsHandlers();
  // ==== end effects ============================================================================

  // ==== text (form_text.cpp) ==========================================================
  // Redraws the text over the current mono frame in LeadFont and updates TextFrame's size.
  void DrawFont();
  void Memo1Change();
  // Keeps Memo1 within Memo1Tag lines (the tag is negated while the check edits the memo).
  void BoundCheck();
  void FontSizeChange();
  void FontSizeExit();
  void cbFEffectChange();
  // Paints one item of FontList (installed as the list's item delegate): the family in its own face.
  void lbFontOnDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;
  static constexpr int kFontListItemHeight = 24;
  void LFontMDown(Qt::MouseButton button, QPoint position);
  void LFontMMove(QPoint position);
  void LFontMUp(QPoint position);
  void abbInsFClick();
  void abbInsFAClick();
  // Stamps the text into the output frames start..end (1-based), after a snapshot of every mono frame.
  void InsertTextRange(int start, int end);
  // The text of the controls, at the text frame's place in frame dots (not yet cut to whole dots).
  TextStamp TextOfControls() const;
  // Drag state of the text on LeadFont.
  bool FontDragging = false;
  int FontLastX = 0;
  int FontLastY = 0;
  bool FontMoveCursor = false;  // the four-way move cursor is set on LeadFont
  // Memo1 as last accepted by BoundCheck, to take an edit back when the memo's own undo cannot.
  QString MemoAcceptedText;
  int MemoAcceptedCaret = 0;
  void ConnectTextHandlers();
  // ==== end text ===============================================================================

  // ==== undo (form_undo.cpp) ==========================================================
  // UNDO (abbUndo, abbUndo2): restores the frames of the newest snapshot.
  void ExeUndo();
  void ConnectUndoHandlers();
  // ==== end undo ===============================================================================

  // ==== files (form_files.cpp) =======================================================
  void ConnectFilesHandlers();
  // Save: the mono output frames (in white, with the mono colour code) to a still or animation file.
  void abbFSaveClick();
  // Load: a panel file's frames into both output lists at the insert position; the file's colour
  // code becomes the mono colour code.
  void abbFLoadClick();
  // The load after the file dialog: the panel file's frames are inserted into the output lists. With
  // output frames present, the insert question is asked, unless `insertAnswer` gives its answer.
  void LoadPanelFile(const QString& name, int insertAnswer = 0);
  // ==== end files ==============================================================================

  // ==== export (form_export.cpp) ======================================================
  void ConnectExportHandlers();
  // Export: every mono output frame, in the mono colour, as an animated GIF or APNG; the file, the
  // dot scale and the look are asked for.
  void abbExportClick();
  // Catalogue texts of the export.
  struct ExportTexts {
    QString title;    // of the file dialog
    QString gifType;  // file type descriptions of the filter
    QString apngType;
    QString failed;  // first line of the error box; the export's reason follows
    ExportOptionsTexts options;
  };
  ExportTexts ExportText;
  // The error box of a failed export: the catalogue's first line, then its sentence for the reason
  // (naming `fileName` and the result's values), or the export's own text when it has none.
  void ShowExportFailure(const ExportResult& result, const QString& fileName);
  // The options last chosen, offered again by the next export.
  int ExportScale = 4;
  bool ExportDots = false;
  // ==== end export =============================================================================

  // ==== files from outside and shortcuts (form_open.cpp) ======================================
  // Opens files named on the command line or dropped on the window: panel files (.qll, .qla) as the
  // load command does, everything else as one import; a file that fails gets its error box and the
  // others go on. With `askWhereToInsert` the insert question is asked as the buttons ask it;
  // without, the files go after the current frame.
  // A drop is taken only while the button of each file's route (load or import) is enabled, and
  // is opened after the drop event has returned.
  void OpenFiles(const QStringList& files, bool askWhereToInsert);
  // The keyboard shortcuts (Ctrl+O import, Ctrl+S save, Ctrl+L load, Ctrl+Z undo, Space play or
  // pause of the player whose controls have the focus, F1 help), also named in the buttons' hints.
  // Space stays with a focused control that takes it (a button or check box presses, a list or
  // combo box chooses, a text box types).
  void ConnectShortcuts();
  // Space: play or pause the output preview when the focus is among its controls, else the input.
  void PlayOrPauseFocusedPlayer();
  // ==== end files from outside =================================================================

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();  // form1_layout.cpp
  void ConnectHandlers();
  // The page shown changed (PageControl1).
  void pcChange(int index);
  void SizePreview(LeadView* view, TLEAD& lead, const QWidget* holder);
  static QFont WindowFont();

  std::array<std::vector<QWidget*>, CommandStateController::kGroups> commandGroups_;
  bool terminated_ = false;
  bool closing_ = false;
  bool settingsNotWrittenShown_ = false;
  mutable std::unique_ptr<const MessageCatalogue> messages_;
  // Moves of the user made at once (NavigateToInputFrame); frmNoOnChange reads windows off this
  // thread while it is set.
  int navigating_ = 0;
  // The window read for the moves of the user; made when first needed.
  std::shared_ptr<InputFrameReads> frameReads_;
  InputFrameReads& FrameReads();
  // frmNoOnChange after the frame number is set: the frame shown with the file's zoom, the hint and
  // the cut being edited.
  void ShowNamedFrame();
  friend class InputFrameReads;
};

}  // namespace pv
