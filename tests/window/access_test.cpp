// The window for keyboard and screen-reader users: Tab reaches every control and leaves every box,
// Space plays after a click and at start, and every control has a name in the window's language.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <set>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "widgets/abitbtn.h"
#include "widgets/panel.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {

void MakeOutputFrames(TForm1& f, int n);  // effects_test.cpp

namespace {

using namespace Qt::Literals::StringLiterals;

// The controls a user works with: they must take the focus from Tab.
bool IsInteractive(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
         qobject_cast<const QSlider*>(w) != nullptr || qobject_cast<const QLineEdit*>(w) != nullptr ||
         qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
         qobject_cast<const QAbstractItemView*>(w) != nullptr || qobject_cast<const QTabBar*>(w) != nullptr;
}

// Visible, enabled, interactive controls of the window, less those the keyboard reaches by other
// keys (the arrows of an up-down step with Up and Down in their box; the status bar's Cancel is Esc).
std::set<QWidget*> Reachable(TForm1& f) {
  std::set<QWidget*> out;
  for (QWidget* w : f.findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || !IsInteractive(w)) continue;
    if (qobject_cast<TUpDown*>(w->parentWidget()) != nullptr || w == static_cast<QWidget*>(f.btnCancelWork))
      continue;
    if (w->window() != &f) continue;  // combo popups
    out.insert(w);
  }
  return out;
}

std::string Names(const std::set<QWidget*>& widgets) {
  std::string s;
  for (const QWidget* w : widgets) s += w->objectName().toStdString() + " ";
  return s;
}

class AccessTest : public WindowTest {
 protected:
  // A window with input frames, output frames and a picked font, so that nearly every control is
  // enabled; shown and active so that the focus moves.
  TForm1& OpenReady() {
    TForm1& f = OpenWithMovie(4);
    MakeOutputFrames(f, 3);
    f.show();
    QApplication::setActiveWindow(&f);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    return f;
  }

  // Presses `key` in the focused control until the focus comes back to where it started; every
  // control the focus visits, in order. A press that leaves the focus where it was is a trap.
  static std::vector<QWidget*> Walk(Qt::Key key) {
    std::vector<QWidget*> visited;
    QWidget* first = nullptr;
    for (int step = 0; step < 400; ++step) {
      QWidget* before = QApplication::focusWidget();
      QTest::keyClick(before, key);
      QWidget* now = QApplication::focusWidget();
      if (now == before) {
        ADD_FAILURE() << "the focus stays in " << (now ? now->objectName().toStdString() : "nothing");
        break;
      }
      if (now == first) return visited;
      if (first == nullptr) first = now;
      visited.push_back(now);
    }
    ADD_FAILURE() << "the focus never came back to " << (first ? first->objectName().toStdString() : "");
    return visited;
  }
};

TEST_F(AccessTest, TabAndShiftTabReachEveryControlOfEveryPageAndLeaveEveryBox) {
  TForm1& f = OpenReady();
  for (int page = 0; page < f.PageControl1->count(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    f.PageControl1->setCurrentIndex(page);
    if (page == 1) {
      f.cbEffect->setCurrentIndex(1);  // an effect with a strength shows its slider
      f.cbEffectChange(f.cbEffect);
    }
    QApplication::processEvents();
    const std::set<QWidget*> expected = Reachable(f);
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
      f.setFocus();
      const std::vector<QWidget*> walk = Walk(key);
      const std::set<QWidget*> reached(walk.begin(), walk.end());
      EXPECT_EQ(reached.size(), walk.size()) << "a control is visited twice in one round";
      std::set<QWidget*> missed;
      for (QWidget* w : expected)
        if (reached.count(w) == 0) missed.insert(w);
      EXPECT_TRUE(missed.empty()) << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab") << " misses "
                                  << Names(missed);
    }
  }
}

TEST_F(AccessTest, TheNumberBoxesPassNavigationKeysAndStillTakeOnlyDigits) {
  TForm1& f = OpenReady();
  f.MkFrm->setFocus();
  f.MkFrm->setText(u"3"_s);
  QTest::keyClick(f.MkFrm, Qt::Key_Home);
  EXPECT_EQ(f.MkFrm->cursorPosition(), 0);
  QTest::keyClick(f.MkFrm, Qt::Key_End);
  EXPECT_EQ(f.MkFrm->cursorPosition(), 1);
  QTest::keyClicks(f.MkFrm, u"a-. 5"_s);
  EXPECT_EQ(f.MkFrm->text(), u"35"_s) << "typed characters other than digits stay out";
  // Up and Down step the number as the up-down's arrows do.
  f.udGetFrm->SetPosition(30);
  QTest::keyClick(f.MkFrm, Qt::Key_Up);
  EXPECT_EQ(f.udGetFrm->Position(), 31);
  EXPECT_EQ(f.MkFrm->text(), u"31"_s);
  QTest::keyClick(f.MkFrm, Qt::Key_Down);
  QTest::keyClick(f.MkFrm, Qt::Key_Down);
  EXPECT_EQ(f.udGetFrm->Position(), 29);
  QTest::keyClick(f.MkFrm, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), f.MkFrm);
}

