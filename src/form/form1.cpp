#include "form/form1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include "catalogue/message_catalogue.h"
#include "dialogs/dialog_font.h"
#include "form/form_work.h"
#include "settings/companion.h"
#include "settings/settings.h"
#include "text/font_family.h"
#include "widgets/abitbtn.h"
#include "widgets/accessible.h"
#include "widgets/contrast.h"
#include "widgets/glyphs.h"
#include "widgets/layout_style.h"
#include "widgets/lead_view.h"
#include "widgets/paint_threads.h"
#include "widgets/panel.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcForm, "picvane.form")

TForm1* Form1 = nullptr;

namespace {

constexpr unsigned kInputViewColour = 0x4B4C4D;  // 0xBBGGRR
constexpr unsigned kPreviewAreaColour = 0xD0AE98;
constexpr unsigned kHeadingColour = 0xA5795C;

QRgb BgrToRgb(unsigned bgr) { return ColorFromBgr(bgr).rgb(); }

// The controls of the window as the controller sees them.
class FormCommandTargets final : public CommandTargets {
 public:
  explicit FormCommandTargets(TForm1& form) : form_(form) {}

  void setGroupEnabled(int group, bool enabled) override {
    for (QWidget* w : form_.CommandGroup(group)) w->setEnabled(enabled);
  }
  void setCutStartEnabled(bool enabled) override { form_.abbCutS->setEnabled(enabled); }
  void setCutEndEnabled(bool enabled) override { form_.abbCutE->setEnabled(enabled); }
  bool cutEndDown() const override { return form_.abbCutE->Down(); }
  void releaseCutEnd() override {
    form_.abbCutE->SetDown(false);
    if (form_.onEndCutForcedUp) form_.onEndCutForcedUp();
  }

 private:
  TForm1& form_;
};

}  // namespace

QFont TForm1::WindowFont() {
  // "ＭＳ Ｐゴシック" 12 pixels, or the nearest Japanese gothic face here (IPA P Gothic).
  return DialogFont();
}

