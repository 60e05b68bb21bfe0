/*
 * Runs ProfileFile against real files in a temporary folder and compares both what it reads and
 * the exact bytes it leaves behind. A test puts raw bytes on disk, opens a ProfileFile on that
 * path, reads or writes through it, then fetches the file again with get. Two states matter: the
 * file and the copy the object keeps in memory. They must agree after a successful write, and both
 * must stay old after a failed one, which the tests provoke with a read-only file and with
 * injected faults.
 */
#include "catalogue/profile_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "catalogue/cp932.h"
#include "support/write_faults.h"

using namespace pv;

namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  QString path(const QString& name = QStringLiteral("p.ini")) const { return dir_.filePath(name); }

  // Replaces the whole file, which is closed on return. The function returns void because
  // ASSERT_TRUE can only be used in such a function.
  void put(const QByteArray& bytes, const QString& name = QStringLiteral("p.ini")) const {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // std::string, so that failures print the text.
  std::string get(const QString& name = QStringLiteral("p.ini")) const {
    QFile f(path(name));
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

  QTemporaryDir dir_;
};

QString S(const char* s) { return QString::fromUtf8(s); }

TEST_F(ProfileFileTest, NamesIgnoreCaseAndValuesAreTrimmed) {
  put("; comment\n"
      "orphan=1\n"
      "[MainForm]\n"
      "  Top = 12  \r\n"
      "Caption=a=b\n"
      ";Left=5\n"
      "Empty=\n"
      "Tab=\"   入力画像   \"\n"
      "Single='x'\n"
      "Unmatched=\"x\n"
      "[mainform]\n"
      "Top=99\n"
      "Left=7\n");
  const ProfileFile ini(path());
  // [MainForm] and [mainform] are the same name, and the first one wins, so Top is 12 and not 99.
  // The spaces and the carriage return around the value are trimmed.
  EXPECT_EQ(ini.readInteger(S("MAINFORM"), S("top"), 0), 12);
  EXPECT_EQ(ini.readString(S("MainForm"), S("Caption")), S("a=b")) << "the value starts after the first =";
  EXPECT_EQ(ini.readInteger(S("MainForm"), S("Left"), -1), -1)
      << "a commented line is no key, and the second section of the same name is not looked at";
  EXPECT_EQ(ini.readString(S("MainForm"), S("Empty"), S("d")), QString()) << "present but empty";
  EXPECT_EQ(ini.readString(S("MainForm"), S("Tab")), S("   入力画像   ")) << "enclosing quotes keep the spaces";
  EXPECT_EQ(ini.readString(S("MainForm"), S("Single")), S("x"));
  // Quotes are taken off only in pairs, so a lone opening quote belongs to the value.
  EXPECT_EQ(ini.readString(S("MainForm"), S("Unmatched")), S("\"x"));
  EXPECT_EQ(ini.readString(S("MainForm"), S("Missing"), S("d")), S("d"));
  EXPECT_EQ(ini.readString(QString(), S("orphan"), S("d")), S("d")) << "lines before any section";
  EXPECT_TRUE(ini.hasSection(S("MAINform")));
  EXPECT_FALSE(ini.hasSection(S("Panel")));
}

TEST_F(ProfileFileTest, IntegersAreDecimalAndAnythingElseGivesTheDefault) {
  // The reads below pass -1 as the default, so an expected -1 marks a refused value. 2147483647 is
  // the largest int and still accepted, while 99999999999 does not fit and is refused rather than
  // cut short.
  const struct {
    const char* value;
    int expected;
  } cases[] = {{"5", 5},      {"+5", 5},           {"-3", -3}, {"  7  ", 7}, {"0x10", -1},
               {"12abc", -1}, {"99999999999", -1}, {"", -1},   {"1.5", -1},  {"2147483647", 2147483647}};
  QByteArray text = "[S]\n";
  // Row i becomes key k followed by i, so one file holds the whole table and the second loop can
  // find each row again.
  for (size_t i = 0; i < std::size(cases); ++i)
    text += "k" + QByteArray::number(i) + "=" + cases[i].value + "\n";
  put(text);
  const ProfileFile ini(path());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ini.readInteger(S("S"), S("k") + QString::number(i), -1), cases[i].expected) << cases[i].value;
  }
  put("[S]\nt=2\nf=0\nx=yes\n");
  const ProfileFile bools(path());
  // A bool is read as an integer, and 2 shows that a value other than 1 can be true. The text yes
  // is no integer, so it gives whichever default is passed.
  EXPECT_TRUE(bools.readBool(S("S"), S("t"), false));
  EXPECT_FALSE(bools.readBool(S("S"), S("f"), true));
  EXPECT_TRUE(bools.readBool(S("S"), S("x"), true));
  EXPECT_FALSE(bools.readBool(S("S"), S("x"), false));
}

