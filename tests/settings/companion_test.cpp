#include "settings/companion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pv;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

class CompanionTest : public ::testing::Test {
 protected:
  void SetUp() override { exe_ = dir_.filePath(S("PicvaneWide.exe")); }
  void TearDown() override { SetCompanionExecutablePath({}); }
  void touch(const QString& relative) {
    QFile f(dir_.filePath(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString native(const QString& relative) const { return QDir::toNativeSeparators(dir_.filePath(relative)); }

  QTemporaryDir dir_;
  QString exe_;
};

TEST_F(CompanionTest, BesideTheExecutableThenInWide) {
  EXPECT_EQ(CompanionFilePath(S(".INI"), exe_), native(S("Wide/PicvaneWide.INI")))
      << "neither exists: the Wide candidate";
  ASSERT_TRUE(QDir(dir_.path()).mkdir(S("Wide")));
  touch(S("Wide/PicvaneWide.INI"));
  EXPECT_EQ(CompanionFilePath(S(".INI"), exe_), native(S("Wide/PicvaneWide.INI")));
  touch(S("PicvaneWide.INI"));
  EXPECT_EQ(CompanionFilePath(S(".INI"), exe_), native(S("PicvaneWide.INI"))) << "beside wins";
  EXPECT_EQ(CompanionFilePath(S(".MSG"), exe_), native(S("Wide/PicvaneWide.MSG")));
}

TEST_F(CompanionTest, ExtensionWithOrWithoutItsPoint) {
  touch(S("PicvaneWide.MSG"));
  EXPECT_EQ(CompanionFilePath(S("MSG"), exe_), CompanionFilePath(S(".MSG"), exe_));
  EXPECT_EQ(CompanionFilePath(S("MSG"), exe_), native(S("PicvaneWide.MSG")));
}

TEST_F(CompanionTest, ExecutableWithoutExtensionGetsOneAppended) {
  EXPECT_EQ(CompanionFilePath(S("INI"), dir_.filePath(S("picvane"))), native(S("Wide/picvane.INI")));
  EXPECT_EQ(CompanionFilePath(S("INI"), dir_.filePath(S("pic.vane.bin"))), native(S("Wide/pic.vane.INI")));
  EXPECT_EQ(CompanionFilePath(S("INI"), dir_.filePath(S(".picvane"))), native(S("Wide/.picvane.INI")));
}

TEST_F(CompanionTest, ProcessWideExecutablePath) {
  touch(S("PicvaneWide.INI"));
  SetCompanionExecutablePath(exe_);
  EXPECT_EQ(CompanionExecutablePath(), exe_);
  EXPECT_EQ(CompanionFilePath(S("INI")), native(S("PicvaneWide.INI")));
  SetCompanionExecutablePath({});
  EXPECT_NE(CompanionExecutablePath(), exe_);
}

}  // namespace
