// The picture open dialog: where its preview paints a picture, its size and its details.
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include "dialogs/picture_dialog.h"

namespace pv::test {
namespace {

TEST(PreviewPictureRect, FitsUnscaledAndCentredOrScaledIntoTheInnerSquare) {
  struct Case {
    QSize picture;
    QRect rect;
  };
  const Case cases[] = {
      {{60, 30}, {34, 49, 60, 30}},    // fits: centred in (4, 4)-(124, 124)
      {{1, 1}, {63, 63, 1, 1}},        //
      {{120, 120}, {4, 4, 120, 120}},  // exactly the inner square
      {{61, 120}, {33, 4, 61, 120}},   // (120 - 61) / 2 truncates
      {{121, 60}, {4, 4, 120, 60}},    // wider: the height is 60 * 120 / 121 = 59.5, rounded up
      {{131, 50}, {4, 4, 120, 46}},    // 45.8 is rounded to the nearest, not truncated
      {{130, 131}, {4, 4, 119, 120}},  // higher: the width 119.08 becomes 119
      {{150, 150}, {4, 4, 120, 120}},  // square: the height drives
      {{800, 2}, {4, 4, 120, 0}},      // 0.3 rounds to nothing
      {{0, 5}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewPictureRect(c.picture), c.rect) << c.picture.width() << " x " << c.picture.height();
  }
}

// Qt's dialog always (the preview is its own), resizable with the preview kept at the right edge,
// and the size, type and date of a file shown whole ("31.25 KiB", not "31....KiB") whatever state
// the dialogs' shared settings hold.
TEST(SPictureDialog, ResizableWithItsDetailsWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"a picture with a long name.png", "clip.mp4", "scan.tiff"}) {
    QFile f(dir.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(32000, 'x'));
  }
  // The state another Qt program left in the file dialogs' shared settings (QtProject.conf), which
  // every Qt file dialog takes up: narrow columns the user may resize.
  QByteArray narrow;
  {
    QFileDialog other;
    other.setOption(QFileDialog::DontUseNativeDialog, true);
    QHeaderView* header = other.findChild<QTreeView*>(QStringLiteral("treeView"))->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < header->count(); ++column) header->resizeSection(column, 40);
    narrow = other.saveState();
  }
  SPictureDialog dialog;
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  ASSERT_TRUE(dialog.restoreState(narrow));
  dialog.setDirectory(dir.path());
  dialog.show();
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(details, nullptr);
  const QDeadlineTimer deadline(10000);
  while (details->model()->rowCount(details->rootIndex()) < 3 && !deadline.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(details->model()->rowCount(details->rootIndex()), 3);
  QApplication::processEvents();

  EXPECT_LT(dialog.minimumWidth(), dialog.maximumWidth());
  EXPECT_LT(dialog.minimumHeight(), dialog.maximumHeight());
  for (const QSize size : {dialog.size(), QSize(1100, 640)}) {
    dialog.resize(size);
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), size);
    const QRect panel = dialog.PicturePanel->geometry();
    EXPECT_LT(panel.right(), dialog.width());
    EXPECT_LE(details->mapTo(&dialog, QPoint(details->width(), 0)).x(), panel.left())
        << "the preview beside the details, not over them";
    for (int column = 1; column < details->model()->columnCount(details->rootIndex()); ++column) {
      if (details->isColumnHidden(column)) continue;
      EXPECT_GE(details->header()->sectionSize(column),
                static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column))
          << "column " << column << " at " << size.width() << " x " << size.height();
    }
  }
}

}  // namespace
}  // namespace pv::test
