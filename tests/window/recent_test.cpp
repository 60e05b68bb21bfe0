// The files used last and the title on a real window: saved, loaded and imported files reach the
// window's lists, their menus on the load and import buttons and the desktop's recent list; the
// title names the panel file and marks output frames that no file holds.
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "settings/settings.h"
#include "widgets/abitbtn.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class RecentTest : public WindowTest {
 protected:
  // The menu the button shows on the menu key (or a right click).
  QMenu* MenuOf(TForm1& f, TABitBtn* button) {
    for (QMenu* old : f.findChildren<QMenu*>()) delete old;
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(button, &key);
    const QList<QMenu*> menus = f.findChildren<QMenu*>();
    return menus.size() == 1 ? menus.front() : nullptr;
  }
  static QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions())
      if (!a->isSeparator()) texts.append(a->text());
    return texts;
  }
  QByteArray DesktopList() const { return ReadFile(u"data/recently-used.xbel"_s); }
  static QByteArray Href(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }
};

TEST_F(RecentTest, SavedLoadedAndImportedFilesAndTheTitle) {
  WriteFile(u"picvane.INI"_s, "");
  TForm1& f = OpenWithMovie(3);
  const QString caption = u"Default Caption"_s;
  EXPECT_EQ(f.windowTitle(), caption);
  EXPECT_EQ(f.RecentPictures, QStringList{Path(u"movie.avi"_s)});
  EXPECT_TRUE(DesktopList().contains(Href(Path(u"movie.avi"_s)))) << DesktopList().constData();
  EXPECT_EQ(f.windowTitle(), caption) << "no output frames: nothing to save";

  Create(f, 0, 4, 1, 3);
  EXPECT_EQ(f.windowTitle(), u"*"_s + caption);

  const QString clip = Path(u"clip.qla"_s);
  prompts.queueSaveFile(clip);
  f.abbFSaveClick();
  WaitForWork(f);
  EXPECT_EQ(f.windowTitle(), u"clip.qla \u2014 "_s + caption);
  EXPECT_EQ(f.RecentPanelFiles, QStringList{clip});
  EXPECT_TRUE(DesktopList().contains(Href(clip)));

  f.abbOutPreDel->click();  // a change of the output frames
  EXPECT_EQ(f.windowTitle(), u"*clip.qla \u2014 "_s + caption);

  // The load button's menu offers the file; chosen, it loads as the button's dialog would, here
  // inserted after the frames there: the output is more than the file.
  QMenu* menu = MenuOf(f, f.abbFLoad);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Texts(menu), (QStringList{u"clip.qla"_s, f.RecentClearText}));
  EXPECT_FALSE(f.RecentClearText.isEmpty());
  prompts.queueInsertPosition(2);
  menu->actions().front()->trigger();
  WaitForWork(f);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 3 + 4);
  EXPECT_EQ(f.windowTitle(), u"*clip.qla \u2014 "_s + caption);

  // Loaded into an empty output, the frames are the file's.
  f.abbOutPreClr->click();
  EXPECT_EQ(f.windowTitle(), u"clip.qla \u2014 "_s + caption) << "nothing left to save";
  f.LoadPanelFile(clip);
  WaitForWork(f);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 4);
  EXPECT_EQ(f.windowTitle(), u"clip.qla \u2014 "_s + caption);

  // The import button's menu has the movie; a file gone since is not offered.
  QFile::copy(Path(u"movie.avi"_s), Path(u"second.avi"_s));
  f.NoteRecentFiles({Path(u"second.avi"_s)}, false);
  QFile::remove(Path(u"movie.avi"_s));
  menu = MenuOf(f, f.abbInPic);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Texts(menu), (QStringList{u"second.avi"_s, f.RecentClearText}));

  // The lists and the caption (not the title) go to the settings.
  EXPECT_TRUE(f.close());
  const Settings back = ReadSettings(IniPath());
  EXPECT_EQ(back.caption, caption);
  EXPECT_EQ(back.recentPanelFiles, QStringList{clip});
  EXPECT_EQ(back.recentPictures, (QStringList{Path(u"second.avi"_s), Path(u"movie.avi"_s)}));
}

// The lists come from the settings; an empty list says so, and clearing empties it.
TEST_F(RecentTest, ListsFromTheSettingsAndClearing) {
  UseShippedCatalogue();
  WriteFile(u"still.qll"_s, "x");
  WriteFile(u"picvane.INI"_s, "[Recent]\nPanel1=" + QFile::encodeName(Path(u"still.qll"_s)) + "\n");
  TForm1& f = Open();
  QMenu* menu = MenuOf(f, f.abbInPic);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Texts(menu), (QStringList{f.RecentNoneText, f.RecentClearText}));
  EXPECT_FALSE(menu->actions().front()->isEnabled());
  EXPECT_FALSE(menu->actions().back()->isEnabled());

  menu = MenuOf(f, f.abbFLoad);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Texts(menu), (QStringList{u"still.qll"_s, f.RecentClearText}));
  menu->actions().back()->trigger();
  EXPECT_TRUE(f.RecentPanelFiles.isEmpty());
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(ReadSettings(IniPath()).recentPanelFiles.isEmpty());
}

}  // namespace
}  // namespace pv::test
