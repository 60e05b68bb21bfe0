/*
 * Looks up the files that belong to a program: settings, message catalogue and help. One fixture
 * covers a portable copy, whose files sit beside the executable or in a Wide folder. The other
 * lays out an installed prefix with a data folder and a redirected user configuration folder.
 * Tests create files step by step and ask again after each step, so the answers show which place
 * wins. Only paths matter, and the executable itself is never created.
 */
#include "settings/companion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pv;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

class CompanionTest : public ::testing::Test {
 protected:
  void SetUp() override { exe_ = dir_.filePath(S("PicvaneWide.exe")); }
  // The executable path is shared by the whole process, so it is reset here or a later test would
  // look in a folder that is already gone.
  void TearDown() override { SetCompanionExecutablePath({}); }
  void touch(const QString& relative) {
    QFile f(dir_.filePath(relative));
    // Opening for writing is enough to create the empty file. The folder has to exist already.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString native(const QString& relative) const { return QDir::toNativeSeparators(dir_.filePath(relative)); }

  QTemporaryDir dir_;
  QString exe_;
};

TEST_F(CompanionTest, BesideTheExecutableThenInWide) {
  // A path comes back even when no file exists, so a caller still has a place to name or to
  // create.
  EXPECT_EQ(CompanionFilePath(S(".INI"), exe_), native(S("Wide/PicvaneWide.INI")))
      << "neither exists: the Wide candidate";
  ASSERT_TRUE(QDir(dir_.path()).mkdir(S("Wide")));
  touch(S("Wide/PicvaneWide.INI"));
  EXPECT_EQ(CompanionFilePath(S(".INI"), exe_), native(S("Wide/PicvaneWide.INI")));
  touch(S("PicvaneWide.INI"));
  EXPECT_EQ(CompanionFilePath(S(".INI"), exe_), native(S("PicvaneWide.INI"))) << "beside wins";
  // The search is made for each extension separately: the INI beside the program does not draw the
  // MSG there.
  EXPECT_EQ(CompanionFilePath(S(".MSG"), exe_), native(S("Wide/PicvaneWide.MSG")));
}

TEST_F(CompanionTest, ExtensionWithOrWithoutItsPoint) {
  touch(S("PicvaneWide.MSG"));
  EXPECT_EQ(CompanionFilePath(S("MSG"), exe_), CompanionFilePath(S(".MSG"), exe_));
  EXPECT_EQ(CompanionFilePath(S("MSG"), exe_), native(S("PicvaneWide.MSG")));
}

TEST_F(CompanionTest, ExecutableWithoutExtensionGetsOneAppended) {
  EXPECT_EQ(CompanionFilePath(S("INI"), dir_.filePath(S("picvane"))), native(S("Wide/picvane.INI")));
  // Only the part after the last point is replaced, so pic.vane.bin becomes pic.vane.INI. A
  // leading point, as in .picvane, does not begin an extension.
  EXPECT_EQ(CompanionFilePath(S("INI"), dir_.filePath(S("pic.vane.bin"))), native(S("Wide/pic.vane.INI")));
  EXPECT_EQ(CompanionFilePath(S("INI"), dir_.filePath(S(".picvane"))), native(S("Wide/.picvane.INI")));
}

TEST_F(CompanionTest, ProcessWideExecutablePath) {
  touch(S("PicvaneWide.INI"));
  SetCompanionExecutablePath(exe_);
  EXPECT_EQ(CompanionExecutablePath(), exe_);
  // Without a second argument the lookup uses the path that was set for the process.
  EXPECT_EQ(CompanionFilePath(S("INI")), native(S("PicvaneWide.INI")));
  SetCompanionExecutablePath({});
  EXPECT_NE(CompanionExecutablePath(), exe_);
}

// An installed copy: prefix/bin/picvane with its data folder, and a user configuration folder.
class InstalledCompanionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(S("bin"))));
    exe_ = dir_.filePath(S("bin/picvane"));
    // cleanPath resolves the steps upward in the text, so that the result can be compared as a
    // string with what DataFolder returns.
    data_ = QDir::cleanPath(dir_.filePath(S("bin/") + S(PV_BIN_TO_DATA_DIR)));
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    // User configuration is looked up under this variable, so the tests stay inside the temporary
    // folder and leave the real settings of the person running them alone.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(S("config"))));
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", oldConfig_); }
  // Writes `content` to `relative` (from the prefix), making its folders.
  void write(const QString& relative, const QByteArray& content = {}) {
    const QString path = dir_.filePath(relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    // Opening truncates, so a second write to the same path replaces the content. The catalogue
    // test relies on this.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  void writeData(const QString& relative, const QByteArray& content = {}) {
    // write() takes paths from the prefix, so the path inside the data folder is first turned into
    // one relative to the prefix.
    write(QDir(dir_.path()).relativeFilePath(QDir(data_).filePath(relative)), content);
  }
  QString native(const QString& path) const { return QDir::toNativeSeparators(path); }
  QString userIni() const { return native(dir_.filePath(S("config/picvane/picvane.INI"))); }

  QTemporaryDir dir_;
  QString exe_;
  QString data_;
  QByteArray oldConfig_;
};

