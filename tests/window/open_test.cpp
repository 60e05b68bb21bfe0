// Files from outside the window (the command line's files, files dropped on the window) and the
// keyboard shortcuts, on a real window.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "files/custum_file_control.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "window_fixture.h"

namespace pv::test {

// From effects_test.cpp.
void MakeOutputFrames(TForm1& f, int n);

namespace {

using namespace Qt::Literals::StringLiterals;

class OpenTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    UseShippedCatalogue();
  }
  QString Still(const QString& name, QRgb colour) const {
    EXPECT_TRUE(WritePng(Path(name), SolidImage(20, 10, colour), false));
    return Path(name);
  }
  QString Movie(const QString& name, int frames) const {
    AviLayout layout;
    AviStream video;
    for (int k = 1; k <= frames; ++k) video.frames.push_back(NumberedFrame(k, 16, 12));
    layout.streams.push_back(video);
    EXPECT_TRUE(WriteAvi(Path(name), layout));
    return Path(name);
  }
  QString PanelFile(const QString& name, int frames) const {
    TLEAD list;
    QImage frame(160, 54, QImage::Format_Indexed8);
    frame.setColorTable({0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu});
    frame.fill(2u);
    for (int i = 0; i < frames; ++i) list.insertBitmapListItem(-1, frame);
    CustumFileControl codec;
    codec.SetFileName(Path(name));
    codec.MonoColor = 48;
    EXPECT_EQ(codec.WriteFrames(list), 0);
    return Path(name);
  }
  // Drops the files on the window as the desktop does: a drag enter, a move, then the drop; then
  // lets the window open them. False when any of the three is refused.
  static bool Drop(TForm1& f, const QStringList& files) {
    const bool taken = DropOnly(f, files);
    QCoreApplication::processEvents();
    WaitForWork(f);
    return taken;
  }
  // The drag and the drop alone, the window's queued work not yet run.
  static bool DropOnly(TForm1& f, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    const QPoint at(360, 300);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop);
    return drop.isAccepted();
  }
  // Whether the window takes a drop of these files, asked as the desktop asks while dragging.
  static bool Takes(TForm1& f, const QStringList& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(360, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    return enter.isAccepted();
  }
};

TEST_F(OpenTest, CommandLineFilesAreImportedAndLoadedWithoutAQuestion) {
  TForm1& f = Open();
  const QString still = Still(u"a.png"_s, qRgb(200, 10, 10));
  const QString movie = Movie(u"movie.avi"_s, 4);
  const QString panel = PanelFile(u"p.qla"_s, 3);
  f.OpenFiles({still, Path(u"missing.png"_s), movie, panel, PanelFile(u"q.qll"_s, 1)}, false);
  WaitForWork(f);

  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 5);    // the picture and the movie's four frames
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 4);  // three from p.qla, one from q.qll after them
  EXPECT_EQ(f.Doc().MonoColorCode(), 48);
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 1);  // the missing file, and the others went on
  EXPECT_TRUE(f.abbFSave->isEnabled());
}

TEST_F(OpenTest, DroppedFilesTakeTheButtonsRoutesAndAskWhereToInsert) {
  TForm1& f = Open();
  ASSERT_TRUE(f.acceptDrops());
  ASSERT_TRUE(Drop(f, {Still(u"a.png"_s, qRgb(200, 10, 10))}));
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 1);
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);  // nothing to insert around yet

  ASSERT_TRUE(Drop(f, {PanelFile(u"p.qla"_s, 3)}));
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 3);
  prompts.queueInsertPosition(2);
  ASSERT_TRUE(Drop(f, {PanelFile(u"q.qla"_s, 2)}));
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 1);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 5);

  prompts.queueInsertPosition(0);  // closed: the picture is not inserted
  ASSERT_TRUE(Drop(f, {Still(u"b.png"_s, qRgb(10, 200, 10))}));
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 2);
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 1);

  // Something that is no local file is not taken.
  QMimeData text;
  text.setText(u"hello"_s);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(OpenTest, ADropReturnsBeforeTheInsertQuestion) {
  TForm1& f = Open();
  ASSERT_TRUE(Drop(f, {Still(u"a.png"_s, qRgb(200, 10, 10))}));
  ASSERT_TRUE(DropOnly(f, {Still(u"b.png"_s, qRgb(10, 200, 10))}));
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0) << "not asked inside the drop";
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 1);
  QCoreApplication::processEvents();
  WaitForWork(f);
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 1);
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 2);
}

