// The main window's life cycle, catalogue application, controller wiring and help commands.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <utility>

#include "colour/colour_conversion.h"
#include "settings/settings.h"
#include "storage/pending_file.h"
#include "support/write_faults.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/panel.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Buttons that must stay without text when the catalogue holds no caption for them, gathered so
// that one loop can check them.
std::vector<TABitBtn*> CaptionedButtons(TForm1& f) {
  return {f.abbOutPreDel, f.abbOutPreClr, f.abbAreaResize, f.abbCutS,    f.abbCutE,    f.abbExecute,
          f.abbUndo,      f.abbUndo2,     f.abbDesideEfA,  f.abbInsFont, f.abbInsFontA};
}

TEST_F(WindowTest, OpensWithTheDefaultsWithoutASettingsFile) {
  // The fresh folder holds neither settings nor catalogue, so the values below are the built-in
  // ones.
  TForm1& f = Open();
  EXPECT_EQ(Form1, &f);
  EXPECT_EQ(f.size(), QSize(720, 571));
  EXPECT_EQ(f.pos(), QPoint(100, 100));
  EXPECT_EQ(f.windowTitle(), u"Default Caption"_s);
  EXPECT_FALSE(f.windowState() & Qt::WindowMaximized);

  EXPECT_EQ(f.ViewWidth, 203);
  EXPECT_EQ(f.ViewHeight, 55);
  for (const FrameRect* cut : {&f.Doc().StartCut(), &f.Doc().EndCut()}) {
    // QRect built from two corners includes both, so a rectangle of 203 x 55 at the origin means
    // Right = 202 and Bottom = 54. The cut's edges are therefore inclusive, as the status texts
    // below also show.
    EXPECT_EQ(QRect(QPoint(cut->Left, cut->Top), QPoint(cut->Right, cut->Bottom)), QRect(0, 0, 203, 55));
    EXPECT_EQ(cut->FrameNo, 1);
    EXPECT_EQ(cut->Zoom, 100);
  }
  EXPECT_EQ(f.Doc().EndCut().Kind, 1);
  EXPECT_EQ(f.Doc().TextFrame().Kind, 2);
  // Inclusive edges again: 16 x 16 means Right = 15 and Bottom = 15.
  EXPECT_EQ(QRect(QPoint(f.Doc().TextFrame().Left, f.Doc().TextFrame().Top),
                  QPoint(f.Doc().TextFrame().Right, f.Doc().TextFrame().Bottom)),
            QRect(0, 0, 16, 16));
  EXPECT_EQ(f.StatusText(0), u"Start 1:(0,0)-(202,54)"_s);
  EXPECT_EQ(f.StatusText(1), u"End 1:(0,0)-(202,54)"_s);
  EXPECT_EQ(f.StatusText(2), u"Font :(0,0)-(5,7)"_s);
  EXPECT_TRUE(f.StartCutNotPlaced);
  EXPECT_TRUE(f.EndCutNotPlaced);

  EXPECT_EQ(f.Doc().MonoColorCode(), 63);
  EXPECT_EQ(f.udGetFrm->Max(), 90);
  EXPECT_EQ(f.udGetFrm->Position(), 30);
  EXPECT_EQ(f.MkFrm->text(), u"30"_s);
  EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet1);
  EXPECT_EQ(f.LeadIn.paintSizeMode(), 4);
  EXPECT_EQ(f.LeadIn.drawMode(), 7);
  EXPECT_EQ(f.LeadIn.drawPenWidth(), 2);
  // Only the low 24 bits are compared; the top byte may hold anything.
  EXPECT_EQ(f.LeadIn.backColor() & 0xFFFFFFu, 0x4D4C4Bu);
  EXPECT_FALSE(f.Image1_2->isHidden());
  EXPECT_TRUE(f.Image1->isHidden());
  EXPECT_TRUE(f.Image1_3->isHidden());
  EXPECT_TRUE(f.cbFontB->isHidden());
  EXPECT_TRUE(f.Label18->isHidden());
  EXPECT_FALSE(f.TimerIn->isActive());
  EXPECT_EQ(f.TimerIn->interval(), 100);
  for (TTrackBar* t : {f.tbRed, f.tbGreen, f.tbBlue}) EXPECT_EQ(t->value(), 3);
  EXPECT_TRUE(f.ckFix->isChecked());
  EXPECT_FALSE(f.ckLink->isChecked());

  // Without a catalogue: the defaults of the catalogue's few non-empty keys, and no list items.
  EXPECT_EQ(f.DefaultFontName, u"FixedSys"_s);
  EXPECT_EQ(f.ConfirmDialogTexts().caption, u"Confirm"_s);
  EXPECT_EQ(f.ConfirmDialogTexts().cancel, u"CANCEL"_s);
  EXPECT_EQ(f.cbScale->count(), 0);
  EXPECT_EQ(f.cbScale->currentIndex(), -1);
  EXPECT_TRUE(f.abbExecute->text().isEmpty());
}

