#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pv::test {

namespace {

class QtApp : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new QtApp);

}  // namespace

int WindowPrompts::shellOpen(const QString& target, const QString& workingFolder) {
  ScriptedPrompts::shellOpen(target, workingFolder);
  const QFileInfo file(QDir(workingFolder), target);
  return file.exists() ? 33 : 2;
}

void WindowTest::SetUp() { ASSERT_TRUE(dir.isValid()); }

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
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

TForm1& WindowTest::Open() {
  form = std::make_unique<TForm1>(prompts, ExecutablePath());
  form->terminateApplication = [] {};
  return *form;
}

}  // namespace pv::test