TForm1::TForm1(Prompts& prompts_, const QString& executablePath, QWidget* parent)
    : QWidget(parent),
      prompts(prompts_),
      ExecutablePath(executablePath),
      Catalogue(CurrentCatalogue(executablePath)) {
  Form1 = this;
  setObjectName(QStringLiteral("Form1"));
  setFont(WindowFont());
  setFixedSize(kClientWidth, kClientHeight);
  InstallAccessibleInterfaces();
  BuildControls();
  Work = std::make_unique<LongWork>(*this);

  // 1. Texts start empty (their members are default-constructed empty).
  // 2. AppException is installed by the application object (its notify() calls it).
  // 3. The panel picture file codec, the undo history and the input frame store.
  //    (made by the document)
  connect(document.get(), &Document::changed, this, &TForm1::DocumentChanged);

  // 4. Settings; the window's place, caption and state at once.
  DefaultLevels = kDefaultLevels;
  const QString settingsPath = CompanionPath(QStringLiteral(".INI"));
  const bool settingsWritable = PrepareSettingsFile(settingsPath, ExecutablePath);
  const Settings settings = ReadSettings(settingsPath);
  move(settings.left, settings.top);
  setWindowTitle(settings.caption);
  Caption = settings.caption;
  RecentPanelFiles = settings.recentPanelFiles;
  RecentPictures = settings.recentPictures;
  if (!settings.nativeDialogs) QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  setWindowState(settings.initMax ? Qt::WindowMaximized : Qt::WindowNoState);
  Doc().SetPanel(settings.panel);
  DirPicIn = settings.dirPicIn;
  DirImg = settings.dirImg;
  AnimeURL = settings.animeUrl;
  // Playback across a movie window does not wait for the decoder.
  Doc().SetInputReadAhead(true,
                          settings.readAheadBudgetMB > 0 ? qint64{settings.readAheadBudgetMB} << 20 : 0);
  ckStable->setChecked(settings.stableFrames);
  // An eye width outside the method's range leaves the default.
  EyeSigma = EyeSigmaOr(settings.eyeSigma, EyeSigma);
  ckDots->setChecked(settings.dotsView);
  ckDotsClick();

  // 5. View size.
  ViewWidth = Panel().viewWidth();
  ViewHeight = Panel().viewHeight();

  // 6. Frame rectangles.
  FrameRect cut = InitialCut(Panel(), kStartCut);
  cut.FrameNo = 1;
  cut.Editing = false;
  cut.Zoom = 100;
  Doc().SetStartCut(cut);
  Doc().SetEndCut(cut);
  Doc().SetTextFrame(cut);

  // 7. Mouse drag state.
  Dragging = false;
  HitCode = 0;
  CurrentCursor = CutCursor::Default;
  LastX = LastY = 0;
  AspectA = AspectB = 0;

  // 8. Imaging views take no keyboard focus (the hidden holders are no widgets).
  for (LeadView* v :
       {LeadInView, LeadColorView, LeadMonoView, LeadFontView, LeadEfColorView, LeadEfMonoView}) {
    v->setFocusPolicy(Qt::NoFocus);
  }

  // 9. Logo.
  Image1_2->show();
  Image1->hide();
  Image1_3->hide();

  // 10. Application icon: the installed theme's icon in all its sizes, else the second image of
  // IconList drawn in every size the theme holds.
  QIcon::setThemeSearchPaths(QIcon::themeSearchPaths()
                             << QDir(QFileInfo(ExecutablePath).absolutePath()).filePath(u"../share/icons"_s));
  const QIcon theme = QIcon::fromTheme(QStringLiteral(PV_APP_ID));
  QIcon icon;
  if (!theme.isNull()) {
    for (int size : kAppIconSizes) icon.addPixmap(theme.pixmap(QSize(size, size), 1.0));
  }
  if (icon.availableSizes().size() < static_cast<qsizetype>(std::size(kAppIconSizes))) icon = AppIconSet(1);
  setWindowIcon(icon);
  if (qApp != nullptr) QApplication::setWindowIcon(icon);

  // The creation handler's exceptions take the fatal path like any handler's; the entry then does
  // not run the message loop.
  RunGuarded(this, [this] { frmMainOnCreate(); });
  // Told once the window is up: a box inside the construction would come before the window.
  if (!settingsWritable)
    QMetaObject::invokeMethod(
        this, [this, settingsPath] { ReportSettingsNotWritten(settingsPath); }, Qt::QueuedConnection);
  ConnectHandlers();
  ApplyAccessibleNames();
  ApplyStyle(this, LayoutStyle());
  // The focus rests on the window itself, in no control, so that Space plays or pauses from the
  // start; the window takes no focus by a click, so a click on a picture button leaves it there.
  setFocus(Qt::OtherFocusReason);
  // Before the window first paints, after the threads Qt made for itself while it was built.
  KeepPaintThreads();
}

TForm1::~TForm1() {
  // Hidden while every member is still there: hiding moves the focus away, and a number box's
  // focus-out handler uses the frame store and the views.
  TimerIn->stop();
  TimerOutPre->stop();
  hide();
  // The views refer to holders that are members of this class; they go first.
  for (LeadView* v :
       {LeadInView, LeadColorView, LeadMonoView, LeadEfColorView, LeadEfMonoView, LeadFontView}) {
    delete v;
  }
  Work.reset();  // cancels the long work and waits for its worker: it may read the stores
  frameReads_.reset();  // waits for a window being read for the input view
  disconnect(document.get(), nullptr, this, nullptr);
  document.reset();
  if (Form1 == this) Form1 = nullptr;
}

QString TForm1::CompanionPath(const QString& extension) const {
  const QString ext = extension.startsWith(u'.') ? extension.mid(1) : extension;
  if (ext.compare(u"INI", Qt::CaseInsensitive) == 0) return SettingsFilePath(ExecutablePath);
  if (ext.compare(u"MSG", Qt::CaseInsensitive) == 0) return Catalogue.path;
  return CompanionFilePath(extension, ExecutablePath);
}