TEST_F(WindowTest, AtStartOnlyImportAndLoadAreEnabled) {
  TForm1& f = Open();
  std::vector<QString> enabled;
  // Collects the names group by group, so the comparison below checks the order of the groups as
  // well as which commands are enabled. A new command that starts enabled has to be added to the
  // expected list.
  for (int g = 0; g < CommandStateController::kGroups; ++g) {
    for (QWidget* w : f.CommandGroup(g)) {
      if (w->isEnabled()) enabled.push_back(w->objectName());
    }
  }
  EXPECT_EQ(enabled, (std::vector<QString>{u"abbInPic"_s, u"abbFLoad"_s}));
  EXPECT_TRUE(f.tbEffect->isHidden());
  EXPECT_FALSE(f.abbAreaResize->isEnabled());
  EXPECT_TRUE(f.abbOutPreRep->isEnabled());
  EXPECT_TRUE(f.abbEnd->isEnabled());
}

TEST_F(WindowTest, OneFrameToMakeEndsTheEditingOfTheEndCut) {
  TForm1& f = Open();
  int forced = 0;
  f.onEndCutForcedUp = [&] {
    ++forced;
    // Checked inside the handler because the order matters: a handler that still saw the button
    // down would take the end cut as being edited.
    EXPECT_FALSE(f.abbCutE->Down()) << "released before its handler runs";
  };
  f.abbCutE->SetDown(true);
  f.udGetFrm->SetPosition(1);
  // The new count has to be set before the update is asked for. The button was pressed above, so
  // the update has something to release, and the release must be reported exactly once.
  f.UpdateCommandState(evFramesToMake);
  EXPECT_EQ(forced, 1);
  EXPECT_FALSE(f.abbCutE->isEnabled());
}

TEST_F(WindowTest, OpensMaximisedAndWritesThatBackAtClose) {
  WriteFile(u"picvane.INI"_s, "[MainForm]\nTop=20\nLeft=30\nInitMax=1\nCaption=Mine\n");
  TForm1& f = Open();
  EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
  EXPECT_EQ(f.windowTitle(), u"Mine"_s);
  // No answer is queued for the close query; the scripted default lets the window close.
  EXPECT_TRUE(f.close());
  const Settings back = ReadSettings(IniPath());
  EXPECT_TRUE(back.initMax);
  EXPECT_EQ(back.caption, u"Mine"_s);
}

// Settings that cannot be written at close are named with their cause, in the catalogue's words.
TEST_F(WindowTest, TheSettingsNotSavedBoxNamesTheCause) {
  UseShippedCatalogue();
  TForm1& f = Open();
  {
    // The fault covers only the close. Opening has already finished, and the block ends it before
    // the results are read.
    const WriteFaultScope full({WriteStep::kWrite, 1, ENOSPC});
    EXPECT_TRUE(f.close());
  }
  int said = 0;
  for (const PromptCall& box : prompts.callsOf(PromptCall::kMessageBox)) {
    // The close query is a message box too, so only boxes with the note's opening words are
    // counted.
    if (!box.text.startsWith(u"設定を保存できません: "_s)) continue;
    ++said;
    // The cause in brackets is the text for ENOSPC, the error injected above.
    EXPECT_TRUE(box.text.endsWith(u"picvane.INI (デバイスの空き領域がありません)"_s))
        << box.text.toStdString();
  }
  EXPECT_EQ(said, 1);
}