TEST_F(ProfileFileTest, WritesChangeOnlyTheirLineAndAppendInPlace) {
  put("; settings\r\n"
      "[A]\r\n"
      "key = old\r\n"
      "junk without equals\r\n"
      "\r\n"
      "[B]\r\n"
      "x=1\r\n");
  ProfileFile ini(path());
  EXPECT_EQ(ini.readString(S("a"), S("KEY")), S("old"));
  // The lookup ignores case, but the line keeps the spelling and spacing it has in the file: key =
  // old becomes key = new, not KEY=new.
  ASSERT_TRUE(ini.writeString(S("a"), S("KEY"), S("new")));
  // The new key goes after the last line of [A] that has text, ahead of the blank line before [B].
  // The line without an equals sign counts as text. New lines take the CRLF ending of the file.
  ASSERT_TRUE(ini.writeInteger(S("A"), S("added"), -4));
  // C does not exist yet, so it is appended at the end. The next write must then insert into B,
  // ahead of the section just added.
  ASSERT_TRUE(ini.writeBool(S("C"), S("flag"), true));
  ASSERT_TRUE(ini.writeBool(S("B"), S("off"), false));
  EXPECT_EQ(get(),
            "; settings\r\n"
            "[A]\r\n"
            "key = new\r\n"
            "junk without equals\r\n"
            "added=-4\r\n"
            "\r\n"
            "[B]\r\n"
            "x=1\r\n"
            "off=0\r\n"
            "[C]\r\n"
            "flag=1\r\n");
  EXPECT_EQ(ini.readString(S("A"), S("key")), S("new")) << "the kept copy follows the writes";
  EXPECT_EQ(ini.readInteger(S("A"), S("added"), 0), -4);
  EXPECT_TRUE(ini.readBool(S("c"), S("FLAG"), false));
  // A second object has to read the disk, so this proves the writes without help from the first
  // object's kept copy.
  const ProfileFile reopened(path());
  EXPECT_EQ(reopened.readInteger(S("A"), S("added"), 0), -4);
  EXPECT_TRUE(reopened.readBool(S("C"), S("flag"), false));
}

TEST_F(ProfileFileTest, FirstWriteCreatesTheFileOnlyWhenItsFolderExists) {
  ProfileFile fresh(path(S("new.ini")));
  // A missing file is no error when reading; each lookup gives its default.
  EXPECT_EQ(fresh.readString(S("S"), S("k"), S("d")), S("d"));
  ASSERT_TRUE(fresh.writeString(S("S"), S("k"), S("v")));
  EXPECT_EQ(get(S("new.ini")), "[S]\nk=v\n") << "no BOM, LF for a new file";

  ProfileFile nowhere(path(S("missing/x.ini")));
  EXPECT_FALSE(nowhere.writeString(S("S"), S("k"), S("v")));
  EXPECT_FALSE(QFile::exists(path(S("missing"))));
}

TEST_F(ProfileFileTest, FailedWriteKeepsFileAndKeptCopy) {
  put("[S]\nk=old\n");
  // The write path ends in a rename, which on POSIX depends on the rights of the folder and not of
  // the target. The refusal therefore has to respect the permissions of the file itself.
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadUser);
  ProfileFile ini(path());
  EXPECT_FALSE(ini.writeString(S("S"), S("k"), S("new")));
  // Tried with a key that exists and with one that would be added, as the two change the kept copy
  // differently.
  EXPECT_FALSE(ini.writeString(S("S"), S("other"), S("new")));
  EXPECT_EQ(ini.readString(S("S"), S("k")), S("old"));
  EXPECT_FALSE(ini.hasKey(S("S"), S("other")));
  EXPECT_EQ(get(), "[S]\nk=old\n");
  // Some platforms do not delete a read-only file, which would leave the temporary folder behind.
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Every call of the write path failing in turn: the file stays as it was, the kept copy too, and a
// later write on a working disk saves everything.
TEST_F(ProfileFileTest, EveryWriteFailureKeepsFileAndKeptCopy) {
  const QByteArray old = "[S]\nk=old\n";
  const QString folder = QFileInfo(path()).path();
  const pv::test::FileContents before{{QFileInfo(path()).fileName(), old}};
  const auto runs = pv::test::RunEveryFault(
      folder, before,
      [this](QString& said) {
        // A new object for each fault, so no kept copy from an earlier run can hide a wrong
        // result.
        ProfileFile ini(path());
        const bool written = ini.writeString(S("S"), S("k"), S("new"));
        // The kept value leaves the run through said and is compared below as run.message.
        said = ini.readString(S("S"), S("k"));
        return written ? 1 : 0;
      },
      nullptr);
  // There are more faults than steps, since a step can fail in more than one way.
  ASSERT_EQ(runs.size(), 8u) << "one create, write, sync, close and rename";
  for (const pv::test::FaultRun& run : runs) {
    SCOPED_TRACE(run.fault.name());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.message, S("old")) << "the kept copy";
    EXPECT_EQ(run.rule, "");
    EXPECT_EQ(get(), old.toStdString());
  }
}

