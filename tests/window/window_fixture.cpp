/*
 * Gives the window tests a real TForm1 whose files all live in a temporary folder and whose
 * questions are answered by scripted prompts. SetUp points the user folders into that folder, so
 * it has to run before Open builds a window. The opening helpers put the catalogue in place first,
 * then build the window and fill it with a movie or output frames. Commands that start long work
 * are followed by WaitForWork, which runs the event loop until they end.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QKeyEvent>

#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/wait_for_work.h"
#include "widgets/up_down.h"

namespace pv::test {

int WindowPrompts::shellOpen(const QString& target, const QString& workingFolder) {
  ScriptedPrompts::shellOpen(target, workingFolder);
  // A relative target is looked up in the working folder. A web address is treated as a file name
  // too, so it gives 2.
  const QFileInfo file(QDir(workingFolder), target);
  return file.exists() ? 33 : 2;
}

int WindowPrompts::insertPosition(int frameCount, const std::array<QString, 4>& texts) {
  const int answer = ScriptedPrompts::insertPosition(frameCount, texts);
  // The hook runs between the answer and its use, so a test can change the window at that moment.
  if (afterInsertPosition) afterInsertPosition();
  return answer;
}

void Type(QWidget* widget, const QString& keys) {
  for (const QChar c : keys) {
    const bool enter = c == u'\n';
    // Qt's letter key codes are the capitals: 'a' is sent as key 0x41 with the text "a".
    const int key = enter ? int{Qt::Key_Return} : c == QChar(8) ? int{Qt::Key_Backspace} : int{c.toUpper().unicode()};
    const QString chars = enter ? QStringLiteral("\r") : QString(c);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
    QCoreApplication::sendEvent(widget, &release);
  }
}

void WaitForWork(TForm1& f) {
  // Records the failure without ending the test, which goes on with whatever state the window has.
  if (!WaitForLongWork(f)) ADD_FAILURE() << "the long work did not end";
}

void WindowTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  // A window without a settings file beside it keeps them in the user's folder: this test's own.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Path(QStringLiteral("config"))));
  // The desktop's recent list the window writes: this test's own.
  qputenv("XDG_DATA_HOME", QFile::encodeName(Path(QStringLiteral("data"))));
}

TForm1& WindowTest::OpenWithMovie(int frames) {
  // QFile::copy refuses to overwrite, so a second copy into the same folder would fail the
  // assertion.
  if (!QFile::exists(Path(QStringLiteral("picvane.MSG")))) UseShippedCatalogue();  // once per folder
  TForm1& f = Open();
  AviLayout layout;
  AviStream video;
  for (int k = 1; k <= frames; ++k) video.frames.push_back(NumberedFrame(k, 203, 55));
  layout.streams.push_back(video);
  const QString path = Path(QStringLiteral("movie.avi"));
  EXPECT_TRUE(WriteAvi(path, layout));
  // The answer must be queued before the click that asks for the file.
  prompts.queueOpenFiles({path});
  f.abbIPClick();
  WaitForWork(f);
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), frames);
  return f;
}

// Destroys the window while the prompts and the folder still exist.
void WindowTest::TearDown() { form.reset(); }

void WindowTest::UseShippedCatalogue() const {
  const QString source = QStringLiteral(PV_TEST_DATA_DIR "/picvane.MSG");
  ASSERT_TRUE(QFile::copy(source, Path(QStringLiteral("picvane.MSG")))) << source.toStdString();
}

void WindowTest::WriteFile(const QString& name, const QByteArray& content) const {
  QFile f(Path(name));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

QByteArray WindowTest::ReadFile(const QString& name) const {
  QFile f(Path(name));
  // A missing file reads the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// From effects_test.cpp.
void MakeOutputFrames(TForm1& f, int n);

TForm1& WindowTest::OpenWithOutputFrames(int n) {
  // Copies without looking first, so call this once per folder. With n = 0 the window opens
  // without output frames.
  UseShippedCatalogue();
  TForm1& f = Open();
  if (n > 0) MakeOutputFrames(f, n);
  return f;
}

void WindowTest::Create(TForm1& f, int method, int frames, int startFrame, int endFrame) {
  StartCreation(f, method, frames, startFrame, endFrame);
  WaitForWork(f);
}

void WindowTest::StartCreation(TForm1& f, int method, int frames, int startFrame, int endFrame) {
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::FrameNo, startFrame);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::FrameNo, endFrame);
  f.cbCutK->setCurrentIndex(method);
  f.udGetFrm->SetPosition(frames);
  f.abbExecuteClick();
}

TForm1& WindowTest::Open() {
  // The new window is built before the assignment destroys an earlier one; reset form first if
  // they must not overlap. References from earlier calls dangle afterwards.
  form = std::make_unique<TForm1>(prompts, ExecutablePath());
  // A fatal error must not end the test process.
  form->terminateApplication = [] {};
  return *form;
}

}  // namespace pv::test
