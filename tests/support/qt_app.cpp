/*
 * Creates a QApplication before the tests unless one exists, and deletes only its own afterwards.
 */
#include "support/qt_app.h"

namespace pv::test {

void QtAppEnvironment::SetUp() {
  if (QApplication::instance() != nullptr) return;
  // QApplication keeps references to argc and argv, so both must outlive SetUp.
  static int argc = 1;
  static char name[] = "picvane_tests";
  static char* argv[] = {name, nullptr};
  app_ = new QApplication(argc, argv);
}

void QtAppEnvironment::TearDown() {
  delete app_;
  app_ = nullptr;
}

namespace {
[[maybe_unused]] ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace

}  // namespace pv::test
