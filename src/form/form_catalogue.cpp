// The message catalogue applied to the main window: texts, list items, captions, hints and the
// captions of the captioned buttons.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <iterator>
#include <utility>

#include "form/form1.h"
#include "catalogue/message_catalogue.h"
#include "widgets/abitbtn.h"
#include "widgets/panel.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

namespace {

// Keys of section Caption that name controls, in the order they are applied.
constexpr const char16_t* kCaptionKeys[] = {
    u"TabSheet1", u"TabSheet2",  u"TabSheet3",  u"Label2",        u"Label3",  u"Label4",  u"Label5",
    u"ckLink",    u"ckFix",      u"Panel6",     u"Panel29",       u"Panel30", u"Panel28", u"Label1",
    u"Label10",   u"Panel21",    u"Label13",    u"Label14",       u"Label15", u"Panel33", u"Label8",
    u"Label9",    u"Panel19",    u"Panel18",    u"Panel14",       u"Panel16", u"Panel17", u"Label19",
    u"cboxBold",  u"cboxItalic", u"cboxUnderL", u"cboxStrikeOut", u"Label16", u"Label17", u"Label18",
    u"Label12",   u"Panel15",    u"Label11",    u"ckSerpentine",  u"ckStable", u"ckDots"};
// Catches a key dropped or doubled by accident; whoever adds or removes one on purpose has to
// change the number as well.
static_assert(std::size(kCaptionKeys) == 41);

// Keys of section Hint, in the order they are applied.
constexpr const char16_t* kHintKeys[] = {
    u"abbInPic",        u"abbDelPic",     u"abbInClr",       u"abbFLoad",       u"abbFSave",
    u"abbHelp",         u"abbHPAccess",   u"abbEnd",         u"abbInFrameStop", u"abbInFramePlay",
    u"abbInFramePause", u"abbInFrameTop", u"abbInFrameBack", u"abbInFrameNext", u"abbInFrameEnd",
    u"cbCutK",          u"abbAreaResize", u"cbScale",        u"MkFrm",          u"abbCutS",
    u"abbCutE",         u"abbExecute",    u"abbOutPreStop",  u"abbOutPrePlay",  u"abbOutPrePause",
    u"abbOutPreRep",    u"abbOutPreBack", u"abbOutPreNext",  u"abbOutPreDel",   u"abbOutPreClr",
    u"cbEffect",        u"cbDither",      u"abbUndo",        u"abbDesideEfA",   u"Memo1",
    u"cbFEffect",       u"cbFColor",      u"cbFontB",        u"abbUndo2",       u"abbInsFont",
    u"abbInsFontA",     u"abbExport"};
// Same guard as for the captions. The Cancel button of long work is not in this table and gets its
// hint in step 8.
static_assert(std::size(kHintKeys) == 42);

// Sets the text of the control with this object name, by the means its type needs. A page has no
// text of its own, so its title goes to the tab. For a name that matches no widget, every cast
// gives null and nothing happens.
void SetCaption(TForm1& form, const QString& name, const QString& text) {
  if (QWidget* page = form.PageControl1->findChild<QWidget*>(name); page != nullptr) {
    const int index = form.PageControl1->indexOf(page);
    // The search also finds controls lying on a page. For "TabSheet2" indexOf gives 1 and the tab
    // is renamed; for "Label2" it gives -1, because a label is not a page, and the code goes on to
    // the type checks below.
    if (index >= 0) {
      form.PageControl1->setTabText(index, text);
      return;
    }
  }
  QWidget* w = form.findChild<QWidget*>(name);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(text);
  } else if (auto* panel = qobject_cast<TPanel*>(w)) {
    panel->SetCaption(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  }
}

}  // namespace

// Opens the catalogue on first use and then returns the same object. Don't keep the reference
// across a call of ApplyMessageCatalogue, which replaces that object.
const MessageCatalogue& TForm1::Texts() const {
  if (!messages_) messages_ = std::make_unique<const MessageCatalogue>(CompanionPath(u".MSG"_s));
  return *messages_;
}

