#pragma once
// A real main window under the offscreen platform: scripted prompts, and the companion files in a
// temporary folder whose "picvane" is the executable.
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "form/form1.h"
#include "support/scripted_prompts.h"

namespace pv::test {

// Prompts whose shell opens local files only when they exist (2 otherwise), like the desktop's.
class WindowPrompts : public ScriptedPrompts {
 public:
  int shellOpen(const QString& target, const QString& workingFolder) override;
  int insertPosition(int frameCount, const std::array<QString, 4>& texts) override;

  // Runs after each insert question has been answered, before the window goes on.
  std::function<void()> afterInsertPosition;
};

// Types `keys` into the widget key by key (press and release), as the user does: '\n' is the
// Return key, character 8 the backspace key.
void Type(QWidget* widget, const QString& keys);

// Runs the event loop until the window's long work and what waits for it (a follow-up, a close)
// have ended, as the user's clicks meet it; fails the test after a minute.
void WaitForWork(TForm1& f);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString Path(const QString& name) const { return dir.filePath(name); }
  QString ExecutablePath() const { return Path(QStringLiteral("picvane")); }
  QString IniPath() const { return Path(QStringLiteral("picvane.INI")); }
  // Copies the shipped Japanese catalogue beside the executable.
  void UseShippedCatalogue() const;
  void WriteFile(const QString& name, const QByteArray& content) const;
  QByteArray ReadFile(const QString& name) const;

  TForm1& Open();  // builds the window (construction and creation)
  // A window with the shipped catalogue and an imported movie of `frames` solid 203 x 55 frames;
  // input frame k (1-based) has the colour FrameColour(k), never black.
  TForm1& OpenWithMovie(int frames);
  // A window with the shipped catalogue and n output frames (MakeOutputFrames), the first shown.
  TForm1& OpenWithOutputFrames(int n);
  // Runs the creation command with method `method`, `frames` frames and the cuts on the input
  // frames startFrame and endFrame (1-based).
  static void Create(TForm1& f, int method, int frames, int startFrame, int endFrame);
  // The same, returning once the creation has started.
  static void StartCreation(TForm1& f, int method, int frames, int startFrame, int endFrame);

  QTemporaryDir dir;
  WindowPrompts prompts;
  std::unique_ptr<TForm1> form;
};

}  // namespace pv::test