void TForm1::ReportSettingsNotWritten(const QString& settingsPath, const WriteCause& cause) {
  qCWarning(lcForm) << "settings cannot be written to" << settingsPath << cause.text;
  if (settingsNotWrittenShown_) return;
  settingsNotWrittenShown_ = true;
  const MessageCatalogue catalogue(CompanionPath(QStringLiteral(".MSG")));
  // The cause in the catalogue's words where it has them.
  const QString why = cause.key.isEmpty()
                          ? cause.text
                          : catalogue.text(QStringLiteral("WriteFailure"), cause.key, cause.text);
  QString text = catalogue.text(
      QStringLiteral("DialogMessage"),
      why.isEmpty() ? QStringLiteral("SettingsNotWritten") : QStringLiteral("SettingsNotWrittenBecause"));
  if (text.contains(u"%1")) text = text.arg(QDir::toNativeSeparators(settingsPath));
  if (text.contains(u"%2")) text = text.arg(why);
  prompts.messageBox(this, text, windowTitle(), kBoxOk | kBoxIconWarning);
}

void TForm1::SizePreview(LeadView* view, TLEAD& lead, const QWidget* holder) {
  if (ViewWidth < 1 || ViewHeight < 1) {
    // A view area of no extent (hand-edited settings) gives no preview rather than a division by 0.
    lead.clearBitmapList();
    view->setGeometry(0, 0, 0, 0);
    return;
  }
  const float sx = static_cast<float>(holder->width() - 2) / static_cast<float>(ViewWidth);
  const float sy = static_cast<float>(holder->height() - 2) / static_cast<float>(ViewHeight);
  const float s = sx < sy ? sx : sy;
  // Blank: a picture of the face colour, and the same colour once the picture is gone.
  const QRgb blank = QApplication::palette().color(QPalette::Button).rgb();
  lead.createBitmap(ViewWidth, ViewHeight, 24);
  lead.fill(blank);
  lead.setBackColor(blank);
  const int w = static_cast<int>(static_cast<float>(ViewWidth) * s);
  const int h = static_cast<int>(static_cast<float>(ViewHeight) * s);
  view->setGeometry((holder->width() - w) / 2, (holder->height() - h) / 2, w, h);
}

