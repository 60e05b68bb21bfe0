/*
 * Checks the reading and writing of the INI settings against a real file in a temporary folder.
 * Most tests place exact bytes with put, read them into a Settings, may change it and write it
 * back, then compare the bytes from get or the result of a second ReadSettings. The bytes show the
 * order of the keys and the survival of lines edited by hand; the second read shows the values.
 * Panel limits with their log, files that cannot be read and injected write failures are covered
 * at the end.
 */
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings/companion.h"
#include "catalogue/cp932.h"
#include "catalogue/profile_file.h"
#include "support/write_faults.h"

using namespace pv;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// GoogleTest makes a new fixture for each test, so the folder starts empty and no INI file carries
// over from one test to the next.
class SettingsTest : public ::testing::Test {
 protected:
  QString ini() const { return dir_.filePath(S("Picvane.INI")); }
  // WriteOnly truncates, so each call replaces the whole content. The file is closed when f goes
  // out of scope, before the test reads it back.
  void put(const QByteArray& bytes) const {
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that cannot be opened gives an empty array, the same as an empty file; the tests
  // therefore compare with text that is not empty.
  QByteArray get() const {
    QFile f(ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

// Compares all four slots, also those past the count, which is how the tests see that unused
// levels are zero.
void ExpectLevels(const LevelTable& t, int count, std::array<int32_t, 4> levels) {
  EXPECT_EQ(t.count, count);
  EXPECT_EQ(t.levels, levels);
}

TEST_F(SettingsTest, MissingFileGivesDefaults) {
  const Settings s = ReadSettings(ini());
  EXPECT_EQ(s.top, 100);
  EXPECT_EQ(s.left, 100);
  EXPECT_EQ(s.caption, S("Default Caption"));
  EXPECT_FALSE(s.initMax);
  // Both edges count as part of the view. With the default left edge of 45, a width of 203 means a
  // right edge of 247: 247 - 45 + 1.
  EXPECT_EQ(s.panel.viewWidth(), 203);
  EXPECT_EQ(s.panel.viewHeight(), 55);
  EXPECT_EQ(s.panel.width, 160);
  EXPECT_EQ(s.panel.height, 54);
  EXPECT_EQ(s.dirPicIn, DefaultPictureFolder());
  EXPECT_EQ(s.dirImg, DefaultPictureFolder());
  EXPECT_FALSE(s.animeUrl.isEmpty());
  // Four levels spread evenly over 0 to 255 lie 255 / 3 = 85 apart.
  for (const LevelTable* t : {&s.panel.red, &s.panel.green, &s.panel.blue})
    ExpectLevels(*t, 4, {0, 85, 170, 255});
}

TEST_F(SettingsTest, RoundTripWritesTheKeysInOrderAndNeverPanelOrUrl) {
  Settings s;
  s.top = -20;
  s.left = 300;
  s.caption = S("ピクベイン");
  s.initMax = true;
  s.dirPicIn = S("/data/in");
  s.dirImg = S("/data/img");
  s.panel.width = 80;                            // not written
  s.animeUrl = S("https://elsewhere.example/");  // not written
  s.panel.red = {2, {10, 20, 0, 0}};
  s.panel.green = {4, {1, 2, 3, 4}};
  // A count of zero still writes the Colors key, with no level keys after it.
  s.panel.blue = {0, {0, 0, 0, 0}};
  s.stableFrames = true;
  ASSERT_TRUE(WriteSettings(ini(), s));
  // Comparing the whole text also proves what is absent: no [Panel], no [URL], and for Red only
  // the two levels its count covers.
  EXPECT_EQ(QString::fromUtf8(get()), S("[MainForm]\nTop=-20\nLeft=300\nCaption=ピクベイン\nInitMax=1\n"
                                        "[Directory]\nDirPicIn=/data/in\nDirImg=/data/img\n"
                                        "[Red]\nColors=2\n0=10\n1=20\n"
                                        "[Green]\nColors=4\n0=1\n1=2\n2=3\n3=4\n"
                                        "[Blue]\nColors=0\n"
                                        "[Options]\nStableFrames=1\nDotsView=0\n"));
  const Settings r = ReadSettings(ini());
  EXPECT_EQ(r.top, -20);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.caption, s.caption);
  EXPECT_TRUE(r.initMax);
  EXPECT_EQ(r.dirPicIn, s.dirPicIn);
  EXPECT_EQ(r.dirImg, s.dirImg);
  // The 80 set above never reached the file, so the read falls back to the default width.
  EXPECT_EQ(r.panel.width, 160);
  EXPECT_EQ(r.animeUrl, Settings{}.animeUrl);
  ExpectLevels(r.panel.red, 2, {10, 20, 0, 0});
  ExpectLevels(r.panel.green, 4, {1, 2, 3, 4});
  ExpectLevels(r.panel.blue, 0, {0, 0, 0, 0});
  EXPECT_TRUE(r.stableFrames);
  EXPECT_FALSE(r.dotsView);
}

// The recent lists round-trip; a list that shrinks empties the keys it no longer fills, a short one
// makes no keys past its end; NativeDialogs is read and a hand-set value survives a write.
TEST_F(SettingsTest, RecentListsAndTheDialogChoice) {
  put("[Options]\nNativeDialogs=0\n");
  Settings s = ReadSettings(ini());
  EXPECT_FALSE(s.nativeDialogs);
  EXPECT_TRUE(s.recentPanelFiles.isEmpty());
  s.recentPanelFiles = {S("/a/one.qla"), S("/b/two.qll"), S("/c/three.qla")};
  s.recentPictures = {S("/p/写真.jpg")};
  ASSERT_TRUE(WriteSettings(ini(), s));
  Settings r = ReadSettings(ini());
  EXPECT_EQ(r.recentPanelFiles, s.recentPanelFiles);
  EXPECT_EQ(r.recentPictures, s.recentPictures);
  EXPECT_FALSE(r.nativeDialogs);
  // The text compared stops at "/p/", before the name that is not ASCII; the reread above has
  // already checked that name in full.
  EXPECT_TRUE(
      get().contains("[Recent]\nPanel1=/a/one.qla\nPanel2=/b/two.qll\nPanel3=/c/three.qla\nPicture1=/p/"))
      << get().constData();

  // Going from three files to one leaves Panel2 and Panel3 in the file as keys without a value.
  r.recentPanelFiles = {S("/b/two.qll")};
  ASSERT_TRUE(WriteSettings(ini(), r));
  EXPECT_TRUE(get().contains("[Recent]\nPanel1=/b/two.qll\nPanel2=\nPanel3=\nPicture1="))
      << get().constData();
  // Emptied keys must not come back as empty entries: the list read has one name, not three.
  EXPECT_EQ(ReadSettings(ini()).recentPanelFiles, r.recentPanelFiles);
  EXPECT_EQ(ReadSettings(ini()).recentPictures, s.recentPictures);
  // The default is true, so the false read above can only have come from the file.
  EXPECT_TRUE(Settings{}.nativeDialogs);
}

TEST_F(SettingsTest, LevelCountsAreCappedAndLevelsPastTheCountAreZero) {
  // Red asks for seven levels and gets four. Green names no levels, so its first two are the
  // defaults 0 and 85 and the rest are zero. In Blue only key 2 holds a usable number.
  put("[Red]\nColors=7\n0=1\n1=2\n2=3\n3=4\n4=5\n5=6\n6=7\n"
      "[Green]\nColors=2\n"
      "[Blue]\nColors=x\n1=zz\n2=200\n");
  Settings s = ReadSettings(ini());
  ExpectLevels(s.panel.red, 4, {1, 2, 3, 4});
  ExpectLevels(s.panel.green, 2, {0, 85, 0, 0});
  ExpectLevels(s.panel.blue, 4, {0, 85, 200, 255});  // values that are not numbers give the defaults

  s.panel.green.levels = {9, 8, 7, 6};  // levels past the count are not written
  ASSERT_TRUE(WriteSettings(ini(), s));
  const QByteArray text = get();
  // The write touches only the keys within the count, so 4=5 from the old file stays after the
  // four levels.
  EXPECT_TRUE(text.contains("[Red]\nColors=4\n0=1\n1=2\n2=3\n3=4\n4=5\n")) << text.constData();
  EXPECT_TRUE(text.contains("[Green]\nColors=2\n0=9\n1=8\n[Blue]")) << text.constData();
  // The leftover keys past 3 do no harm on the next read, because Colors is now 4.
  ExpectLevels(ReadSettings(ini()).panel.red, 4, {1, 2, 3, 4});
}

TEST_F(SettingsTest, HandEditedPanelAndUnknownLinesSurviveAWrite) {
  const QByteArray panel = "[Panel]\n; made wider by hand\nWidth=200\nViewRight=300\nFuture=yes\n";
  put("[MainForm]\nTop=5\nTheme=dark\n" + panel + "[URL]\nAnimeURL=https://mine.example/\n");
  Settings s = ReadSettings(ini());
  EXPECT_EQ(s.panel.width, 200);
  EXPECT_EQ(s.panel.viewWidth(), 300 - 45 + 1);
  EXPECT_EQ(s.animeUrl, S("https://mine.example/"));
  // Both changes are made in memory only; the checks below expect the file to keep 200 and the old
  // URL.
  s.panel.width = 160;
  s.animeUrl.clear();
  ASSERT_TRUE(WriteSettings(ini(), s));
  const QByteArray text = get();
  // Left was missing, so it is added with its default after the existing lines of the section, and
  // the unknown Theme key keeps its place.
  EXPECT_TRUE(text.startsWith("[MainForm]\nTop=5\nTheme=dark\nLeft=100\n")) << text.constData();
  EXPECT_TRUE(text.contains(panel + "[URL]\nAnimeURL=https://mine.example/\n")) << text.constData();
  EXPECT_EQ(ReadSettings(ini()).panel.width, 200);
}

TEST_F(SettingsTest, NothingIsWrittenWhenNeitherFileNorWideFolderExists) {
  const QString exe = dir_.filePath(S("picvane"));
  const QString path = CompanionFilePath(S(".INI"), exe);
  EXPECT_FALSE(WriteSettings(path, Settings{}));
  EXPECT_TRUE(QDir(dir_.path()).isEmpty()) << "no file, no folder";

  // Once the Wide folder exists, the same call makes the file inside it, named after the
  // executable.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(S("Wide")));
  ASSERT_TRUE(WriteSettings(CompanionFilePath(S(".INI"), exe), Settings{}));
  EXPECT_TRUE(QFile::exists(dir_.filePath(S("Wide/picvane.INI"))));
}

TEST_F(SettingsTest, ReadOnlyFileIsLeftAlone) {
  put("[MainForm]\nTop=5\n");
  // Only the file loses its write permission. The folder still allows a rename over the file, so
  // the refusal has to come from looking at the file itself.
  QFile::setPermissions(ini(), QFileDevice::ReadOwner);
  EXPECT_FALSE(WriteSettings(ini(), Settings{}));
  EXPECT_EQ(get(), "[MainForm]\nTop=5\n");
  QFile::setPermissions(ini(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(SettingsTest, NonNumbersAndShiftJisFiles) {
  // The caption is in CP932 bytes and the lines end in CRLF. The blanks around 42 are dropped,
  // while "yes" and the empty Height are not numbers and give the defaults.
  put("[MainForm]\r\nTop=abc\r\nLeft= 42 \r\nInitMax=yes\r\nCaption=" + EncodeCp932(S("動画変換")) +
      "\r\n[Panel]\r\nHeight=\r\n");
  const Settings s = ReadSettings(ini());
  EXPECT_EQ(s.top, 100);
  EXPECT_EQ(s.left, 42);
  EXPECT_FALSE(s.initMax);
  EXPECT_EQ(s.caption, S("動画変換"));
  EXPECT_EQ(s.panel.height, 54);
}

TEST_F(SettingsTest, ReadAheadBudgetInMegabytesAndKeptByAWrite) {
  // Missing, negative and non-numeric values all give 0, and so does the right key in the wrong
  // section.
  const struct {
    const char* file;
    int megabytes;
  } cases[] = {{"", 0},
               {"[Memory]\r\nReadAheadBudgetMB=512\r\n", 512},
               {"[Memory]\r\nReadAheadBudgetMB=0\r\n", 0},
               {"[Memory]\r\nReadAheadBudgetMB=-5\r\n", 0},
               {"[Memory]\r\nReadAheadBudgetMB=lots\r\n", 0},
               {"[Panel]\r\nReadAheadBudgetMB=512\r\n", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    put(c.file);
    EXPECT_EQ(ReadSettings(ini()).readAheadBudgetMB, c.megabytes);
  }
  put("[Memory]\r\nReadAheadBudgetMB=2048\r\n");
  Settings s = ReadSettings(ini());
  // The 7 must not replace the 2048 in the file, unlike the keys that a write does update.
  s.readAheadBudgetMB = 7;
  ASSERT_TRUE(WriteSettings(ini(), s));
  EXPECT_EQ(ReadSettings(ini()).readAheadBudgetMB, 2048) << "the section is the user's";
}

}  // namespace

TEST_F(SettingsTest, PanelValuesOutsideTheirRangeAreLimitedAndLogged) {
  struct Case {
    QByteArray panel;
    int width, height, viewWidth, viewHeight;
    qsizetype corrections;
  };
  // Corrections count sides, not keys. Edges 0 and 2047 make 2048 and pass; 0 and 2048 make 2049
  // and are cut to 2048. Top 50 with bottom 40 gives -9, raised to 0. The extreme edges span
  // 4294967296, more than 32 bits hold, so the side cannot be worked out in 32-bit arithmetic.
  const Case cases[] = {
      {"Width=0\nHeight=-5\n", 1, 1, 203, 55, 2},
      {"Width=20000\nHeight=257\n", 256, 256, 203, 55, 2},
      {"Width=256\nHeight=1\n", 256, 1, 203, 55, 0},
      {"Width=abc\nHeight=99999999999\n", 160, 54, 203, 55, 0},  // not 32-bit numbers: the defaults
      {"ViewLeft=-2147483648\nViewRight=2147483647\nViewTop=2147483647\nViewBottom=2147483647\n", 160, 54,
       kMaxViewSide, 1, 1},
      {"ViewTop=2147483647\nViewBottom=-2147483648\n", 160, 54, 203, 0, 1},
      {"ViewLeft=0\nViewRight=2047\nViewTop=50\nViewBottom=40\n", 160, 54, 2048, 0, 1},
      {"ViewLeft=0\nViewRight=2048\n", 160, 54, 2048, 55, 1},
  };
  QStringList logged;
  // The message handler is a plain function pointer, so its lambda can capture nothing and reaches
  // the list through this static pointer.
  static QStringList* sink = nullptr;
  sink = &logged;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (QLatin1String(context.category) == QLatin1String("pv.settings")) sink->append(message);
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel.toStdString());
    put("[Panel]\n" + c.panel);
    logged.clear();
    SettingsReport report;
    const Settings s = ReadSettings(ini(), &report);
    EXPECT_EQ(s.panel.width, c.width);
    EXPECT_EQ(s.panel.height, c.height);
    EXPECT_EQ(s.panel.viewWidth(), c.viewWidth);
    EXPECT_EQ(s.panel.viewHeight(), c.viewHeight);
    EXPECT_EQ(report.corrections.size(), c.corrections);
    EXPECT_EQ(logged.size(), c.corrections) << "each correction is logged";
    EXPECT_TRUE(report.unreadable.isEmpty());
  }
  // The handler must be put back before logged is destroyed, or a later message would be appended
  // through a dangling pointer. The loop uses EXPECT, which does not return early, so this line is
  // reached.
  qInstallMessageHandler(previous);
}

TEST_F(SettingsTest, AFileThatCannotBeReadGivesDefaultsAndItsReason) {
  // A folder with the name of the INI file exists but cannot be read as a file.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(S("Picvane.INI")));
  SettingsReport report;
  EXPECT_EQ(ReadSettings(ini(), &report).panel.width, 160);
  EXPECT_TRUE(report.unreadable.contains(S("not a regular file"))) << report.unreadable.toStdString();

  ASSERT_TRUE(QDir(dir_.path()).rmdir(S("Picvane.INI")));
  // The 18 bytes in front push the file just over the limit. Width=100 stands first, so a reader
  // that merely stopped at the limit would return 100 instead of the default 160.
  put("[Panel]\nWidth=100\n" + QByteArray(ProfileFile::kMaxFileBytes, ';'));
  EXPECT_EQ(ReadSettings(ini(), &report).panel.width, 160);
  EXPECT_TRUE(report.unreadable.contains(S("larger than"))) << report.unreadable.toStdString();

  // The same report still holds the reason from the call before; ReadSettings has to clear it.
  ReadSettings(dir_.filePath(S("missing.INI")), &report);
  EXPECT_TRUE(report.unreadable.isEmpty()) << "a missing file is no problem";
}

namespace {

// The settings are one write of the file: every failure of it leaves the old file whole (never some
// values new and some old), and WriteSettings says so.
TEST_F(SettingsTest, EveryWriteFailureLeavesTheOldFileWhole) {
  const QByteArray old = "[MainForm]\nTop=1\nLeft=2\n[Red]\nColors=2\n0=10\n1=20\n";
  Settings s;
  s.top = 50;
  s.left = 60;
  s.caption = S("New");
  const pv::test::FileContents before{{QFileInfo(ini()).fileName(), old}};
  pv::test::FileContents complete;
  // The callback turns success into 1 and failure into 0, so each faulted run must give 0, while
  // complete receives the files of the run that succeeds.
  const auto runs = pv::test::RunEveryFault(
      dir_.path(), before, [&](QString&) { return WriteSettings(ini(), s) ? 1 : 0; }, &complete);
  ASSERT_EQ(runs.size(), 8u) << "one file written once";
  EXPECT_TRUE(complete.begin()->second.contains("Top=50"));
  for (const pv::test::FaultRun& run : runs) {
    SCOPED_TRACE(run.fault.name());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.rule, "");
    EXPECT_EQ(get(), old);
  }
}

}  // namespace
