// Every text of the window and its dialogs fits its control, with each shipped catalogue, measured
// with the control's own font.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <map>
#include <vector>

#include "dialogs/about_dialog.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/dlg_ins.h"
#include "dialogs/export_options_dialog.h"
#include "dialogs/form_f.h"
#include "dialogs/picture_dialog.h"
#include "dialogs/qt_prompts.h"
#include "dialogs/title_fit.h"
#include "widgets/abitbtn.h"
#include "widgets/panel.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Where each text of a catalogue comes from: "[Section] key" for every value.
std::multimap<QString, QString> KeysOfTexts(const QString& path) {
  // The map goes from text to key, and a multimap is needed because several keys may have the same
  // text. Under [Buttons], the line A="x=y" gives the text x=y with the key "[Buttons] A".
  std::multimap<QString, QString> keys;
  QFile file(path);
  // An unreadable catalogue gives an empty map, and Report then prints "(no key)" for each text.
  if (!file.open(QIODevice::ReadOnly)) return keys;
  QString section;
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      section = line.mid(1, line.size() - 2);
    } else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && !line.startsWith(u';')) {
      // The line is split at its first equals sign, so a value may contain more of them. One pair
      // of quotes around the value is dropped; the size check keeps a lone quote from counting as
      // both ends.
      QString value = line.mid(eq + 1);
      if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
      keys.emplace(value, u"["_s + section + u"] "_s + line.left(eq));
    }
  }
  return keys;
}

// Sizes are in pixels. They are widths, except for a label that wraps its words, where they are
// heights.
struct Overflow {
  QString control;
  QString text;
  int need;
  int room;
};

// Overflows are collected over several calls and reported together at the end, so one run shows
// every text that is too long and not just the first.
class Measure {
 public:
  void Check(const QWidget* control, const QString& text, int need, int room) {
    // A text that fills its room exactly still fits. Empty texts are skipped, which is why the
    // window test first makes sure that the catalogue was applied.
    if (!text.isEmpty() && need > room) overflows.push_back({control->objectName(), text, need, room});
  }

  // The captions, items and titles of `root` and of every control on it, also of those that show only
  // in some states.
  void Controls(QWidget* root) {
    QList<QWidget*> all = root->findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on, but the title of `root` has to be
    // measured too.
    all.prepend(root);
    for (QWidget* w : std::as_const(all)) {
      const QFontMetrics fm = w->fontMetrics();
      if (auto* panel = qobject_cast<TPanel*>(w)) {
        Check(w, panel->Caption(), fm.horizontalAdvance(panel->Caption()), panel->width() - 8);
      } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap()) {
          // A wrapped label always keeps to its width, so what matters is the height its lines
          // need at that width.
          Check(w, label->text(), label->heightForWidth(label->contentsRect().width()), label->height());
        } else {
          Check(w, label->text(), fm.horizontalAdvance(label->text()), label->contentsRect().width());
        }
      } else if (auto* bitmapButton = qobject_cast<TABitBtn*>(w)) {
        Check(w, bitmapButton->text(), fm.horizontalAdvance(bitmapButton->text()), bitmapButton->width() - 4);
      } else if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
        const auto* button = static_cast<QAbstractButton*>(w);
        // The size hint is used because the mark beside the text takes room as well, which the
        // width of the text alone would miss.
        Check(w, button->text(), button->sizeHint().width(), button->width());
      } else if (auto* push = qobject_cast<QPushButton*>(w)) {
        Check(w, push->text(), fm.horizontalAdvance(push->text()) + 8, push->width());
      } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        Check(w, group->title(), fm.horizontalAdvance(group->title()) + 16, group->width());
      } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        // Asks the style for the part of the box that shows the text, without the arrow button.
        // Editable and frame are set by hand above because initFrom fills in only the general
        // widget state, and both can change that part.
        const int room = box->style()
                             ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                             .width();
        // Every item is measured and not just the current one, as any of them can be chosen.
        for (int i = 0; i < box->count(); ++i)
          Check(w, box->itemText(i), fm.horizontalAdvance(box->itemText(i)), room);
      } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        const QTabBar* bar = tabs->tabBar();
        // right() is the last pixel inside the tab, so one is added: a tab at 100 with width 60
        // ends at 159 and needs 160. Comparing each tab's end with the whole width also finds tabs
        // that are too wide only together.
        for (int i = 0; i < bar->count(); ++i)
          Check(w, bar->tabText(i), bar->tabRect(i).right() + 1, tabs->width());
      }
      // The font list holds the desktop's font names, not catalogue texts, and scrolls sideways.
      if (w->isWindow()) Check(w, w->windowTitle(), TitleBarWidth(w->windowTitle()), w->width());
    }
  }

  std::vector<Overflow> overflows;
};

struct ShippedCatalogue {
  const char* name;
  const char* path;
};

class FitTest : public WindowTest, public ::testing::WithParamInterface<ShippedCatalogue> {
 protected:
  QString CataloguePath() const { return QString::fromUtf8(GetParam().path); }

  TForm1& OpenWithCatalogue() {
    // The copy has to come before Open, as the window takes its texts from this file. QFile::copy
    // does not overwrite, so the folder must not hold a catalogue yet.
    EXPECT_TRUE(QFile::copy(CataloguePath(), Path(u"picvane.MSG"_s)));
    TForm1& f = Open();
    f.show();
    // Lets the pending show and layout events run, so that the controls have their final sizes
    // when they are measured.
    QApplication::processEvents();
    return f;
  }