// Both choices are off at start, come from [Options] and go back there at a confirmed close; the
// stable choice joins the dithering choice, the dots view reaches the three mono views.
TEST_F(WindowTest, StableAndDotsChoicesComeFromAndGoBackToTheSettings) {
  UseShippedCatalogue();  // the dithering list's items
  {
    // The block ends the reference's life before form.reset() destroys the window it names.
    TForm1& f = Open();
    EXPECT_FALSE(f.ckStable->isChecked());
    EXPECT_FALSE(f.ckDots->isChecked());
    EXPECT_EQ(f.CurrentDither(), DitherChoice{});
    EXPECT_FALSE(f.LeadMonoView->dotsLook().isValid());
  }
  form.reset();
  // Written only after the first window is gone, so the second one starts from this file.
  WriteFile(u"picvane.INI"_s, "[Options]\nStableFrames=1\nDotsView=1\n");
  TForm1& f = Open();
  EXPECT_TRUE(f.ckStable->isChecked());
  EXPECT_TRUE(f.ckDots->isChecked());
  // The members are the method, the serpentine choice and the stable choice, as the clicks further
  // down show: only the third is on here.
  EXPECT_EQ(f.CurrentDither(), (DitherChoice{DitherMethod::kBurkes, false, true}));
  // The look is the panel's size while the dots view is on and an invalid QSize while it is off.
  for (const LeadView* view : {f.LeadMonoView, f.LeadEfMonoView, f.LeadFontView})
    EXPECT_EQ(view->dotsLook(), QSize(f.Panel().width, f.Panel().height));
  EXPECT_FALSE(f.LeadColorView->dotsLook().isValid()) << "the colour views stay as they are";

  f.ckDots->click();
  EXPECT_FALSE(f.LeadMonoView->dotsLook().isValid());
  // Stable was on, so this click turns it off, and the next turns serpentine on: {true, false}.
  // The second click on stable gives {true, true}.
  f.ckStable->click();
  f.ckSerpentine->click();
  EXPECT_EQ(f.CurrentDither(), (DitherChoice{DitherMethod::kBurkes, true, false}));
  f.ckStable->click();
  EXPECT_EQ(f.CurrentDither(), (DitherChoice{DitherMethod::kBurkes, true, true}));
  EXPECT_TRUE(f.close());
  const Settings back = ReadSettings(IniPath());
  EXPECT_TRUE(back.stableFrames);
  // The file said DotsView=1, so false here shows that the close wrote the changed choice.
  EXPECT_FALSE(back.dotsView);
}

// The optimised method's eye width: [Options] EyeSigma within its range, the default otherwise;
// closing does not write it.
TEST_F(WindowTest, TheEyeWidthComesFromTheSettingsWithinItsRange) {
  UseShippedCatalogue();  // the dithering list's items
  // 0.5 is still accepted, while 0.4 and 3.5 lie outside. A value out of range is replaced by the
  // default, not moved to the nearest limit, and text that is no number is treated the same way.
  const std::pair<const char*, float> cases[] = {{"2.5", 2.5f},
                                                 {"0.5", 0.5f},
                                                 {"0.4", kDefaultEyeSigma},
                                                 {"3.5", kDefaultEyeSigma},
                                                 {"wide", kDefaultEyeSigma}};
  for (const auto& [written, expected] : cases) {
    SCOPED_TRACE(written);
    // The previous window goes before the file is replaced, so each case is read by a window of
    // its own.
    form.reset();
    WriteFile(u"picvane.INI"_s, QByteArray("[Options]\nEyeSigma=") + written + "\n");
    TForm1& f = Open();
    EXPECT_EQ(f.CurrentDither().eyeSigma, expected);
  }
  // form still holds the window of the last case, "wide". It works with the default width, yet the
  // close must not put that number in place of the user's text.
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(ReadFile(u"picvane.INI"_s).contains("EyeSigma=wide")) << "kept as the user wrote it";
}

TEST_F(WindowTest, TheReadAheadBudgetComesFromTheSettings) {
  Open();
  EXPECT_EQ(form->Doc().Inputs().ReadAheadBudget(), TFrameControl::DefaultReadAheadBudget());
  EXPECT_TRUE(form->Doc().Inputs().ReadAhead());
  // The budget is read when a window opens, so the new setting needs a second window.
  form.reset();
  WriteFile(u"picvane.INI"_s, "[Memory]\nReadAheadBudgetMB=300\n");
  // The setting counts units of 1024 * 1024 bytes: 300 becomes 314,572,800. Starting the product
  // from a qint64 keeps the whole calculation in 64 bits.
  EXPECT_EQ(Open().Doc().Inputs().ReadAheadBudget(), qint64{300} * 1024 * 1024);
}