TEST_F(OpenTest, ADropWhoseButtonIsDisabledIsRefusedAndChangesNothing) {
  TForm1& f = Open();
  MakeOutputFrames(f, 90);
  const QString panel = PanelFile(u"p.qla"_s, 3);
  const QString still = Still(u"a.png"_s, qRgb(200, 10, 10));
  DocumentTestAccess::Snapshot(f.Doc(), 0, 1);
  ASSERT_FALSE(f.abbFLoad->isEnabled()) << "the output is full";
  ASSERT_TRUE(f.abbInPic->isEnabled());

  EXPECT_FALSE(Takes(f, {panel}));
  EXPECT_FALSE(Takes(f, {still, panel})) << "one closed route refuses the whole drop";
  EXPECT_TRUE(Takes(f, {still}));
  // A drop that comes without the drag enter's answer is refused as well.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(panel)});
  QDropEvent drop(QPointF(360, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &drop);
  EXPECT_FALSE(drop.isAccepted());
  QCoreApplication::processEvents();

  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 90);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 1) << "the history is kept";
  EXPECT_TRUE(prompts.calls().empty());

  // While the input plays, the import button is off and a dropped picture is refused too.
  ASSERT_TRUE(Drop(f, {Movie(u"m.avi"_s, 4)}));
  ASSERT_EQ(f.Doc().Inputs().TotalFrames(), 4);
  f.abbInFramePlay->click();
  ASSERT_FALSE(f.abbInPic->isEnabled());
  EXPECT_FALSE(Takes(f, {still}));
  f.abbInFrameStop->click();
  EXPECT_TRUE(Takes(f, {still}));
}

TEST_F(OpenTest, SpaceStaysWithAFocusedButtonOrCheckBoxAndPlaysOtherwise) {
  TForm1& f = Open();
  f.show();
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  ASSERT_TRUE(Drop(f, {Movie(u"m.avi"_s, 5)}));
  const auto space = [&f](QWidget* focus) {
    focus->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), focus);
    QTest::keyClick(focus, Qt::Key_Space);
  };

  space(f.abbInFrameNext);  // pressed: one frame on, no playing
  EXPECT_EQ(f.tbInFrame->value(), 2);
  EXPECT_FALSE(f.abbInFramePlay->Down());
  EXPECT_FALSE(f.TimerIn->isActive());

  for (QCheckBox* box : {f.ckLink, f.ckFix}) {
    SCOPED_TRACE(box->objectName().toStdString());
    ASSERT_TRUE(box->isEnabled());
    const bool before = box->isChecked();
    space(box);
    EXPECT_NE(box->isChecked(), before) << "toggled";
    EXPECT_FALSE(f.TimerIn->isActive());
  }

  space(f.tbInFrame);  // the slider takes no Space: the player plays
  EXPECT_TRUE(f.abbInFramePlay->Down());
  EXPECT_TRUE(f.TimerIn->isActive());
  f.abbInFrameStopClick();
}

TEST_F(OpenTest, ShortcutsRunTheirButtonsAndShowInTheHints) {
  TForm1& f = Open();
  f.show();
  QApplication::setActiveWindow(&f);
  EXPECT_TRUE(f.abbInPic->ShownHint().endsWith(u"(Ctrl+O)"_s)) << f.abbInPic->ShownHint().toStdString();
  EXPECT_TRUE(f.abbInPic->ShownHint().startsWith(f.abbInPic->toolTip()));
  EXPECT_TRUE(f.abbFSave->ShownHint().endsWith(u"(Ctrl+S)"_s));
  EXPECT_TRUE(f.abbInFramePlay->ShownHint().endsWith(u"(Space)"_s));

  prompts.queueOpenFiles({Movie(u"m.avi"_s, 5)});
  QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
  WaitForWork(f);
  EXPECT_EQ(prompts.count(PromptCall::kOpenPictureFiles), 1);
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 5);

  // Space plays the input frames, pauses them, and goes on.
  f.tbInFrame->setFocus();
  QTest::keyClick(&f, Qt::Key_Space);
  EXPECT_TRUE(f.abbInFramePlay->Down());
  EXPECT_TRUE(f.TimerIn->isActive());
  QTest::keyClick(&f, Qt::Key_Space);
  EXPECT_TRUE(f.abbInFramePause->Down());
  EXPECT_FALSE(f.TimerIn->isActive());
  f.abbInFrameStopClick();

  // Save needs output frames: with none, Ctrl+S asks nothing.
  QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(prompts.count(PromptCall::kSaveFile), 0);
}

}  // namespace
}  // namespace pv::test