TEST_F(InstalledCompanionTest, SettingsStayBesideAPortableCopyElseGoToTheUsersFolder) {
  // The data folder does not exist yet, and an empty answer says so.
  EXPECT_TRUE(DataFolder(exe_).isEmpty());
  EXPECT_EQ(SettingsFilePath(exe_), userIni()) << "neither the file nor a Wide folder";
  ASSERT_TRUE(QDir().mkpath(dir_.filePath(S("bin/Wide"))));
  // An existing Wide folder is enough to mark a portable copy, even before it holds a settings
  // file.
  EXPECT_EQ(SettingsFilePath(exe_), native(dir_.filePath(S("bin/Wide/picvane.INI"))));
  write(S("bin/picvane.INI"));
  EXPECT_EQ(SettingsFilePath(exe_), native(dir_.filePath(S("bin/picvane.INI"))));
}

TEST_F(InstalledCompanionTest, AReadOnlySettingsFileBesideTheProgramIsCopiedToTheUsersFolder) {
  write(S("bin/picvane.INI"), "[Panel]\nWidth=99\n");
  QFile::setPermissions(dir_.filePath(S("bin/picvane.INI")), QFile::ReadOwner | QFile::ReadOther);
  // Root can write whatever the permissions say, so the read-only case cannot be set up for it.
  if (QFileInfo(dir_.filePath(S("bin/picvane.INI"))).isWritable()) GTEST_SKIP() << "running as root";
  ASSERT_EQ(SettingsFilePath(exe_), userIni());
  EXPECT_TRUE(PrepareSettingsFile(userIni(), exe_));
  QFile copy(userIni());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), "[Panel]\nWidth=99\n");
  // QFile::copy carries the permissions over, so the copy of a read-only file needs write
  // permission given to it before settings can be saved.
  EXPECT_TRUE(QFileInfo(userIni()).isWritable());
}

TEST_F(InstalledCompanionTest, TheFirstStartBeginsFromTheShippedDefaultsAndLaterStartsKeepTheUsersFile) {
  writeData(S("picvane.INI"), "[MainForm]\nTop=7\n");
  ASSERT_EQ(DataFolder(exe_), data_);
  ASSERT_EQ(SettingsFilePath(exe_), userIni());
  EXPECT_TRUE(PrepareSettingsFile(userIni(), exe_));
  QFile user(userIni());
  ASSERT_TRUE(user.open(QIODevice::ReadWrite));
  EXPECT_EQ(user.readAll(), "[MainForm]\nTop=7\n");
  // ReadWrite does not truncate and readAll has moved to the end, so this line is appended. The
  // second preparation must then leave it in place.
  user.write("Left=3\n");
  user.close();
  EXPECT_TRUE(PrepareSettingsFile(userIni(), exe_));
  ASSERT_TRUE(user.open(QIODevice::ReadOnly));
  EXPECT_EQ(user.readAll(), "[MainForm]\nTop=7\nLeft=3\n");
}

TEST_F(InstalledCompanionTest, AReaderThatNeverWritesTakesTheUsersFileElseTheShippedOne) {
  // Before any file exists the answer is empty, unlike SettingsFilePath, which names a place to
  // write.
  EXPECT_TRUE(SettingsFileToRead(exe_).isEmpty());
  writeData(S("picvane.INI"));
  EXPECT_EQ(SettingsFileToRead(exe_), native(QDir(data_).filePath(S("picvane.INI"))));
  write(S("config/picvane/picvane.INI"));
  EXPECT_EQ(SettingsFileToRead(exe_), userIni());
  EXPECT_FALSE(QFile::exists(dir_.filePath(S("bin/Wide")))) << "reading creates nothing";
}