TEST_F(WindowTest, CancelAtTheCloseQueryKeepsTheWindowAndWritesNothing) {
  UseShippedCatalogue();
  const QByteArray ini = "[MainForm]\nTop=5\n";
  WriteFile(u"picvane.INI"_s, ini);
  TForm1& f = Open();
  // Puts the window somewhere other than Top=5, so a file written in spite of the cancel would
  // differ from the one compared below.
  f.move(300, 200);
  // The answer has to wait in the queue before close() asks its question.
  prompts.queueMessageBox(kResultCancel);
  EXPECT_FALSE(f.close());
  EXPECT_EQ(ReadFile(u"picvane.INI"_s), ini);
  const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 1u) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].text, u"Picvane を終了しますか？"_s);
  EXPECT_EQ(boxes[0].caption, u"終了の確認"_s);
  EXPECT_EQ(boxes[0].style, kBoxOkCancel);
}

TEST_F(WindowTest, OkAtTheCloseQueryWritesTheSettingsBack) {
  WriteFile(u"picvane.INI"_s, "[Panel]\nWidth=128\n[Green]\nColors=2\n");
  TForm1& f = Open();
  // Position, caption and folder are changed after opening, so finding them in the file proves
  // that the close wrote them, not that the old values survived.
  f.move(150, 120);
  f.setWindowTitle(u"Renamed"_s);
  f.DirPicIn = Path(u"pictures"_s);
  EXPECT_TRUE(f.close());
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 1);
  const Settings back = ReadSettings(IniPath());
  EXPECT_EQ(back.left, 150);
  EXPECT_EQ(back.top, 120);
  EXPECT_EQ(back.caption, u"Renamed"_s);
  EXPECT_FALSE(back.initMax);
  EXPECT_EQ(back.dirPicIn, Path(u"pictures"_s));
  // The user's panel values are still in the file after the close, though that section is not
  // rewritten.
  EXPECT_EQ(back.panel.width, 128);
  EXPECT_EQ(back.panel.green.count, 2);
  const QByteArray text = ReadFile(u"picvane.INI"_s);
  // The test's own file held only Colors=2, so a line with 4 can only have come from the close.
  EXPECT_TRUE(text.contains("Colors=4"));
  EXPECT_FALSE(text.contains("Height")) << "the Panel section is never written";
  EXPECT_EQ(f.Confirm, nullptr) << "the confirmation dialog is released";
}

TEST_F(WindowTest, AFatalErrorEndsWithoutTheCloseQueryAndWritesNothing) {
  UseShippedCatalogue();
  const QByteArray ini = "[MainForm]\nTop=5\n";
  WriteFile(u"picvane.INI"_s, ini);
  TForm1& f = Open();
  int ended = 0;
  // Counts the request to end instead of carrying it out, so the test can look at the window
  // afterwards.
  f.terminateApplication = [&] { ++ended; };
  const std::runtime_error error("boom");
  // Two errors in a row must give one box and one request to end: the second arrives when the
  // window already counts as terminated.
  f.AppException(nullptr, &error);
  f.AppException(nullptr, &error);  // the application is ending already
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(f.Terminated());
  ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1);
  const PromptCall box = prompts.callsOf(PromptCall::kMessageBox)[0];
  EXPECT_EQ(box.text, u"予期しないエラーが発生しました。\r\nプログラムを終了します。"_s);
  EXPECT_EQ(box.style, kBoxOk | kBoxIconError);

  // After a fatal error the close goes through without a question and leaves the settings file
  // byte for byte as it was.
  EXPECT_TRUE(f.close());
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 1) << "no close query";
  EXPECT_EQ(ReadFile(u"picvane.INI"_s), ini);
}

TEST_F(WindowTest, AFatalErrorEndsTheMessageLoopWithAFailingStatus) {
  TForm1& f = Open();
  // Open() installed a function that does nothing; clearing it brings the real ending into play,
  // which this test needs.
  f.terminateApplication = nullptr;  // the application's own ending
  const std::runtime_error error("boom");
  // The error has to come from inside the loop: an exit requested before exec() has started has no
  // effect, and the loop would then run on. The timer fires once exec() is processing events.
  QTimer::singleShot(0, &f, [&f, &error] { f.AppException(nullptr, &error); });
  const int status = QCoreApplication::exec();
  // Checked apart from the constant, since a kFatalExitStatus of 0 would satisfy the next line and
  // still report success to the caller.
  EXPECT_NE(status, 0);
  EXPECT_EQ(status, kFatalExitStatus);
}