void TForm1::frmMainOnCreate() {
  // 1. The four preview holders and their labels.
  for (TPanel* p : {Panel26, Panel27, Panel12, Panel22}) p->setGeometry(12, p->y(), 256, 80);
  Label8->move(12, Label8->y());
  Label9->move(12, Label9->y());

  // 2. Text frame.
  FrameRect textFrame = Doc().TextFrame();
  textFrame.Left = 0;
  textFrame.Top = 0;
  textFrame.Right = 15;
  textFrame.Bottom = 15;
  Doc().SetTextFrame(textFrame);

  // 3. Mono colour code.
  Doc().SetColourCode(63);

  // 4. First page.
  PageControl1->setCurrentWidget(TabSheet1);

  // 5. Input view.
  LeadIn.setScaleMode(3);
  LeadIn.setPaintSizeMode(4);
  LeadIn.setDrawMode(7);
  LeadIn.setDrawPenColor(qRgb(0xFF, 0xFF, 0xFF));
  LeadIn.setPaintZoomFactor(100.0);
  LeadIn.setDrawPenWidth(2);

  // 6. Frames to make.
  udGetFrm->SetMax(90);
  udGetFrm->SetPosition(30);

  // 7. Colour bar guard.
  ColorBarGuard = false;

  // 8. Colours.
  LeadIn.setBackColor(BgrToRgb(kInputViewColour));
  PanelIn->SetColorBgr(kInputViewColour);
  Panel3->SetColorBgr(kPreviewAreaColour);
  Panel25->SetColorBgr(kPreviewAreaColour);
  for (TPanel* p : {Panel6, Panel14, Panel15, Panel16, Panel17, Panel18, Panel19, Panel21, Panel28, Panel29,
                    Panel30, Panel33}) {
    p->SetColorBgr(kHeadingColour);
  }
  // Texts on these fixed colours are in a colour that reads on them, whatever the palette.
  for (QLabel* label : {Label8, Label9}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     ReadableColour(Panel25->Color(), palette.color(QPalette::WindowText)));
    label->setPalette(palette);
  }

  // 9. The four frame previews, sized against Panel12 (all four holders are alike).
  SizePreview(LeadMonoView, LeadMono, Panel12);
  SizePreview(LeadColorView, LeadColor, Panel12);
  SizePreview(LeadEfColorView, LeadEfColor, Panel12);
  SizePreview(LeadEfMonoView, LeadEfMono, Panel12);

  // 10. The text image view against Panel24.
  SizePreview(LeadFontView, LeadFont, Panel24);

  // 11. Status bar.
  SetStatusText(0, CutStatusText(Doc().StartCut()));
  SetStatusText(1, CutStatusText(Doc().EndCut()));
  SetStatusText(2, TextFrameStatusText(Doc().TextFrame(), Panel().width, Panel().height,
                                       LeadFontView->width(), LeadFontView->height()));

  // 12. The text background colour is shown only for some decorations.
  cbFontB->hide();
  Label18->hide();

  // 13. Command state.
  CommandState.clearMasks();
  for (int event :
       {evInputFrames, evInputPlayback, evFramesToMake, evOutputFrames, evOutputPlayback, evEffectChoice}) {
    UpdateCommandState(event);
  }

  // 14. Catalogue.
  ApplyMessageCatalogue();

  // 15. Confirmation dialog texts.
  {
    const MessageCatalogue catalogue(CompanionPath(QStringLiteral(".MSG")));
    Confirm = std::make_unique<ConfirmTexts>();
    Confirm->caption = catalogue.text(QStringLiteral("Caption"), QStringLiteral("ConfirmCaption"),
                                      QStringLiteral("Confirm"));
    Confirm->ok =
        catalogue.text(QStringLiteral("Caption"), QStringLiteral("ConfirmOK"), QStringLiteral("OK"));
    Confirm->cancel =
        catalogue.text(QStringLiteral("Caption"), QStringLiteral("ConfirmCANCEL"), QStringLiteral("CANCEL"));
  }

  // 16. Neither cut has been placed.
  StartCutNotPlaced = true;
  EndCutNotPlaced = true;

  // 17. List selections; a list the catalogue left empty keeps no selection.
  const auto select = [](QComboBox* box, int index) {
    box->setCurrentIndex(index < box->count() ? index : -1);
  };
  select(cbFColor, 0);
  select(cbFontB, 3);
  select(cbFEffect, 0);
  select(cbScale, 2);
  select(cbCutK, 0);
  select(cbEffect, 0);
  select(cbDither, 0);

  // 18. Font list, preselecting the last match of the default font name (else the first): the name
  // as listed, or another name of the same font (Qt lists a font under its name in the user's
  // language: "IPAGothic" is "IPAゴシック" under a Japanese locale).
  FontList->clear();
  const QStringList families = QFontDatabase::families();
  FontList->addItems(families);
  const int fontIndex = std::max(ListedFontFamily(families, DefaultFontName), 0);
  QFont listFont = font();
  listFont.setPointSize(12);
  FontList->setFont(listFont);
  FontList->setCurrentRow(fontIndex);
}

const ConfirmTexts& TForm1::ConfirmDialogTexts() const {
  static const ConfirmTexts kDefaults;
  return Confirm ? *Confirm : kDefaults;
}

bool TForm1::Form1CloseQuery() {
  return prompts.messageBox(nullptr, EndConfirmText, EndConfirmCaption, kBoxOkCancel) == kResultOk;
}

void TForm1::Form1Close() {
  const QString path = CompanionPath(QStringLiteral(".INI"));
  try {
    Settings s;
    s.top = y();
    s.left = x();
    // The caption, without the panel file and the mark the title adds (a title set otherwise is
    // the caption).
    s.caption = windowTitle() == TitleFor(Caption) ? Caption : windowTitle();
    s.initMax = isMaximized();
    s.panel = Panel();
    s.dirPicIn = DirPicIn;
    s.dirImg = DirImg;
    s.animeUrl = AnimeURL;
    s.stableFrames = ckStable->isChecked();
    s.dotsView = ckDots->isChecked();
    s.recentPanelFiles = RecentPanelFiles;
    s.recentPictures = RecentPictures;
    WriteCause cause;
    if (!WriteSettings(path, s, &cause)) ReportSettingsNotWritten(path, cause);
  } catch (const std::exception& e) {
    // Closing goes on; the user hears that the settings were not written.
    qCWarning(lcForm) << "writing the settings failed:" << e.what();
    ReportSettingsNotWritten(path);
  }
  Confirm.reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (terminated_ || closing_) {
    event->accept();
    return;
  }
  if (Work->Running()) {
    // Not thrown away: the work is cancelled where it can be, then the close is asked again.
    Work->CloseWhenEnded();
    event->ignore();
    return;
  }
  if (!Form1CloseQuery()) {
    event->ignore();
    return;
  }
  closing_ = true;
  Form1Close();
  event->accept();
}