TEST_F(InstalledCompanionTest, AUsersFolderThatCannotBeMadeIsReported) {
  // A plain file takes the name of the configuration folder, so no folder can be made below it.
  write(S("config"), "a file, not a folder");
  EXPECT_FALSE(PrepareSettingsFile(SettingsFilePath(exe_), exe_));
}

TEST_F(InstalledCompanionTest, CatalogueFromTheRequestThenTheCatalogueBesideThenTheLocale) {
  writeData(S("picvane.MSG"));
  writeData(S("lang/en/picvane.MSG"));
  writeData(S("lang/pt_BR/picvane.MSG"));
  const QString ja = native(QDir(data_).filePath(S("picvane.MSG")));
  const QString en = native(QDir(data_).filePath(S("lang/en/picvane.MSG")));
  const QString br = native(QDir(data_).filePath(S("lang/pt_BR/picvane.MSG")));
  struct Case {
    const char* requested;
    QStringList ui;
    QString path;
    const char* language;
  };
  // A well-formed request decides alone: xx has no catalogue and gives English, although the
  // locale is Japanese. Without one the locales are tried in order, so fr-FR then ja reaches
  // Japanese. A region may be dropped, as en-GB finds en, but is not exchanged: pt-PT does not
  // take pt_BR. English is the fallback.
  const Case cases[] = {
      {"", {S("en-US"), S("en")}, en, "en"},
      {"", {S("en-GB")}, en, "en"},
      {"", {S("fr-FR"), S("de")}, en, "en"},
      {"", {S("de-DE")}, en, "en"},
      {"", {S("fr-FR"), S("en")}, en, "en"},
      {"", {S("fr-FR"), S("ja")}, ja, "ja"},
      {"", {S("ja-JP"), S("en")}, ja, "ja"},
      {"", {S("ja")}, ja, "ja"},
      {"", {S("pt-BR")}, br, "pt_BR"},
      {"", {S("pt-PT")}, en, "en"},
      {"", {S("C")}, en, "en"},
      {"", {}, en, "en"},
      {"en", {S("ja-JP")}, en, "en"},
      {"ja", {S("en-US")}, ja, "ja"},
      {"xx", {S("ja-JP")}, en, "en"},
      {"pt_BR", {S("ja-JP")}, br, "pt_BR"},
      // Not language tags: ignored, the locale chooses.
      {"../../../outside", {S("ja-JP")}, ja, "ja"},
      {"en/../../x", {S("de")}, en, "en"},
      {"/tmp", {S("ja")}, ja, "ja"},
      {"en\n", {S("ja")}, ja, "ja"},
  };
  for (const Case& c : cases) {
    const CatalogueChoice choice = ChooseCatalogue(exe_, S(c.requested), c.ui);
    EXPECT_EQ(choice.path, c.path) << c.requested << " " << c.ui.join(u',').toStdString();
    EXPECT_EQ(choice.language, S(c.language)) << c.requested << " " << c.ui.join(u',').toStdString();
  }

  // A catalogue beside the program wins over the locale and over a request (its language as it
  // declares it).
  write(S("bin/picvane.MSG"), "[Application]\nLanguage=en\n");
  const QString beside = native(dir_.filePath(S("bin/picvane.MSG")));
  EXPECT_EQ(ChooseCatalogue(exe_, {}, {S("ja-JP")}).path, beside);
  EXPECT_EQ(ChooseCatalogue(exe_, {}, {S("ja-JP")}).language, S("en"));
  EXPECT_EQ(ChooseCatalogue(exe_, S("en"), {}).path, beside);
  EXPECT_EQ(ChooseCatalogue(exe_, S("ja"), {}).path, beside);
  write(S("bin/picvane.MSG"), "[Application]\n");
  // The language comes from the file and not from the locale, which is English here.
  EXPECT_EQ(ChooseCatalogue(exe_, {}, {S("en")}).language, S("ja")) << "undeclared is Japanese";
}

