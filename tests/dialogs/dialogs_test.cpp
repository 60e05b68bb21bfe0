// The program's dialogs driven under the offscreen platform.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

#include "dialogs/about_dialog.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/errors.h"
#include "dialogs/export_options_dialog.h"
#include "dialogs/qt_prompts.h"
#include "dialogs/dlg_ins.h"
#include "dialogs/form_f.h"
#include "dialogs/title_fit.h"
#include "widgets/abitbtn.h"

using namespace pv;

namespace {

// Decodes UTF-8 explicitly, since several literals below hold Japanese text.
QString S(const char* s) { return QString::fromUtf8(s); }

// Runs `step` once the modal dialog is up.
void WhenShown(std::function<void(QWidget*)> step) {
  // The zero timer fires once an event loop runs, so this must be called before exec() or the
  // prompt, both of which block. The step then runs inside the modal loop and has to end by
  // closing the dialog, or the blocked call does not return.
  QTimer::singleShot(0, [step] {
    QWidget* modal = QApplication::activeModalWidget();
    // A failed ASSERT returns from this lambda alone; the test body carries on after the modal
    // call.
    ASSERT_NE(modal, nullptr);
    step(modal);
  });
}

TEST(TConfirm, OkCancelAndCloseBox) {
  TConfirm dialog;
  EXPECT_EQ(dialog.size(), QSize(336, 102));
  EXPECT_EQ(dialog.OK->geometry(), QRect(67, 59, 89, 25));
  EXPECT_EQ(dialog.CANCEL->geometry(), QRect(179, 59, 89, 25));
  EXPECT_EQ(dialog.Label1->geometry(), QRect(12, 13, 311, 28));
  EXPECT_TRUE(dialog.Label1->wordWrap());
  EXPECT_EQ(dialog.windowTitle(), S("Confirm"));
  EXPECT_EQ(dialog.CANCEL->text(), S("CANCEL"));

  WhenShown([&](QWidget*) { dialog.OK->click(); });
  EXPECT_EQ(dialog.exec(), kResultOk);
  WhenShown([&](QWidget*) { dialog.CANCEL->click(); });
  EXPECT_EQ(dialog.exec(), kResultCancel);
  // The same object has just returned kResultCancel, so this run also shows that a result does not
  // carry over from one exec() to the next.
  WhenShown([&](QWidget*) { dialog.close(); });
  EXPECT_EQ(dialog.exec(), kResultNone);
}

TEST(TConfirm, ClosingByTheTitleBarIsNoConfirmation) {
  QtPrompts prompts;
  ConfirmTexts texts{S("確認"), S("はい"), S("いいえ")};
  // The prompt creates its dialog itself, so the step gets it as the active modal widget. The cast
  // proves which class was shown.
  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<TConfirm*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), S("確認"));
    EXPECT_EQ(dialog->OK->text(), S("はい"));
    EXPECT_EQ(dialog->Label1->text(), S("move the cut?"));
    dialog->close();
  });
  EXPECT_FALSE(AskConfirmation(prompts, texts, S("move the cut?")));
  // findChild matches the object name "OK", not the caption, which is はい with these texts.
  WhenShown([](QWidget* modal) { modal->findChild<QPushButton*>(S("OK"))->click(); });
  EXPECT_TRUE(AskConfirmation(prompts, texts, S("again?")));
}