TEST_F(WindowTest, TheShippedCatalogueFillsTheWindow) {
  // The catalogue must lie beside the executable before Open(), because the window takes its texts
  // from it while it is built.
  UseShippedCatalogue();
  TForm1& f = Open();
  EXPECT_EQ(f.PageControl1->tabText(0), u"   入力画像   "_s);
  EXPECT_EQ(f.PageControl1->tabText(1), u"     効果     "_s);
  EXPECT_EQ(f.ckLink->text(), u"開始枠と終了枠をリンク"_s);
  EXPECT_EQ(f.Label5->text(), u"取込みフレーム数"_s);
  EXPECT_EQ(f.abbCutS->text(), u"スタート"_s);
  EXPECT_EQ(f.abbInsFont->text(), u"１フレーム"_s);
  EXPECT_EQ(f.abbCutE->toolTip(), u"終了位置を指定"_s);
  // The placeholder must still be in the tooltip as it is shown, not replaced or stripped on
  // loading.
  EXPECT_TRUE(f.abbDelPic->toolTip().contains(u"%f"_s));
  EXPECT_EQ(f.cbEffect->count(), 7);
  // Compared with the constant, so a dithering method added without its catalogue item fails here.
  EXPECT_EQ(f.cbDither->count(), pv::kDitherMethodCount);  // one item for every choice
  EXPECT_EQ(f.cbCutK->count(), 8);
  EXPECT_EQ(f.cbFEffect->count(), 5);
  EXPECT_EQ(f.cbScale->currentText(), u"100"_s);
  EXPECT_EQ(f.cbFontB->currentIndex(), 3);
  EXPECT_EQ(f.cbDither->currentIndex(), 0);
  EXPECT_EQ(f.Help1->text(), u"ヘルプ"_s);
  EXPECT_EQ(f.ConfirmDialogTexts().cancel, u"キャンセル"_s);
  EXPECT_EQ(f.InsertPosText[3], u"現在のフレームの後"_s);
  EXPECT_EQ(f.FileTypeText[0], u"全ての対応ファイル"_s);
  EXPECT_EQ(f.StartPosText.isEmpty(), false);
  // A message missing from the shipped catalogue would give the user an empty error text; the
  // index printed on failure tells which one.
  for (size_t i = 0; i < f.ErrorText.text.size(); ++i) EXPECT_FALSE(f.ErrorText.text[i].isEmpty()) << i;
}

TEST_F(WindowTest, ACatalogueWithoutSectionsLeavesTheirTextsEmpty) {
  // The lists have gaps on purpose. Items sets the length, and a number without an entry becomes
  // an empty text: [Effect] has 3 items of which the second is blank, and error 5 is empty
  // although 13 is filled.
  WriteFile(u"picvane.MSG"_s,
            "[Effect]\nItems=3\n0=a\n2=c\n"
            "[Errors]\nItems=20\n0=zero\n1=one\n13=thirteen\n15=beyond\n"
            "[Caption]\nLabel2=Number\nTabSheet1=\"  x  \"\n"
            "[Hint]\nabbInPic=Import\n");
  TForm1& f = Open();
  for (TABitBtn* b : CaptionedButtons(f)) EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
  ASSERT_EQ(f.cbEffect->count(), 3);
  EXPECT_EQ(f.cbEffect->itemText(1), QString());
  EXPECT_EQ(f.cbEffect->itemText(2), u"c"_s);
  EXPECT_EQ(f.ErrorText.text[13], u"thirteen"_s);
  EXPECT_TRUE(f.ErrorText.text[5].isEmpty());
  EXPECT_EQ(f.Label2->text(), u"Number"_s);
  EXPECT_TRUE(f.Label3->text().isEmpty());
  EXPECT_EQ(f.Label6->text(), u"%"_s) << "not a catalogue key";
  // The quotes around the value are dropped and the spaces inside them kept, which is how a tab
  // caption can be padded.
  EXPECT_EQ(f.PageControl1->tabText(0), u"  x  "_s);
  EXPECT_TRUE(f.PageControl1->tabText(1).isEmpty());
  EXPECT_EQ(f.abbInPic->toolTip(), u"Import"_s);
  EXPECT_TRUE(f.abbExecute->toolTip().isEmpty());
  // Without a section the scale list has no items, so nothing can be selected. The effect list has
  // three and starts at the first.
  EXPECT_EQ(f.cbScale->currentIndex(), -1);
  EXPECT_EQ(f.cbEffect->currentIndex(), 0);
}

