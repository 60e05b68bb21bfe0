// Folders that a killed process left in a shared place go with a later run when they are this
// user's and their process is gone; every other folder stays as it is.
#include "storage/stale_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/native_names.h"

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

// The number of a process that has ended (and been waited for).
pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

bool IsLink(const char*, const struct stat& status) { return S_ISLNK(status.st_mode); }

class StaleNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QByteArray Bytes(const QByteArray& name) const { return QFile::encodeName(dir.path()) + '/' + name; }
  QStringList Entries(const QString& folder = {}) const {
    return QDir(folder.isEmpty() ? dir.path() : dir.filePath(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }
  QTemporaryDir dir;
};

TEST_F(StaleNamesTest, OnlyThisUsersFoldersOfGoneProcessesGo) {
  const passwd* nobody = ::getpwnam("nobody");
  const bool root = ::geteuid() == 0 && nobody != nullptr;
  const QByteArray gone = QByteArray::number(GonePid());
  struct Case {
    const char* what;
    QByteArray name;
    bool otherUser;
    bool extraFile;  // holds a file the test does not accept
    bool removed;
  };
  const Case cases[] = {
      {"mine, its process gone", "p-" + gone + "-a", false, false, true},
      {"mine, its process gone, a file it may not remove", "p-" + gone + "-b", false, true, false},
      {"mine, of a living process (the first)", "p-1-c", false, false, false},
      {"mine, of this process", OwnFolderPrefix("p-") + "d", false, false, false},
      {"another user's, its process gone", "p-" + gone + "-e", true, false, false},
      {"another prefix", "q-" + gone + "-f", false, false, false},
      {"no number", "p--g", false, false, false},
  };
  QStringList kept;
  for (const Case& c : cases) {
    if (c.otherUser && !root) continue;
    const QByteArray folder = Bytes(c.name);
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0) << c.what;
    ASSERT_EQ(::mkdir((folder + "/1").constData(), 0700), 0);
    ASSERT_EQ(::symlink("/nowhere", (folder + "/1/link.png").constData()), 0);
    ASSERT_EQ(::symlink("/nowhere", (folder + "/top").constData()), 0);
    if (c.extraFile) {
      QFile file(QFile::decodeName(folder + "/1/keep"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (c.otherUser) {
      for (const QByteArray& name : {folder + "/1/link.png", folder + "/top"})
        ASSERT_EQ(::lchown(name.constData(), nobody->pw_uid, nobody->pw_gid), 0);
      ASSERT_EQ(::chown((folder + "/1").constData(), nobody->pw_uid, nobody->pw_gid), 0);
      ASSERT_EQ(::chown(folder.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    if (!c.removed) kept.append(QFile::decodeName(c.name));
  }
  // A link with such a name is not followed into the folder it points at.
  ASSERT_EQ(::mkdir(Bytes("elsewhere").constData(), 0700), 0);
  ASSERT_EQ(::symlink("/nowhere", Bytes("elsewhere/link").constData()), 0);
  ASSERT_EQ(::symlink(Bytes("elsewhere").constData(), Bytes("p-" + gone + "-h").constData()), 0);
  kept << u"elsewhere"_s << QFile::decodeName("p-" + gone + "-h");

  EXPECT_EQ(RemoveStaleFolders(QFile::encodeName(dir.path()), "p-", IsLink, 1), 1);
  kept.sort();
  EXPECT_EQ(Entries(), kept);
  EXPECT_EQ(Entries(u"elsewhere"_s), QStringList{u"link"_s});
  EXPECT_EQ(Entries(QFile::decodeName("p-" + gone + "-b/1")), QStringList{u"keep"_s}) << "its links went";
}

// The private folder of the links to names in other bytes, left by a process killed with SIGKILL,
// goes with the next NativeNames; a living one's stays.
TEST_F(StaleNamesTest, TheLinkFolderOfAKilledProcessGoesWithTheNextRun) {
  const QByteArray previous = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(dir.path()));
  const pid_t child = ::fork();
  if (child == 0) {
    NativeNames names;
    names.nameOf(Bytes("\xff.png"));
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const QStringList left = Entries();
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left.front().startsWith(u"picvane-names-%1-"_s.arg(child))) << left.front().toStdString();
  {
    NativeNames names;  // this one's folder, made on the first link, stays while it lives
    names.nameOf(Bytes("\xfe.png"));
    const QStringList now = Entries();
    ASSERT_EQ(now.size(), 1);
    EXPECT_TRUE(now.front().startsWith(u"picvane-names-%1-"_s.arg(::getpid()))) << now.front().toStdString();
    EXPECT_EQ(NativeNames::RemoveStale(), 0);
    EXPECT_EQ(Entries(), now);
  }
  EXPECT_EQ(Entries(), QStringList{});
  qputenv("TMPDIR", previous);
}

}  // namespace
}  // namespace pv