TEST(TdlgIns, AnswersBeforeAfterOrNothing) {
  {
    TdlgIns dialog(12);
    EXPECT_GE(dialog.width(), TitleBarWidth(dialog.windowTitle()));
    // Index 0 is the window title. With the built-in title just a lower bound on the width is
    // checked; the exact size is compared once the short title is in place.
    dialog.setMessage(0, S("Insert"));  // short enough for the form's own width
    EXPECT_EQ(dialog.size(), QSize(234, 128));
    EXPECT_EQ(dialog.Label2->text(), S("12Frames"));
    EXPECT_EQ(dialog.Label2->pos(), QPoint(16, 4));
    // Below the group's frame line (where this style draws the title above it), 24 pixels apart,
    // inside the group.
    const QPoint first = dialog.rbPos1->mapTo(&dialog, QPoint(0, 0));
    // The radio buttons' own positions are relative to RadioGroup1, so mapTo brings them into
    // dialog coordinates.
    EXPECT_EQ(first.x(), 16);
    // A lower bound, because the height of the group's title depends on the style. The 24 pixel
    // step between the two buttons is exact.
    EXPECT_GE(first.y(), 40);
    EXPECT_GT(dialog.rbPos1->y(), dialog.RadioGroup1->contentsRect().top());
    EXPECT_EQ(dialog.rbPos2->mapTo(&dialog, QPoint(0, 0)), first + QPoint(0, 24));
    EXPECT_LE(dialog.rbPos2->geometry().bottom(), dialog.RadioGroup1->contentsRect().bottom());
    EXPECT_EQ(dialog.Button1->geometry(), QRect(80, 96, 65, 25));
    // The second position is preselected, so pressing Button1 without touching the radio buttons
    // answers 2.
    EXPECT_TRUE(dialog.rbPos2->isChecked());
    EXPECT_TRUE(dialog.Button2->isHidden());
    EXPECT_EQ(dialog.Button2->text(), S("Cansel"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    WhenShown([&](QWidget*) { dialog.Button1->click(); });
    dialog.exec();
    EXPECT_EQ(dialog.insertPosition(), 2);
  }
  {
    TdlgIns dialog(3);
    WhenShown([&](QWidget*) {
      dialog.rbPos1->click();
      dialog.Button1->click();
    });
    dialog.exec();
    EXPECT_EQ(dialog.insertPosition(), 1);
  }
  {
    TdlgIns dialog(3);
    WhenShown([&](QWidget*) {
      // Choosing a radio button is not yet an answer. The same click followed by Button1 gave 1
      // above; followed by close() it must give 0.
      dialog.rbPos1->click();
      dialog.close();
    });
    dialog.exec();
    EXPECT_EQ(dialog.insertPosition(), 0) << "closing without OK inserts nothing";
  }
  {
    TdlgIns dialog(3);
    // No radio button is touched here, so the preselected second position would show up as 2 if
    // this way out took it for an answer.
    WhenShown([&](QWidget*) { dialog.btnCanClick(); });
    dialog.exec();
    EXPECT_EQ(dialog.insertPosition(), 0);
  }
}

TEST(TdlgIns, PromptsPassTheCatalogueTexts) {
  QtPrompts prompts;
  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<TdlgIns*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), S("caption"));
    EXPECT_EQ(dialog->RadioGroup1->title(), S("group"));
    EXPECT_EQ(dialog->rbPos1->text(), S("before"));
    EXPECT_EQ(dialog->rbPos2->text(), QString()) << "an empty text replaces the built-in one too";
    EXPECT_EQ(dialog->Label2->text(), S("7Frames"));
    dialog->rbPos1->click();
    dialog->Button1->click();
  });
  // The texts go by position: window title, group title, first and second radio button. The step
  // runs during this call, and its click on rbPos1 comes back as 1.
  EXPECT_EQ(prompts.insertPosition(7, {S("caption"), S("group"), S("before"), QString()}), 1);
}

