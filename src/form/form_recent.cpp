// The files used last (the load and import buttons' menus, the desktop's recent list) and the
// window title that names the panel file and marks unsaved output frames.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenu>

#include "dialogs/recent_files.h"
#include "form/form1.h"
#include "settings/settings.h"
#include "widgets/abitbtn.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

void TForm1::ConnectRecentFiles() {
  // Qt emits customContextMenuRequested only under this policy; with the default one the right
  // click would go to the widget's own event handler.
  for (TABitBtn* button : {abbFLoad, abbInPic}) button->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(abbFLoad, &QWidget::customContextMenuRequested, this, [this] { ShowRecentMenu(true); });
  connect(abbInPic, &QWidget::customContextMenuRequested, this, [this] { ShowRecentMenu(false); });
}

// Builds the menu afresh for each request, so the check for files that are gone reflects the disk
// at that moment.
void TForm1::ShowRecentMenu(bool panelFiles) {
  TABitBtn* button = panelFiles ? abbFLoad : abbInPic;
  QStringList& list = panelFiles ? RecentPanelFiles : RecentPictures;
  auto* menu = new QMenu(this);
  menu->setObjectName(panelFiles ? u"RecentPanelFilesMenu"_s : u"RecentPicturesMenu"_s);
  // The menu is a child of the window, so without this each request would leave one more menu in
  // memory until the window goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const QString& file : std::as_const(list)) {
    if (!QFileInfo(file).isFile()) continue;  // gone since: not offered
    QAction* open = menu->addAction(QFileInfo(file).fileName());
    open->setData(file);
    open->setToolTip(QDir::toNativeSeparators(file));
    // The path is captured as a copy, since popup() returns at once and the action fires after the
    // loop's reference has ended.
    connect(open, &QAction::triggered, this, [this, file, panelFiles] {
      // As the button's dialog would have chosen it; the button may have gone off meanwhile.
      if (!(panelFiles ? abbFLoad : abbInPic)->isEnabled()) return;
      if (panelFiles) {
        LoadPanelFile(file);
      } else {
        ImportPictureFiles({file});
      }
    });
  }
  // Tested before the separator and the clear item go in. If both of two noted files are gone, the
  // placeholder shows while the clear item stays enabled, because the list still has two entries.
  if (menu->isEmpty()) menu->addAction(RecentNoneText)->setEnabled(false);
  menu->setToolTipsVisible(true);
  menu->addSeparator();
  QAction* clear = menu->addAction(RecentClearText);
  clear->setEnabled(!list.isEmpty());
  connect(clear, &QAction::triggered, this,
          [this, panelFiles] { (panelFiles ? RecentPanelFiles : RecentPictures).clear(); });
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// Paths are made absolute first, so an entry keeps naming the same file when the working directory
// changes. The desktop list gets the whole batch with one time.
void TForm1::NoteRecentFiles(const QStringList& files, bool panelFiles) {
  QStringList& list = panelFiles ? RecentPanelFiles : RecentPictures;
  QStringList full;
  for (const QString& file : files) {
    full.append(QFileInfo(file).absoluteFilePath());
    list = WithRecentFile(list, full.constLast(), kRecentFilesKept);
  }
  NoteDesktopRecentFiles(DesktopRecentListPath(), full, QDateTime::currentDateTimeUtc());
}

// The complement of a value never equals that value, so with whole == false any output frames
// present count as modified. SavedOutput has to be set before UpdateTitle(), which compares
// against it.
void TForm1::NotePanelFile(const QString& name, bool whole) {
  NoteRecentFiles({name}, true);
  PanelFileName = name;
  // Output frames that hold more than the file loaded are changes no file holds.
  SavedOutput = whole ? OutputFingerprint() : ~OutputFingerprint();
  UpdateTitle();
}

// Chains the colour code with each frame's size and pixel bytes in list order. It reads all output
// pixels, and UpdateTitle() causes that whenever output frames exist.
size_t TForm1::OutputFingerprint() const {
  size_t seed = qHash(Doc().MonoColorCode());
  const TLEAD& mono = Doc().Mono();
  const int n = mono.hasBitmapList() ? mono.bitmapListCount() : 0;
  for (int i = 0; i < n; ++i) {
    const QImage& frame = mono.bitmapListItem(i);
    seed = qHashMulti(seed, frame.width(), frame.height(), qHashBits(frame.constBits(), frame.sizeInBytes()));
  }
  return seed;
}

bool TForm1::OutputModified() const {
  return Doc().Mono().hasBitmapList() && Doc().Mono().bitmapListCount() > 0 &&
         OutputFingerprint() != SavedOutput;
}

QString TForm1::TitleFor(const QString& caption) const {
  QString title = caption;
  if (!PanelFileName.isEmpty()) title = QFileInfo(PanelFileName).fileName() + u" \u2014 "_s + title;
  if (OutputModified()) title.prepend(u'*');
  return title;
}

void TForm1::UpdateTitle() {
  if (const QString title = TitleFor(Caption); title != windowTitle()) setWindowTitle(title);
}

}  // namespace pv