void TForm1::abbEndClick() { close(); }

void TForm1::EndWithoutQuestions() {
  if (terminated_ || closing_) return;
  closing_ = true;
  TimerIn->stop();
  TimerOutPre->stop();
  Work->Stop();
  settingsNotWrittenShown_ = true;  // no box holds the end: the log tells
  Form1Close();
  QCoreApplication::exit(0);
}

void TForm1::AppException(QObject* /*sender*/, const std::exception* error) {
  if (terminated_) return;
  if (error != nullptr && IsMemoryShortage(*error)) {
    // Not the program's fault: the command that ran out stops there, and the window goes on.
    qCWarning(lcForm) << "memory short:" << error->what();
    Work->ReportMemoryShort();
    return;
  }
  terminated_ = true;
  if (error != nullptr) qCWarning(lcForm) << "unexpected exception:" << error->what();
  TimerIn->stop();
  TimerOutPre->stop();
  ShowFatalError(prompts, this, ErrorText, [this] {
    if (terminateApplication) {
      terminateApplication();
    } else {
      QCoreApplication::exit(kFatalExitStatus);
    }
  });
}

void TForm1::RunGuarded(QObject* sender, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    AppException(sender, &e);
  } catch (...) {
    AppException(sender, nullptr);
  }
}

CommandInputs TForm1::GatherCommandInputs() const {
  CommandInputs in;
  in.totalInputFrames = document ? Doc().Inputs().TotalFrames() : 0;
  in.inputPlayDown = abbInFramePlay->Down();
  in.outputPlayDown = abbOutPrePlay->Down();
  in.framesToMake = udGetFrm->Position();
  in.monoListPresent = document && Doc().Mono().hasBitmapList();
  in.monoListCount = document ? Doc().Mono().bitmapListCount() : 0;
  in.undoCount = document ? Doc().Undo().SnapshotCount() : 0;
  in.activePage = PageControl1->currentIndex();
  in.effectIndex = cbEffect->currentIndex();
  return in;
}

void TForm1::UpdateCommandState(int event) {
  CommandState.update(event, GatherCommandInputs());
  if (!CommandState.appliesGroups()) {
    tbEffect->setVisible(CommandState.effectBarVisible());
    return;
  }
  FormCommandTargets targets(*this);
  CommandState.apply(targets);
}

void TForm1::SetStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < static_cast<int>(StatusPanels.size()))
    StatusPanels[static_cast<size_t>(panel)]->setText(text);
}

QString TForm1::StatusText(int panel) const {
  if (panel < 0 || panel >= static_cast<int>(StatusPanels.size())) return {};
  return StatusPanels[static_cast<size_t>(panel)]->text();
}

// The page shown changes: the effect preview or the text preview is brought up to date.
void TForm1::pcChange(int index) {
  UpdateCommandState(evPage);
  const QWidget* page = PageControl1->widget(index);
  if (page == TabSheet2) {
    EffectChange();
  } else if (page == TabSheet3) {
    Doc().SelectOutputFrame(tbOutPre->value() - 1);
    DrawFont();
  }
}

void TForm1::ConnectHandlers() {
  connect(abbEnd, &TABitBtn::clicked, this, &TForm1::abbEndClick);
  connect(abbHelp, &TABitBtn::clicked, this, &TForm1::abbHelpClick);
  connect(abbHPAccess, &TABitBtn::clicked, this, &TForm1::abbHPAccessClick);
  connect(Help1, &QAction::triggered, this, &TForm1::Help1Click);
  connect(About1, &QAction::triggered, this, &TForm1::About1Click);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::pcChange);
  // The subsystems' handlers, one form_<subsystem>.cpp each.
  ConnectInputHandlers();
  ConnectCutHandlers();
  ConnectCreateHandlers();
  ConnectColourHandlers();
  ConnectOutputHandlers();
  ConnectEffectsHandlers();
  ConnectTextHandlers();
  ConnectUndoHandlers();
  ConnectFilesHandlers();
  ConnectRecentFiles();
  ConnectExportHandlers();
  ConnectShortcuts();
}

}  // namespace pv