TEST(ExportOptionsDialog, OffersTheGivenOptionsAndAnswersOnlyOk) {
  QtPrompts prompts;
  // These are positional too: the first becomes the window title, the fourth the first entry of
  // cbLook, and the sixth the caption of the OK button.
  const ExportOptionsTexts texts{S("options"), S("dot size"), S("look"), S("plain"),
                                 S("dots"),    S("go"),       S("stop")};
  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<ExportOptionsDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), S("options"));
    EXPECT_EQ(dialog->sbScale->value(), 32) << "an offered scale beyond the range is clamped";
    EXPECT_EQ(dialog->sbScale->minimum(), 1);
    EXPECT_EQ(dialog->cbLook->currentText(), S("plain"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), S("go"));
    dialog->sbScale->setValue(6);
    dialog->cbLook->setCurrentIndex(1);
    buttons->button(QDialogButtonBox::Ok)->click();
  });
  // The offered 40 is cut to 32 and false preselects "plain", index 0. The step then sets 6 and
  // index 1, which return as scale 6 and dots true.
  const ExportOptions chosen = prompts.exportOptions(texts, 40, false);
  EXPECT_TRUE(chosen.accepted);
  EXPECT_EQ(chosen.scale, 6);
  EXPECT_TRUE(chosen.dots);

  WhenShown([](QWidget* modal) {
    // Offering dots as true preselects index 1, the counterpart of the false case above.
    EXPECT_EQ(modal->findChild<QComboBox*>()->currentIndex(), 1);
    modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_FALSE(prompts.exportOptions(texts, 4, true).accepted);
  WhenShown([](QWidget* modal) { modal->close(); });
  EXPECT_FALSE(prompts.exportOptions(texts, 4, true).accepted);
}

TEST(TFormF, RangeIsCheckedBeforeItIsTaken) {
  TFormF dialog;
  // Start 3, end 10, and 10 as the highest frame accepted: "11" is refused below.
  dialog.setFrames(3, 10, 10);
  int checks = 0;
  WhenShown([&](QWidget*) {
    EXPECT_EQ(dialog.EditStartF->text(), S("3"));
    EXPECT_EQ(dialog.EditEndF->text(), S("10"));
    // Each row has one bad field: a start below 1, not a number or empty, or an end above 10 or
    // not a number.
    const struct {
      const char* start;
      const char* end;
    } refused[] = {{"0", "5"}, {"-1", "5"}, {"x", "5"}, {"", "5"}, {"1", "11"}, {"1", "ten"}};
    for (const auto& r : refused) {
      dialog.EditStartF->setText(S(r.start));
      dialog.EditEndF->setText(S(r.end));
      // Focus is moved to the end field first, so finding it on EditStartF afterwards proves that
      // the refusal put it there, even when the end was the bad field.
      dialog.EditEndF->setFocus();
      dialog.abbInsFontS->click();
      EXPECT_TRUE(dialog.isVisible()) << r.start << ".." << r.end;
      EXPECT_EQ(dialog.focusWidget(), dialog.EditStartF) << r.start << ".." << r.end;
      EXPECT_EQ(dialog.answer(), 0);
      ++checks;
    }
    // Both numbers lie within 1 to 10 and their order is not compared, so this click ends exec()
    // with 2.
    dialog.EditStartF->setText(S("7"));
    dialog.EditEndF->setText(S("5"));
    dialog.abbInsFontS->click();
  });
  EXPECT_EQ(dialog.exec(), 2);
  // Shows that all six refused rows were tried before the accepted range closed the dialog.
  EXPECT_EQ(checks, 6);
  EXPECT_EQ(dialog.answer(), 2);
  EXPECT_EQ(dialog.startFrame(), 7) << "a start above the end is accepted";
  EXPECT_EQ(dialog.endFrame(), 5);

  // On the second showing the answer 2 is cleared and the start field holds the 3 from setFrames
  // again, not the 7 typed before.
  WhenShown([&](QWidget*) {
    EXPECT_EQ(dialog.answer(), 0) << "reset on show";
    EXPECT_EQ(dialog.EditStartF->text(), S("3"));
    dialog.close();
  });
  dialog.exec();
  EXPECT_EQ(dialog.answer(), 0);
}

TEST(TFormF, AllCancelAndPromptTexts) {
  QtPrompts prompts;
  FrameRangeTexts texts;
  texts.caption = S("range");
  texts.allButton = S("all");
  texts.rangeHint = S("hint");
  texts.startLabel = S("from");
  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<TFormF*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), S("range"));
    EXPECT_EQ(dialog->abbInsFontALL->text(), S("all"));
    EXPECT_EQ(dialog->abbInsFontS->text(), QString());
    // rangeHint goes to the tooltip of abbInsFontS and not to its caption.
    EXPECT_EQ(dialog->abbInsFontS->toolTip(), S("hint"));
    EXPECT_EQ(dialog->lblStFrame->text(), S("from"));
    dialog->abbInsFontALL->click();
  });
  // The offered range is 4 to 9, but the button for all frames answers 1 to 9: the start goes back
  // to the first frame.
  const FrameRangeAnswer all = prompts.frameRange(texts, 4, 9, 9);
  EXPECT_EQ(all.answer, 1);
  EXPECT_EQ(all.start, 1);
  EXPECT_EQ(all.end, 9);

  WhenShown([](QWidget* modal) { qobject_cast<TFormF*>(modal)->abbInsFontC->click(); });
  // This button answers 3, which differs from the 0 that closing the dialog leaves.
  EXPECT_EQ(prompts.frameRange(texts, 4, 9, 9).answer, 3);

  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<TFormF*>(modal);
    dialog->EditStartF->setText(S("2"));
    dialog->abbInsFontS->click();
  });
  // The step changes the start alone, so the end stays at the offered 9.
  const FrameRangeAnswer range = prompts.frameRange(texts, 4, 9, 9);
  EXPECT_EQ(range.answer, 2);
  EXPECT_EQ(range.start, 2);
  EXPECT_EQ(range.end, 9);
}