TEST_F(AccessTest, SpacePlaysAtStartAndAfterAClickOnAPictureButton) {
  TForm1& f = OpenReady();
  EXPECT_EQ(QApplication::focusWidget(), &f) << "at start the focus rests on the window";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_TRUE(f.abbInFramePlay->Down());
  f.abbInFrameStopClick();

  f.tbInFrame->setValue(3);
  QTest::mouseClick(f.abbInFrameTop, Qt::LeftButton);
  EXPECT_EQ(f.tbInFrame->value(), 1);
  EXPECT_EQ(QApplication::focusWidget(), &f) << "a click leaves the focus where it was";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_TRUE(f.abbInFramePlay->Down()) << "Space plays rather than pressing the button again";
  EXPECT_TRUE(f.TimerIn->isActive());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_TRUE(f.abbInFramePause->Down());
  EXPECT_FALSE(f.TimerIn->isActive());
  f.abbInFrameStopClick();

  // A button reached with Tab is pressed by Space.
  f.setFocus();
  for (int i = 0; i < 100 && QApplication::focusWidget() != f.abbInFrameNext; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), f.abbInFrameNext);
  QTest::keyClick(f.abbInFrameNext, Qt::Key_Space);
  EXPECT_EQ(f.tbInFrame->value(), 2);
  EXPECT_FALSE(f.abbInFramePlay->Down());
}

// ---- Names ------------------------------------------------------------------------------------

struct Catalogue {
  const char* name;
  const char* path;
};

class AccessNames : public AccessTest, public ::testing::WithParamInterface<Catalogue> {};

bool IsInteractiveRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::ScrollBar:
    case QAccessible::ProgressBar:
    case QAccessible::Graphic:
    case QAccessible::Heading:
      return true;
    default:
      return false;
  }
}

// The name a screen reader reads: the interface's own, else that of the label it is labelled by.
QString SpokenName(QAccessibleInterface* iface) {
  const QString own = iface->text(QAccessible::Name).trimmed();
  if (!own.isEmpty() && iface->role() != QAccessible::ComboBox) return own;
  for (const auto& [label, relation] : iface->relations(QAccessible::Label)) {
    if (label != nullptr && !label->text(QAccessible::Name).trimmed().isEmpty())
      return label->text(QAccessible::Name);
  }
  return iface->role() == QAccessible::ComboBox ? QString() : own;
}

void CollectNameless(QAccessibleInterface* iface, std::vector<std::string>& nameless, int depth = 0) {
  if (iface == nullptr || depth > 30) return;
  if (IsInteractiveRole(iface->role()) && SpokenName(iface).isEmpty()) {
    const QObject* o = iface->object();
    const QObject* parent = o != nullptr ? o->parent() : nullptr;
    nameless.push_back(
        (o ? o->objectName().toStdString() + " " + o->metaObject()->className() : std::string("?")) + " in " +
        (parent ? parent->objectName().toStdString() + " " + parent->metaObject()->className()
                : std::string("-")) +
        " (role " + std::to_string(static_cast<int>(iface->role())) + ", says \"" +
        iface->text(QAccessible::Name).toStdString() + "\")");
  }
  for (int i = 0; i < iface->childCount(); ++i) CollectNameless(iface->child(i), nameless, depth + 1);
}

TEST_P(AccessNames, EveryInteractiveControlIsNamedFromTheCatalogue) {
  QFile::remove(Path(u"picvane.MSG"_s));
  ASSERT_TRUE(QFile::copy(QString::fromUtf8(GetParam().path), Path(u"picvane.MSG"_s)));
  TForm1& f = OpenReady();
  // Hidden controls are named too: they show in other states.
  f.cbFontB->show();
  f.tbEffect->show();
  f.WorkProgressBar->show();
  f.btnCancelWork->show();

  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&f);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  std::vector<std::string> nameless;
  CollectNameless(window, nameless);
  for (const std::string& n : nameless) ADD_FAILURE() << GetParam().name << ": no name: " << n;

  const MessageCatalogue catalogue(Path(u"picvane.MSG"_s));
  // The picture buttons are named by their hints, a box by its label, a slider by its own key, in
  // the catalogue's words.
  const auto name = [](QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
  };
  EXPECT_EQ(name(f.abbInPic), catalogue.text(u"Hint"_s, u"abbInPic"_s));
  EXPECT_EQ(name(f.abbOutPreRep), catalogue.text(u"Hint"_s, u"abbOutPreRep"_s));
  EXPECT_EQ(name(f.FrmNo), catalogue.text(u"Caption"_s, u"Label2"_s));
  EXPECT_EQ(name(f.tbRed), catalogue.text(u"Caption"_s, u"Label13"_s));
  EXPECT_EQ(name(f.tbOutPre), catalogue.text(u"Accessible"_s, u"tbOutPre"_s));
  EXPECT_EQ(name(f.Panel28), catalogue.text(u"Caption"_s, u"Panel28"_s));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(f.Panel28)->role(), QAccessible::Heading);
  EXPECT_EQ(f.Label5->buddy(), f.MkFrm);
  // The shortcut is in the description.
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.abbInPic)
                  ->text(QAccessible::Description)
                  .contains(u"Ctrl+O"_s));

  // Page tabs are named by their titles without the padding.
  QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(f.PageControl1->tabBar());
  ASSERT_GE(tabs->childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const QString title = catalogue.text(u"Caption"_s, QStringLiteral("TabSheet%1").arg(i + 1));
    EXPECT_NE(title, title.trimmed()) << "the shipped titles are padded";
    ASSERT_EQ(tabs->child(i)->role(), QAccessible::PageTab);
    EXPECT_EQ(tabs->child(i)->text(QAccessible::Name), title.trimmed());
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, AccessNames,
                         ::testing::Values(Catalogue{"Japanese", PV_TEST_DATA_DIR "/picvane.MSG"},
                                           Catalogue{"English", PV_TEST_DATA_DIR "/lang/en/picvane.MSG"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv::test