// Replaces the start texts from BuildControls, which therefore has to run first.
// ApplyAccessibleNames copies texts set here, so it gives names in the right language only when it
// runs afterwards.
void TForm1::ApplyMessageCatalogue() {
  // 1. Open.
  messages_ = std::make_unique<const MessageCatalogue>(CompanionPath(u".MSG"_s));
  // Refers to the object held by messages_, which stays open after this method returns and is what
  // Texts() hands out from then on.
  const MessageCatalogue& catalogue = *messages_;
  const auto caption = [&catalogue](const QString& key) {
    return catalogue.text(u"Caption"_s, key);
  };

  // 2. Default font.
  DefaultFontName = catalogue.text(u"Application"_s, u"DefaultFont"_s, u"FixedSys"_s);

  // 3. Fixed tables; entries beyond a table are refused.
  catalogue.fillTable(QString::fromUtf16(kErrorSection), ErrorText.text);
  // Read separately because it lives in another section than the numbered error texts.
  ErrorText.noMemory = catalogue.text(u"DialogMessage"_s, u"NoMemory"_s);
  catalogue.fillTable(u"Messages"_s, InsertPosText);
  catalogue.fillTable(u"File"_s, FileTypeText);

  // 4. Selection lists.
  const std::pair<const char16_t*, QComboBox*> lists[] = {
      {u"Effect", cbEffect},      {u"Dithering", cbDither},  {u"Animation", cbCutK}, {u"FontColor", cbFColor},
      {u"FontEffect", cbFEffect}, {u"FontBGColor", cbFontB}, {u"Scale", cbScale}};
  // addItems appends, so this counts on the boxes being empty, as BuildControls leaves them; a
  // second run would list each entry twice. Adding to an empty box also selects its first entry,
  // which emits a change signal if a slot is already connected.
  for (const auto& [section, box] : lists) box->addItems(catalogue.list(QString::fromUtf16(section)));

  // 5. Control captions.
  for (const char16_t* key : kCaptionKeys) {
    const QString name = QString::fromUtf16(key);
    SetCaption(*this, name, caption(name));
  }

  // 6. Other texts.
  PictureDialogTitle = caption(u"LEADDlg1"_s);
  SaveDialogTitle = caption(u"SaveDialog1"_s);
  OpenDialogTitle = caption(u"OpenDialog1"_s);
  PreviewCaption = caption(u"FilePreview"_s);
  RecentNoneText = caption(u"RecentNone"_s);
  RecentClearText = caption(u"RecentClear"_s);
  EndConfirmCaption = caption(u"EndConfirm"_s);
  // The same key as the line above but from another section: Caption holds the title of the
  // question, DialogMessage its text.
  EndConfirmText = catalogue.text(u"DialogMessage"_s, u"EndConfirm"_s);
  // Set through the pointers because SetCaption looks for widgets only, and a QAction is not one.
  Help1->setText(caption(u"HelpBtn1"_s));
  About1->setText(caption(u"HelpBtn2"_s));
  StartPosText = caption(u"StartPos"_s);
  EndPosText = caption(u"EndPos"_s);
  ExportText.title = caption(u"ExportTitle"_s);
  ExportText.gifType = caption(u"ExportGif"_s);
  ExportText.apngType = caption(u"ExportApng"_s);
  ExportText.failed = catalogue.text(u"DialogMessage"_s, u"ExportFailed"_s);
  // Filled by position, so the order has to match the fields of `options`. Only the last two texts
  // have a fallback, "OK" and "Cancel".
  ExportText.options = {caption(u"ExportOptions"_s), caption(u"ExportScale"_s), caption(u"ExportLook"_s),
                        caption(u"ExportPlain"_s),   caption(u"ExportDots"_s),  catalogue.text(u"Caption"_s, u"ConfirmOK"_s, u"OK"_s),
                        catalogue.text(u"Caption"_s, u"ConfirmCANCEL"_s, u"Cancel"_s)};

  // 7. Hints.
  for (const char16_t* key : kHintKeys) {
    // Here the key is the object name itself, so one loop is enough. A name without a widget is
    // skipped.
    const QString name = QString::fromUtf16(key);
    if (QWidget* w = findChild<QWidget*>(name); w != nullptr) w->setToolTip(catalogue.text(u"Hint"_s, name));
  }

  // 8. Captions of the captioned buttons.
  const std::pair<const char16_t*, TABitBtn*> buttons[] = {
      {u"Delete", abbOutPreDel}, {u"Clear", abbOutPreClr},  {u"Restore", abbAreaResize}, {u"Start", abbCutS},
      {u"End", abbCutE},         {u"Execute", abbExecute},  {u"Undo", abbUndo},          {u"Undo2", abbUndo2},
      {u"Submit", abbDesideEfA}, {u"OneFrame", abbInsFont}, {u"AllFrame", abbInsFontA}};
  // These keys are words such as "Submit", not object names, so each needs its button beside it in
  // the table.
  for (const auto& [key, button] : buttons)
    button->setText(catalogue.text(u"Buttons"_s, QString::fromUtf16(key)));
  // Not a TABitBtn, so it cannot stand in the table above.
  btnCancelWork->setText(catalogue.text(u"Buttons"_s, u"CancelWork"_s));
  btnCancelWork->setToolTip(catalogue.text(u"Hint"_s, u"btnCancelWork"_s));
  WorkingText = catalogue.text(u"DialogMessage"_s, u"Working"_s);

  // 9. The catalogue closes with `catalogue`.
}

}  // namespace pv