TEST(TAbout, LabelAndLayout) {
  EXPECT_EQ(AboutLabelText(S("Picvane"), S("1.2.7.0")), S("Picvane Ver1.2.7.0"));
  // The parts are joined around " Ver" without trimming, so empty parts still leave the leading
  // space.
  EXPECT_EQ(AboutLabelText(QString(), QString()), S(" Ver"));
  EXPECT_EQ(AboutLabelText(), S("Picvane Ver1.2.7.0"));
  QtPrompts prompts;
  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<TAbout*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(271, 87));
    EXPECT_EQ(dialog->Label1->geometry(), QRect(10, 14, 251, 26));
    EXPECT_EQ(dialog->Button1->geometry(), QRect(103, 49, 65, 25));
    EXPECT_EQ(dialog->windowTitle(), QString());
    EXPECT_EQ(dialog->Label1->text(), S("Picvane Ver1.2.7.0"));
    dialog->Button1->click();
  });
  prompts.about(QString(), AboutLabelText());
}

TEST(QtPrompts, MessageBoxStyles) {
  QtPrompts prompts;
  WhenShown([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle(), S("Error"));
    EXPECT_EQ(box->text(), S("Error:14"));
    EXPECT_EQ(box->buttons().size(), 1);
    box->close();
  });
  // With ErrorTexts at its defaults, the number 14 is appended to give "Error:14" in a warning box
  // with a single button.
  ShowError(prompts, nullptr, 14, ErrorTexts{});

  WhenShown([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->buttons().size(), 2);
    box->button(QMessageBox::Cancel)->click();
  });
  // The flags carry no icon, so the box has none; the last call below adds one by or-ing
  // kBoxIconError to the buttons.
  EXPECT_EQ(prompts.messageBox(nullptr, S("quit?"), S("end"), kBoxOkCancel), kResultCancel);

  WhenShown([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(prompts.messageBox(nullptr, S("x"), S("Error"), kBoxOk | kBoxIconError), kResultOk);
}

// A title longer than the dialog widens it around its centre; a short one brings the form's width back.
TEST(TitleFit, LongTitlesWidenTheDialogAroundItsControls) {
  TdlgIns ins(1);
  TFormF range;
  TConfirm confirm;
  TAbout about;
  const QString longTitle = S("Where should the loaded pictures go in the list of frames?");
  // The element type is spelled out because the four pointers have different types and it could
  // not be deduced.
  for (QDialog* dialog : std::initializer_list<QDialog*>{&ins, &range, &confirm, &about}) {
    // A short title first brings each dialog to its form's width; the built-in one may already
    // have widened it.
    dialog->setWindowTitle(S("T"));
    const QSize designed = dialog->size();
    auto* button = dialog->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    const QPoint at = button->mapTo(dialog, QPoint(0, 0));
    // QDialog centres itself on showing unless WA_Moved is set, and moving a widget sets it.
    // Widening must therefore leave the attribute as it was.
    const bool placed = dialog->testAttribute(Qt::WA_Moved);  // only TdlgIns places itself
    const int centre = dialog->geometry().center().x();

    dialog->setWindowTitle(longTitle);
    const int wide = TitleBarWidth(longTitle);
    ASSERT_GT(wide, designed.width()) << dialog->objectName().toStdString();
    EXPECT_EQ(dialog->size(), QSize(wide, designed.height()));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // The controls shift by half the added width. If TConfirm grew from 336 to 436 pixels, its
    // buttons would move 50 to the right.
    EXPECT_EQ(button->mapTo(dialog, QPoint(0, 0)), at + QPoint((wide - designed.width()) / 2, 0));
    EXPECT_EQ(dialog->testAttribute(Qt::WA_Moved), placed) << "a dialog without a place is still centred";
    if (placed) {
      // Halving an odd difference and QRect's integer centre can each round, hence the tolerance
      // of one pixel.
      EXPECT_NEAR(dialog->geometry().center().x(), centre, 1);
    }

    dialog->setWindowTitle(S("T"));
    // Returning to exactly the first size and position shows that the shift is undone and does not
    // add up over title changes.
    EXPECT_EQ(dialog->size(), designed);
    EXPECT_EQ(button->mapTo(dialog, QPoint(0, 0)), at);
  }
}

TEST(QtPrompts, MessageBoxesAreWideEnoughForTheirTitle) {
  QtPrompts prompts;
  const QString title = S("A title much longer than the question");
  WhenShown([&](QWidget* modal) {
    EXPECT_GE(modal->width(), TitleBarWidth(title));
    qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(prompts.messageBox(nullptr, S("Quit?"), title, kBoxOkCancel), kResultOk);
}

// The filter text alternates description and patterns, parted by "|", with ";" between patterns.
// Patterns in a description count as the filter's own regardless of order and letter case:
// "Mix(*.B,*.a)" with "*.a;*.b" becomes "Mix(*.a *.b)", in the filter's spelling.
TEST(QtPrompts, FileDialogFilters) {
  // A description that carries its patterns shows them once, in Qt's spelling.
  EXPECT_EQ(QtNameFilters(S("All(*.jpg,*.png)|*.jpg;*.png|動画/アニメーション(*.qla)|*.qla")),
            (QStringList{S("All(*.jpg *.png)"), S("動画/アニメーション(*.qla)")}));
  // "dangling" has no patterns after it, so it is dropped.
  EXPECT_EQ(QtNameFilters(S("(*.qll)|*.qll|dangling")), (QStringList{S("(*.qll)")}));
  // Other text in parentheses, or patterns that differ from the filter's, are description.
  EXPECT_EQ(QtNameFilters(S("Stills (grey)|*.qll|Old(*.qll)|*.qll;*.qla|Mix(*.B,*.a)|*.a;*.b")),
            (QStringList{S("Stills (grey) (*.qll)"), S("Old(*.qll) (*.qll *.qla)"), S("Mix(*.a *.b)")}));
  EXPECT_EQ(QtNameFilters(S("Plain|*.qll")), (QStringList{S("Plain (*.qll)")}));
  // A pair whose patterns are just ";" offers nothing and is dropped whole, and the next pair is
  // still read in step.
  EXPECT_EQ(QtNameFilters(S("Empty|;|x|*.x")), (QStringList{S("x (*.x)")}));
  EXPECT_TRUE(QtNameFilters(QString()).isEmpty());
}

TEST(QtPrompts, FileDialogs) {
  QTemporaryDir dir;
  QtPrompts prompts;
  FileDialogSetup setup;
  // This folder is not created, so the dialog is expected to start in the home directory instead.
  setup.folder = dir.filePath(S("gone"));
  setup.filter = S("Still(*.qll)|*.qll|Animation(*.qla)|*.qla");
  setup.title = S("Open panel file");
  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), S("Open panel file"));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog)) << "the desktop's, where it has one";
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::home().absolutePath());
    EXPECT_EQ(dialog->nameFilters(), (QStringList{S("Still(*.qll)"), S("Animation(*.qla)")}));
    dialog->reject();
  });
  EXPECT_EQ(prompts.openFile(setup), QString()) << "cancelled";

  setup.folder = dir.path();
  // The name "out" typed below has no extension, so this one is added and the result is out.qla.
  setup.defaultExtension = S("qla");
  WhenShown([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile(S("out"));
    // accept() is public in QDialog, and being virtual it still runs QFileDialog's version.
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept is protected
  });
  EXPECT_EQ(prompts.saveFile(setup), QDir::toNativeSeparators(dir.filePath(S("out.qla"))));
}