TEST_F(WindowTest, FontListPreselectsTheDefaultFontOrTheFirst) {
  const QStringList families = QFontDatabase::families();
  // With a single family the first and the last row would be the same, and the two halves of this
  // test could not be told apart.
  ASSERT_GE(families.size(), 2);
  WriteFile(u"picvane.MSG"_s, "[Application]\nDefaultFont=No Such Font Anywhere\n");
  Open();
  EXPECT_EQ(form->FontList->count(), families.size());
  // A font that is not installed leaves the first row selected, not an empty selection.
  EXPECT_EQ(form->FontList->currentRow(), 0);
  form.reset();

  // The family name goes into the catalogue as UTF-8, so names outside ASCII are matched too.
  WriteFile(u"picvane.MSG"_s, "[Application]\nDefaultFont=" + families.last().toUtf8() + "\n");
  Open();
  EXPECT_EQ(form->FontList->currentRow(), families.size() - 1);
  EXPECT_EQ(form->FontList->font().pointSize(), 12);
  form.reset();

  // The font's other name: Qt lists IPA Gothic as "IPAGothic" outside a Japanese locale.
  const qsizetype listed = families.indexOf(u"IPAGothic"_s);
  // The skip leaves the test here; the checks above have run by then and still count.
  if (listed < 0) GTEST_SKIP() << "the locale lists IPA Gothic under another name";
  WriteFile(u"picvane.MSG"_s, "[Application]\nDefaultFont=IPAゴシック\n");
  Open();
  // The catalogue gives the Japanese name and the list shows the Latin one, so a plain comparison
  // of texts would not find this row.
  EXPECT_EQ(form->FontList->currentRow(), listed);
}

TEST_F(WindowTest, PreviewsAreSizedToTheViewShape) {
  TForm1& f = Open();
  for (LeadView* v : {f.LeadColorView, f.LeadMonoView, f.LeadEfColorView, f.LeadEfMonoView}) {
    // The preview keeps the 203 x 55 shape at a width of 254: 254 * 55 / 203 is 68.8, cut down to
    // 68. A change of the view area changes the height with it.
    EXPECT_EQ(v->geometry(), QRect(1, 6, 254, 68)) << v->objectName().toStdString();
    // The bitmap keeps the view's own size; only the widget showing it is scaled.
    EXPECT_EQ(v->lead().bitmap().size(), QSize(203, 55));
  }
  for (TPanel* holder : {f.Panel12, f.Panel22, f.Panel26, f.Panel27}) {
    // 256 x 80 around a preview of 254 x 68 at (1, 6) leaves 1 pixel at each side and 6 above and
    // below.
    EXPECT_EQ(holder->size(), QSize(256, 80));
    EXPECT_EQ(holder->x(), 12);
  }
  // The text page shows the view at exactly twice its size: 2 * 203 = 406 and 2 * 55 = 110.
  EXPECT_EQ(f.LeadFontView->geometry(), QRect(10, 1, 406, 110));
  EXPECT_EQ(f.LeadFont.bitmap().size(), QSize(203, 55));
}

TEST_F(WindowTest, AViewAreaWithoutExtentGivesEmptyPreviews) {
  // The left edge lies to the right of the right edge, which must count as no extent and not as a
  // negative width.
  WriteFile(u"picvane.INI"_s, "[Panel]\nViewLeft=50\nViewRight=40\n");
  TForm1& f = Open();
  EXPECT_EQ(f.LeadColorView->size(), QSize(0, 0));
  EXPECT_FALSE(f.LeadColor.hasBitmap());
}

TEST_F(WindowTest, ViewEdgesAtTheEndsOfTheIntegerRangeAreLimited) {
  // Right minus left would be 4,294,967,295 here, more than an int holds, so the limit has to
  // apply without the plain int subtraction. Top and bottom are swapped, which gives the height 0
  // instead of a negative number.
  WriteFile(
      u"picvane.INI"_s,
      "[Panel]\nViewLeft=-2147483648\nViewRight=2147483647\nViewTop=2147483647\nViewBottom=-2147483648\n");
  TForm1& f = Open();
  EXPECT_EQ(f.ViewWidth, kMaxViewSide);
  EXPECT_EQ(f.ViewHeight, 0);
  // The right edge is inclusive, so it is one less than the width.
  EXPECT_EQ(f.Doc().StartCut().Right, kMaxViewSide - 1);
  EXPECT_FALSE(f.LeadColor.hasBitmap()) << "a view without height gives no preview";
}