// Held writes reach the file in one write, or not at all.
TEST_F(ProfileFileTest, HeldWritesAreWrittenOnceOrNotAtAll) {
  put("[S]\nk=old\n");
  {
    ProfileFile ini(path());
    ini.holdWrites();
    // True means only that the change was accepted into the kept copy. Whether it was saved is
    // known from writeHeld.
    EXPECT_TRUE(ini.writeString(S("S"), S("k"), S("new")));
    EXPECT_TRUE(ini.writeString(S("T"), S("j"), S("2")));
    EXPECT_EQ(get(), "[S]\nk=old\n") << "nothing written while held";
    // The rename is the last step, so the failure comes when the new content is already written
    // out. The scope ends with this block, and the second half runs without the fault.
    const pv::test::WriteFaultScope failingRename({pv::test::WriteStep::kRename, 1, EIO});
    EXPECT_FALSE(ini.writeHeld());
    // The whole batch is undone in memory: the changed key has its old value again and the added
    // section is gone.
    EXPECT_EQ(ini.readString(S("S"), S("k")), S("old"));
    EXPECT_FALSE(ini.hasSection(S("T")));
  }
  EXPECT_EQ(get(), "[S]\nk=old\n");
  ProfileFile ini(path());
  // Without a fault to inject, the scope just counts the calls made while it exists.
  pv::test::WriteFaultScope counting;
  ini.holdWrites();
  EXPECT_TRUE(ini.writeString(S("S"), S("k"), S("new")));
  EXPECT_TRUE(ini.writeString(S("T"), S("j"), S("2")));
  EXPECT_TRUE(ini.writeHeld());
  // Two changes lead to a single rename, so a reader of the file never sees one without the other.
  EXPECT_EQ(counting.calls(pv::test::WriteStep::kRename), 1);
  EXPECT_EQ(get(), "[S]\nk=new\n[T]\nj=2\n");
}

TEST_F(ProfileFileTest, UnusableNamesAreRefusedAndLineBreaksNeverReachTheFile) {
  put("[S]\nk=1\n");
  ProfileFile ini(path());
  // Each refused name would read back as something else: a=b splits at the first equals sign, S]
  // closes the header early, ;k turns into a comment and a line break starts a new line.
  EXPECT_FALSE(ini.writeString(S("S"), S("a=b"), S("v")));
  EXPECT_FALSE(ini.writeString(S("S]"), S("k"), S("v")));
  EXPECT_FALSE(ini.writeString(S("S"), S(""), S("v")));
  EXPECT_FALSE(ini.writeString(S("S"), S(";k"), S("v")));
  EXPECT_FALSE(ini.writeString(S("S\n[T"), S("k"), S("v")));
  // Each line break character becomes one space: the \n gives one and the \r\n gives two. Left as
  // they were, they would create a section [Red] with a key of its own.
  ASSERT_TRUE(ini.writeString(S("S"), S("k"), S("a\n[Red]\r\nColors=9")));
  EXPECT_EQ(get(), "[S]\nk=a [Red]  Colors=9\n");
  EXPECT_FALSE(ProfileFile(path()).hasSection(S("Red")));
}

TEST_F(ProfileFileTest, ByteOrderMarkAndShiftJisAreRead) {
  put("\xEF\xBB\xBF[S]\nk=v\n");
  // A mark left in place would stand before the bracket, and the first line would not be a section
  // header.
  EXPECT_EQ(ProfileFile(path()).readString(S("S"), S("k")), S("v"));

  const QString caption = S("入力画像");
  put("[S]\nk=" + EncodeCp932(caption) + "\n");
  ProfileFile sjis(path());
  EXPECT_EQ(sjis.readString(S("s"), S("K")), caption);
  // Adding one key rewrites the whole file, so the caption changes its bytes from Shift-JIS to
  // UTF-8 while its text stays the same.
  ASSERT_TRUE(sjis.writeString(S("S"), S("n"), S("1")));
  EXPECT_EQ(get(), (S("[S]\nk=") + caption + S("\nn=1\n")).toStdString()) << "written back as UTF-8";
}

TEST_F(ProfileFileTest, OversizedFilesAndLinesAreRefusedWithoutLoss) {
  QByteArray big = "[S]\nk=v\n";
  // The eight bytes in front put the file just over the limit.
  big += QByteArray(ProfileFile::kMaxFileBytes, 'x');
  put(big);
  ProfileFile huge(path());
  EXPECT_EQ(huge.readString(S("S"), S("k"), S("d")), S("d")) << "read as empty";
  EXPECT_FALSE(huge.writeString(S("S"), S("k"), S("w"))) << "writing would lose the content";
  EXPECT_EQ(get().size(), static_cast<size_t>(big.size()));

  // The five characters of long= push the line over the limit.
  const QByteArray longLine = "long=" + QByteArray(ProfileFile::kMaxLineLength, 'y');
  put("[S]\n" + longLine + "\nk=v\n");
  ProfileFile lines(path());
  EXPECT_EQ(lines.readString(S("S"), S("long"), S("d")), S("d")) << "the long line is skipped";
  EXPECT_EQ(lines.readString(S("S"), S("k")), S("v")) << "the lines after it are read";
  ASSERT_TRUE(lines.writeString(S("S"), S("k"), S("w")));
  EXPECT_EQ(get(), ("[S]\n" + longLine + "\nk=w\n").toStdString()) << "and kept as it was";
}

}  // namespace
