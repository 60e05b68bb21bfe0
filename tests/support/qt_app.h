#pragma once
// One QApplication for a whole test program (offscreen platform, set by CTest). Linking the
// pv_test_qt_app object library registers it as a GoogleTest environment.
#include <QApplication>

#include <gtest/gtest.h>

namespace pv::test {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  QApplication* app_ = nullptr;
};

}  // namespace pv::test