TEST_F(InstalledCompanionTest, WithoutAnEnglishCatalogueEveryLanguageButARequestedOneReadsJapanese) {
  writeData(S("picvane.MSG"));
  const QString ja = native(QDir(data_).filePath(S("picvane.MSG")));
  EXPECT_EQ(ChooseCatalogue(exe_, {}, {S("de-DE")}).path, ja);
  // Even a request for English ends at the Japanese catalogue here, and the language returned is
  // that of the file found, not the one requested.
  EXPECT_EQ(ChooseCatalogue(exe_, S("en"), {}).language, S("ja"));
}

TEST_F(InstalledCompanionTest, ARequestThatIsAPathNeverReachesACatalogueOutsideTheCopy) {
  writeData(S("picvane.MSG"));
  // This also creates the lang folder, which must exist before the system can resolve a path that
  // climbs out of it.
  writeData(S("lang/fr/picvane.MSG"));
  write(S("outside/picvane.MSG"), "[Application]\nLanguage=en\n");
  // data_ is <dir>/share/picvane: lang/<request> climbs to <dir>/outside with three "..".
  const QString request = S("../../../outside");
  // The outside file can really be reached by this path, so the next check shows that the request
  // is refused for its form and not because the file is absent.
  ASSERT_TRUE(QFileInfo::exists(QDir(data_).filePath(S("lang/") + request + S("/picvane.MSG"))));
  EXPECT_EQ(ChooseCatalogue(exe_, request, {S("ja")}).path, native(QDir(data_).filePath(S("picvane.MSG"))));
}

TEST(LanguageTag, TagsAndNotTags) {
  // The language part may have two or three letters, and up to two more parts may follow after a
  // hyphen or an underscore.
  for (const char* tag : {"en", "ja", "pt_BR", "pt-BR", "zh_Hant_TW", "ast", "de_DE"})
    EXPECT_TRUE(IsLanguageTag(S(tag))) << tag;
  // The entry with a final line break matters because the dollar sign of a regular expression also
  // matches just before one. The last entry has one part too many.
  for (const char* other : {"", "e", "english-language", "../en", "en/", "./en", "en_", "pt_BR.UTF-8", "en_US@euro",
                            "/usr/share", "en\n", "12", "en_GB_x_y"})
    EXPECT_FALSE(IsLanguageTag(S(other))) << other;
}

TEST_F(InstalledCompanionTest, CatalogueAndHelpOfABuildTreeAndOfNoFilesAtAll) {
  // With no files at all the answers are still paths: the Wide folder for the catalogue, the
  // program's own folder for the help.
  EXPECT_EQ(ChooseCatalogue(exe_, {}, {S("en")}).path, native(dir_.filePath(S("bin/Wide/picvane.MSG"))));
  // The help file has a fixed name with a capital, while the catalogue takes its name from the
  // executable.
  EXPECT_EQ(HelpFilePath(exe_, S("en")), native(dir_.filePath(S("bin/Picvane.html"))));
  write(S("bin/lang/en/picvane.MSG"));
  write(S("bin/Picvane.html"));
  EXPECT_EQ(ChooseCatalogue(exe_, S("en"), {}).path, native(dir_.filePath(S("bin/lang/en/picvane.MSG"))));
  EXPECT_EQ(HelpFilePath(exe_, S("en")), native(dir_.filePath(S("bin/Picvane.html"))))
      << "no English help: the Japanese one";
}

TEST_F(InstalledCompanionTest, HelpFollowsTheLanguageAndTheFolderOrder) {
  writeData(S("Picvane.html"));
  writeData(S("lang/en/Picvane.html"));
  EXPECT_EQ(HelpFilePath(exe_, S("ja")), native(QDir(data_).filePath(S("Picvane.html"))));
  EXPECT_EQ(HelpFilePath(exe_, S("en")), native(QDir(data_).filePath(S("lang/en/Picvane.html"))));
  // With no help for en_GB the region is dropped and en is tried. French has neither, so it gets
  // the file at the top of the data folder.
  EXPECT_EQ(HelpFilePath(exe_, S("en_GB")), native(QDir(data_).filePath(S("lang/en/Picvane.html"))));
  EXPECT_EQ(HelpFilePath(exe_, S("fr")), native(QDir(data_).filePath(S("Picvane.html"))));
  write(S("bin/Wide/Picvane.html"));
  // The Wide folder comes before the data folder.
  EXPECT_EQ(HelpFilePath(exe_, S("ja")), native(dir_.filePath(S("bin/Wide/Picvane.html"))));
}

}  // namespace