// QDesktopServices calls its handler by method name through the meta-object system, so this needs
// Q_OBJECT and a slot. As the class lives in a .cpp file, its moc output is included at the end.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  void open(const QUrl& url) { urls.append(url); }
};

TEST(QtPrompts, ShellOpen) {
  QTemporaryDir dir;
  QtPrompts prompts;
  EXPECT_EQ(prompts.shellOpen(S("Picvane.CHM"), dir.path()), kShellFileNotFound);

  UrlCatcher catcher;
  // A scheme of the test's own keeps the URL inside the process: it lands in the catcher and no
  // browser is started.
  QDesktopServices::setUrlHandler(S("pvtest"), &catcher, "open");
  EXPECT_EQ(prompts.shellOpen(S("pvtest://animations/list"), dir.path()), kShellOk);
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], QUrl(S("pvtest://animations/list")));
  // Handlers are registered for the whole process, so the scheme is released before other tests
  // run.
  QDesktopServices::unsetUrlHandler(S("pvtest"));
}

// A stand-in for the desktop's opener on PATH: it notes its argument and exits with `exitCode`
// (after `sleepSeconds`).
class FakeOpener {
 public:
  // The old PATH is saved in the initializer list, before the body changes it.
  FakeOpener(int exitCode, int sleepSeconds = 0) : oldPath_(qgetenv("PATH")) {
    QFile script(dir_.filePath(S("xdg-open")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // %1 to %3 are filled by the arg() calls in order; the shell's '%s' has no digit and stays as
    // it is. printf adds no newline, so target() can be compared byte for byte, and it writes
    // before the sleep, so the argument is there while the script still runs.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1/target\"\nsleep %2\nexit %3\n")
                     .arg(dir_.path())
                     .arg(sleepSeconds)
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    // A newly written file is not executable, and the script could not be started without this
    // bit.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    // The script's folder goes first, so it is found before a real opener. The old PATH stays
    // behind it because the script itself needs sleep.
    qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + oldPath_);
  }
  ~FakeOpener() { qputenv("PATH", oldPath_); }
  // Empty if the script was not run, so comparing it also proves that the opener was started.
  QByteArray target() const {
    QFile f(dir_.filePath(S("target")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  QTemporaryDir dir_;
  QByteArray oldPath_;
};

TEST(QtPrompts, TheOpenersFailureIsSeen) {
  QTemporaryDir dir;
  QFile help(dir.filePath(S("Picvane.html")));
  // The file is empty but has to exist: a missing one gives kShellFileNotFound, as the test above
  // shows.
  ASSERT_TRUE(help.open(QIODevice::WriteOnly));
  help.close();
  QtPrompts prompts;
  struct Case {
    int exitCode;
    const char* target;
    int result;
    QByteArray opened;
  };
  const QByteArray helpPath = QFile::encodeName(dir.filePath(S("Picvane.html")));
  const Case cases[] = {
      {0, "Picvane.html", kShellOk, helpPath},
      {0, "https://picvane.example/a b", kShellOk, "https://picvane.example/a%20b"},
      {3, "Picvane.html", kShellNoAssociation, helpPath},  // "no method available"
      {4, "https://picvane.example/", kShellNoAssociation, "https://picvane.example/"},
      {2, "Picvane.html", kShellFileNotFound, helpPath},
  };
  for (const Case& c : cases) {
    // A new opener for each case brings a new folder, so a target noted in an earlier case cannot
    // be mistaken for this one's.
    const FakeOpener opener(c.exitCode);
    // The help file exists in all cases, so kShellFileNotFound for exit code 2 comes from the
    // opener's code and not from a look at the disk.
    EXPECT_EQ(prompts.shellOpen(S(c.target), dir.path()), c.result) << c.exitCode << " " << c.target;
    EXPECT_EQ(opener.target(), c.opened) << c.target;
  }
}

TEST(QtPrompts, AnOpenerThatRunsTheViewerItselfCountsAsOpened) {
  QtPrompts prompts;
  // Code 1 comes after three seconds, as from an opener that stays until its viewer ends. Unlike
  // the quick failures above, this must count as opened.
  const FakeOpener opener(1, 3);
  EXPECT_EQ(prompts.shellOpen(S("https://picvane.example/"), QDir::tempPath()), kShellOk);
}

TEST(QtPrompts, WithoutAnOpenerTheDesktopServicesAreAsked) {
  const QByteArray oldPath = qgetenv("PATH");
  // PATH is replaced, not extended, so no real opener on the machine can be found.
  qputenv("PATH", "/nonexistent");
  QtPrompts prompts;
  // EXPECT rather than ASSERT, so that PATH is restored below even if this fails.
  EXPECT_EQ(prompts.shellOpen(S("https://picvane.example/"), QDir::tempPath()), kShellNoAssociation)
      << "offscreen: QDesktopServices has no browser either";
  qputenv("PATH", oldPath);
}

}  // namespace

#include "dialogs_test.moc"
