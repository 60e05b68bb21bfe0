// The window in every installed style and its palette: no control clipped or smaller than it asks
// to be, positions as at the default style, and the texts on fixed colours readable.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>

#include <map>
#include <string>

#include "widgets/abitbtn.h"
#include "widgets/contrast.h"
#include "widgets/glyphs.h"
#include "widgets/panel.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Restores the application's style after each case.
class StyleTest : public WindowTest, public ::testing::WithParamInterface<QString> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    original_ = QApplication::style()->name();
    QApplication::setStyle(GetParam());
  }
  void TearDown() override {
    WindowTest::TearDown();
    QApplication::setStyle(original_);
  }

  TForm1& OpenShown(const char* catalogue) {
    EXPECT_TRUE(QFile::copy(QString::fromUtf8(catalogue), Path(u"picvane.MSG"_s)));
    TForm1& f = Open();
    f.cbFontB->show();  // shown for some decorations
    f.Label18->show();
    f.show();
    QApplication::processEvents();
    return f;
  }

  // Every control lies inside its parent and has the room it asks for.
  static std::vector<std::string> Clipped(TForm1& f) {
    std::vector<std::string> faults;
    const auto fault = [&faults](const QWidget* w, const std::string& what) {
      faults.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() + "): " + what);
    };
    for (QWidget* w : f.findChildren<QWidget*>()) {
      if (w->objectName().isEmpty() || w->isWindow()) continue;  // Qt's own parts of a control
      const QWidget* parent = w->parentWidget();
      if (!w->isHidden() && parent != nullptr && !parent->rect().contains(w->geometry()))
        fault(w, "reaches out of its parent");
      QSize need;
      if (qobject_cast<TPanel*>(w) != nullptr || w->inherits("pv::PictureLabel")) {
        continue;  // they paint themselves: checked by the fit of their captions
      } else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
        need = label->sizeHint();
      } else if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<TABitBtn*>(w) != nullptr) {
        need = w->sizeHint();
      } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        // The widest item in the edit field, and the style's height.
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i) {
          if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > field.width())
            fault(box, "item \"" + box->itemText(i).toStdString() + "\" is cut");
        }
        need = QSize(0, box->minimumSizeHint().height());
      } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        const QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
          if (!bar->rect().contains(bar->tabRect(i))) fault(w, "tab " + std::to_string(i) + " is cut");
        }
        // The pages keep the room the layout gives their controls.
        for (int i = 0; i < tabs->count(); ++i) {
          const QRect used = tabs->widget(i)->childrenRect();
          if (used.bottom() >= tabs->widget(i)->height()) fault(tabs->widget(i), "page cuts its controls");
        }
        continue;
      } else {
        continue;
      }
      if (need.width() > w->width() || need.height() > w->height())
        fault(w, "needs " + std::to_string(need.width()) + " x " + std::to_string(need.height()) + ", has " +
                     std::to_string(w->width()) + " x " + std::to_string(w->height()));
    }
    return faults;
  }

  QString original_;
};

TEST_P(StyleTest, NoControlIsClippedAndPositionsStayThoseOfTheDefaultStyle) {
  for (const char* catalogue : {PV_TEST_DATA_DIR "/picvane.MSG", PV_TEST_DATA_DIR "/lang/en/picvane.MSG"}) {
    SCOPED_TRACE(catalogue);
    QFile::remove(Path(u"picvane.MSG"_s));
    TForm1& f = OpenShown(catalogue);
    for (const std::string& fault : Clipped(f)) ADD_FAILURE() << GetParam().toStdString() << ": " << fault;

    // The pages' controls sit where they sit at Fusion, the default style here: the page's top.
    std::map<std::string, QPoint> where;
    for (QWidget* w : {static_cast<QWidget*>(f.abbExecute), static_cast<QWidget*>(f.abbUndo),
                       static_cast<QWidget*>(f.abbDesideEfA), static_cast<QWidget*>(f.cbScale)})
      where[w->objectName().toStdString()] = w->mapTo(&f, QPoint(0, 0));
    form.reset();
    QApplication::setStyle(u"Fusion"_s);
    QFile::remove(Path(u"picvane.MSG"_s));
    TForm1& fusion = OpenShown(catalogue);
    for (const auto& [name, at] : where) {
      const auto* w = fusion.findChild<QWidget*>(QString::fromStdString(name));
      EXPECT_EQ(at, w->mapTo(&fusion, QPoint(0, 0))) << name;
    }
    form.reset();
    QApplication::setStyle(GetParam());
  }
}

TEST_P(StyleTest, TextsOnFixedColoursReadInThePalette) {
  TForm1& f = OpenShown(PV_TEST_DATA_DIR "/picvane.MSG");
  const QColor window = f.palette().color(QPalette::Window);
  for (QLabel* label : {f.Label8, f.Label9})
    EXPECT_GE(ContrastRatio(label->palette().color(QPalette::WindowText), f.Panel25->Color()), kTextContrast)
        << label->objectName().toStdString();
  for (TPanel* heading : {f.Panel6, f.Panel19, f.Panel28, f.Panel33})
    EXPECT_GE(ContrastRatio(heading->ShownCaptionColor(), heading->Color()), kTextContrast)
        << heading->objectName().toStdString();
  EXPECT_GE(ContrastRatio(LogoWordInk(window), window), kTextContrast);
  // The buttons' glyphs are drawn for their face: a disabled one fainter than an enabled one.
  ASSERT_FALSE(f.abbFSave->isEnabled());
  ASSERT_TRUE(f.abbInPic->isEnabled());
  const QColor face = f.abbInPic->palette().color(QPalette::Button);
  EXPECT_LT(ContrastRatio(GlyphLineInk(face, false), face), ContrastRatio(GlyphLineInk(face, true), face));
}

TEST(WindowIcon, HoldsEveryThemeSize) {
  QTemporaryDir dir;
  WindowPrompts prompts;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(u"config"_s)));
  TForm1 f(prompts, dir.filePath(u"picvane"_s));
  const QList<QSize> sizes = f.windowIcon().availableSizes();
  for (int size : kAppIconSizes) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

INSTANTIATE_TEST_SUITE_P(Installed, StyleTest, ::testing::ValuesIn(QStyleFactory::keys()),
                         [](const auto& info) {
                           std::string name;
                           for (const QChar c : info.param)
                             if (c.isLetterOrNumber()) name += static_cast<char>(c.toLatin1());
                           return name;
                         });

}  // namespace
}  // namespace pv::test