TEST_F(WindowTest, HelpWithoutTheHelpFileAndAFailingWebPageShowTheShellCode) {
  // An address of the test's own shows that the button takes its target from the settings.
  WriteFile(u"picvane.INI"_s, "[URL]\nAnimeURL=https://picvane.example/more\n");
  TForm1& f = Open();
  // The fixture's shell finds neither target in the program's folder: code 2.
  const std::pair<std::function<void()>, QString> commands[] = {
      {[&f] { f.Help1->trigger(); }, u"Picvane.html"_s},
      {[&f] { f.abbHPAccess->click(); }, u"https://picvane.example/more"_s},
  };
  for (const auto& [command, target] : commands) {
    // Calls pile up in the prompts, so they are cleared before each command; otherwise the second
    // round would count the first one's as well.
    prompts.clearCalls();
    command();
    const auto shell = prompts.callsOf(PromptCall::kShellOpen);
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0].text, target);
    const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
    ASSERT_EQ(boxes.size(), 1u) << target.toStdString();
    EXPECT_EQ(boxes[0].text, u"Error:2"_s);
    EXPECT_EQ(boxes[0].caption, u"Error"_s);
    EXPECT_EQ(boxes[0].style, 0);
  }

  // With the file in place the scripted shell answers 33, and the same menu command must now stay
  // silent.
  WriteFile(u"Picvane.html"_s, "<html></html>");
  prompts.clearCalls();
  f.Help1->trigger();
  EXPECT_EQ(prompts.count(PromptCall::kShellOpen), 1);
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
}

TEST_F(WindowTest, AnEmptyWebAddressIsPassedOnAndNotReported) {
  WriteFile(u"picvane.INI"_s, "[URL]\nAnimeURL=\n");
  TForm1& f = Open();
  // An empty setting must reach the shell as it is, with no built-in address put in its place.
  f.abbHPAccess->click();
  const auto shell = prompts.callsOf(PromptCall::kShellOpen);
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_TRUE(shell[0].text.isEmpty());
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
}

TEST_F(WindowTest, AboutReadsItsCaptionEachTimeItOpens) {
  UseShippedCatalogue();
  TForm1& f = Open();
  f.About1->trigger();
  auto about = prompts.callsOf(PromptCall::kAbout);
  ASSERT_EQ(about.size(), 1u);
  EXPECT_EQ(about[0].caption, u"バージョン情報"_s);
  EXPECT_EQ(about[0].text, u"Picvane Ver1.2.7.0"_s);

  // The catalogue is replaced while the window is open. The About caption follows at the next
  // opening, whereas the tab keeps its text because captions are applied only when the window is
  // built.
  WriteFile(u"picvane.MSG"_s, "[Caption]\nAboutTitle=Changed\nTabSheet1=Other\n");
  f.About1->trigger();
  about = prompts.callsOf(PromptCall::kAbout);
  // The calls were not cleared, so the second opening is entry 1.
  ASSERT_EQ(about.size(), 2u);
  EXPECT_EQ(about[1].caption, u"Changed"_s);
  EXPECT_EQ(f.PageControl1->tabText(0), u"   入力画像   "_s) << "the window's captions stay";
}

TEST_F(WindowTest, TheHelpMenuOpensBelowTheHelpButton) {
  TForm1& f = Open();
  // frameGeometry() includes the window's frame and height() does not. The difference moves the
  // button's position from the client area to the screen.
  const int frame = f.frameGeometry().height() - f.height();
  EXPECT_EQ(f.HelpMenuPoint(), QPoint(f.x() + f.abbHelp->x(), f.y() + frame + f.abbHelp->height()));
}

TEST_F(WindowTest, WithoutASettingsFileBesideItTheSettingsLiveInTheUsersFolder) {
  // SetUp pointed XDG_CONFIG_HOME at the config folder inside the test's own one, so this is where
  // the user's settings land.
  const QString userIni = Path(u"config/picvane/picvane.INI"_s);
  {
    TForm1& f = Open();
    f.move(140, 110);
    EXPECT_TRUE(f.close());
  }
  EXPECT_FALSE(QFile::exists(IniPath()));
  ASSERT_TRUE(QFile::exists(userIni));
  EXPECT_EQ(ReadSettings(userIni).left, 140);
  // The first window is gone before the second opens, so the position can only come from the file.
  form.reset();
  EXPECT_EQ(Open().x(), 140) << "the second start reads them back";
}

