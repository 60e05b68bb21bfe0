// An exception that escapes an event handler reaches the main window's AppException through the
// application object, which shows the fatal-error report and ends the application.
#include <QEvent>
#include <QTemporaryDir>
#include <qpa/qplatformwindow.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/application.h"
#include "form/form1.h"
#include "support/scripted_prompts.h"

namespace pv {
namespace {

class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("escaped");
    return QObject::event(e);
  }
};

TEST(PicvaneApplication, HandsEscapingExceptionsToTheMainWindow) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  PicvaneApplication app(argc, argv);
  QTemporaryDir dir;
  test::ScriptedPrompts prompts;
  TForm1 form(prompts, dir.filePath(QStringLiteral("picvane")));
  int ended = 0;
  form.terminateApplication = [&] { ++ended; };

  ThrowingObject target;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(form.Terminated());
  const auto boxes = prompts.callsOf(test::PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, kBoxOk | kBoxIconError);
  EXPECT_EQ(boxes[0].text, QStringLiteral("\r\n")) << "no catalogue: only the line break";
}

// The title formatting of the platform windows (the X11 platform shows titles through it).
struct PlatformTitle : QPlatformWindow {
  using QPlatformWindow::formatWindowTitle;
};

TEST(PicvaneApplication, WindowTitlesAreShownExactlyAsSet) {
  static int argc = 1;
  static char name[] = "application_tests";
  static char* argv[] = {name, nullptr};
  PicvaneApplication app(argc, argv);
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Picvane"));
  const QString caption = QStringLiteral("Default Caption");
  EXPECT_EQ(PlatformTitle::formatWindowTitle(caption, QStringLiteral(" \u2014 ")), caption);
}

}  // namespace
}  // namespace pv