  void Report(const Measure& measure) const {
    const auto keys = KeysOfTexts(CataloguePath());
    for (const Overflow& o : measure.overflows) {
      QStringList from;
      // Lists all keys that have this text, since the overflow alone does not tell which of them
      // the control used. A text that is not a catalogue value on its own gets "(no key)".
      const auto [first, last] = keys.equal_range(o.text);
      for (auto it = first; it != last; ++it) from.append(it->second);
      ADD_FAILURE() << GetParam().name << ": "
                    << (from.isEmpty() ? u"(no key)"_s : from.join(u", "_s)).toStdString() << " \""
                    << o.text.toStdString() << "\" on " << o.control.toStdString() << " needs " << o.need
                    << " px, has " << o.room;
    }
  }
};

TEST_P(FitTest, EveryTextOfTheWindowFitsItsControl) {
  TForm1& f = OpenWithCatalogue();
  ASSERT_GT(f.cbCutK->count(), 0) << "the catalogue was not applied";
  Measure measure;
  measure.Controls(&f);
  Report(measure);
}

TEST_P(FitTest, EveryTextOfTheDialogsFitsItsControl) {
  TForm1& f = OpenWithCatalogue();
  Measure measure;

  TdlgIns ins(90);
  for (int i = 0; i < 4; ++i) ins.setMessage(i, f.InsertPosText[static_cast<size_t>(i)]);
  measure.Controls(&ins);

  TConfirm confirm;
  confirm.setTexts(f.ConfirmDialogTexts());
  // One dialog shows both questions in turn, so it is measured once with each.
  for (const QString& question : {f.StartPosText, f.EndPosText}) {
    confirm.setQuestion(question);
    measure.Controls(&confirm);
  }

  // The scripted prompt records the texts that the window passes to its range dialog. They are
  // then put into a real dialog, so what is measured is what the window really sends; the about
  // box below is done in the same way.
  f.abbInsFAClick();
  ASSERT_EQ(prompts.count(PromptCall::kFrameRange), 1);
  TFormF range;
  range.setTexts(prompts.callsOf(PromptCall::kFrameRange).front().rangeTexts);
  measure.Controls(&range);

  f.About1->trigger();
  ASSERT_EQ(prompts.count(PromptCall::kAbout), 1);
  const PromptCall aboutCall = prompts.callsOf(PromptCall::kAbout).front();
  TAbout about;
  about.setWindowTitle(aboutCall.caption);
  about.Label1->setText(aboutCall.text);
  measure.Controls(&about);

  ExportOptionsDialog exportOptions(f.ExportText.options, 4, true);
  exportOptions.show();  // laid out
  QApplication::processEvents();
  measure.Controls(&exportOptions);

  SPictureDialog pictures;  // laid out, as its check box sits in a layout
  pictures.IsShowChk->setText(f.PreviewCaption);
  pictures.show();
  QApplication::processEvents();
  // Only the check box is measured here, as it is the control that gets a text from the window.
  measure.Check(pictures.IsShowChk, f.PreviewCaption, pictures.IsShowChk->sizeHint().width(),
                pictures.IsShowChk->width());

  // The close question is a standard message box.
  QtPrompts real(&f);
  bool shown = false;
  // messageBox returns only when the box is closed, so the measuring has to be scheduled
  // beforehand; the timer fires in the box's own event loop. Clicking Cancel then ends the loop
  // and lets the test go on.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown = true;
    measure.Check(box, box->windowTitle(), TitleBarWidth(box->windowTitle()), box->width());
    box->button(QMessageBox::Cancel)->click();
  });
  real.messageBox(nullptr, f.EndConfirmText, f.EndConfirmCaption, kBoxOkCancel);
  // Without this check, a box that the timer did not find would go unmeasured with no failure.
  EXPECT_TRUE(shown);

  Report(measure);
}

// The English help names the buttons as the English window shows them, and no Japanese text is left.
TEST(EnglishHelp, NamesTheEnglishButtons) {
  QFile file(QStringLiteral(PV_TEST_DATA_DIR "/lang/en/Picvane.html"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString help = QString::fromUtf8(file.readAll());
  const auto keys = KeysOfTexts(QStringLiteral(PV_TEST_DATA_DIR "/lang/en/picvane.MSG"));
  int buttons = 0;
  for (const auto& [text, key] : keys) {
    // Only button texts are looked up in the help, each inside curly quotes, so a plain mention of
    // the word does not count.
    if (!key.startsWith(u"[Buttons] "_s)) continue;
    ++buttons;
    EXPECT_TRUE(help.contains(u"“"_s + text + u"”"_s))
        << key.toStdString() << " \"" << text.toStdString() << '"';
  }
  // An unreadable catalogue or a renamed section would leave the loop above with nothing to check.
  EXPECT_GT(buttons, 0);
  for (const QChar c : help) {
    const char16_t u = c.unicode();
    // The ranges are hiragana with katakana, the common CJK ideographs, and the half-width and
    // full-width forms. The assertion stops at the first hit, so a leftover paragraph gives one
    // failure and not one for each character.
    ASSERT_FALSE((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
        << "Japanese text in the English help: U+" << std::hex << static_cast<int>(u);
  }
}

// The catalogue's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Shipped, FitTest,
                         ::testing::Values(ShippedCatalogue{"Japanese", PV_TEST_DATA_DIR "/picvane.MSG"},
                                           ShippedCatalogue{"English",
                                                            PV_TEST_DATA_DIR "/lang/en/picvane.MSG"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv::test