TEST_F(WindowTest, SettingsThatCannotBeWrittenAreToldOnceInABoxAndTheWindowStillCloses) {
  UseShippedCatalogue();
  // A plain file takes the folder's name, so the folder cannot be created and every attempt to
  // save there fails.
  WriteFile(u"config"_s, "a file where the settings folder would be");
  TForm1& f = Open();
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0) << "not before the window is up";
  // The note waits for the event loop; handling the pending events brings it up.
  QCoreApplication::processEvents();
  const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 1u) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].text,
            u"設定を保存できません: "_s + QDir::toNativeSeparators(Path(u"config/picvane/picvane.INI"_s)));
  EXPECT_EQ(boxes[0].style, kBoxOk | kBoxIconWarning);
  EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty()) << "nothing over the status panels";
  prompts.queueMessageBox(kResultOk);  // the close query
  // The save fails here again, but the user has been told already: two boxes in all, the note from
  // the start and the close query.
  EXPECT_TRUE(f.close());
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 2) << "the close query, and no second note";
}

TEST_F(WindowTest, SettingsThatFailOnlyAtTheCloseAreToldThen) {
  UseShippedCatalogue();
  TForm1& f = Open();
  // Gives a note that might be waiting from the start its chance to appear, so that the zero below
  // means something.
  QCoreApplication::processEvents();
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
  // The folder is swapped for a file only now, so the first failure comes at the close. The
  // removal also reports success if the folder was never created.
  ASSERT_TRUE(QDir(Path(u"config"_s)).removeRecursively());
  WriteFile(u"config"_s, "a file where the settings folder would be");
  EXPECT_TRUE(f.close());
  const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 2u);  // the close query, then the note
  EXPECT_TRUE(boxes[1].text.startsWith(u"設定を保存できません: "_s)) << boxes[1].text.toStdString();
}

// A disk that fills up or fails while the settings are written at close: the old file stays whole,
// no temporary file is left, the note says so and the window closes.
TEST_F(WindowTest, SettingsThatFailToWriteAtCloseKeepTheOldFile) {
  UseShippedCatalogue();
  const QByteArray ini = "[MainForm]\nTop=5\nLeft=7\n";
  // The faults strike at different steps of the save: writing the data, syncing it and renaming
  // the finished file. The old file has to survive each one.
  const WriteFault faults[] = {{WriteStep::kWrite, 1, ENOSPC},
                               {WriteStep::kWrite, 1, EIO},
                               {WriteStep::kSync, 1, EIO},
                               {WriteStep::kRename, 1, EIO}};
  for (const WriteFault& fault : faults) {
    SCOPED_TRACE(fault.name());
    WriteFile(u"picvane.INI"_s, ini);
    // Taken before the window opens, so anything left behind by the whole session shows up in the
    // comparison at the end.
    const FileContents before = FilesIn(dir.path());
    TForm1& f = Open();
    QCoreApplication::processEvents();
    // A save that got through would write this position in place of Top=5 and Left=7, and the
    // comparison would notice.
    f.move(300, 200);
    {
      const WriteFaultScope failing(fault);
      EXPECT_TRUE(f.close());
      // Without this check a save that never came to the faulty step would pass for one that
      // handled it.
      EXPECT_TRUE(failing.reached());
    }
    const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
    ASSERT_EQ(boxes.size(), 2u);  // the close query, then the note
    EXPECT_TRUE(boxes[1].text.startsWith(u"設定を保存できません: "_s)) << boxes[1].text.toStdString();
    EXPECT_EQ(ReadFile(u"picvane.INI"_s), ini);
    // An empty answer means that the folder's contents raise no complaint; otherwise the text says
    // what differs.
    EXPECT_EQ(OldOrComplete(before, {}, FilesIn(dir.path())), "");
    // The window has to go before the next round writes its settings file, and the recorded calls
    // with it, or the count of two boxes would be wrong from the second round on.
    form.reset();
    prompts.clearCalls();
  }
}

}  // namespace
}  // namespace pv::test
