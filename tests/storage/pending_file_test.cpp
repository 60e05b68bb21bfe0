// The write path of every kept file: put in place whole, links written through, other kinds of
// file refused, the permissions of the file replaced kept.
#include "storage/pending_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/removal_on_signal.h"
#include "support/write_faults.h"

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

// Each test has a folder of its own. Many finish by listing it with hidden names included, because
// a leftover of the write would show there and not in the content of the target.
class PendingFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // The marker keeps a file that cannot be opened apart from an empty one when a comparison fails.
  QByteArray Read(const QString& name) const {
    QFile f(Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Writes straight into the file without PendingFile, so the set-up does not depend on the code
  // under test.
  void Put(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The chain stops at the first step that fails. The PendingFile is destroyed on return, so
  // whatever it drops is gone before the test looks at the folder.
  static bool Save(const QString& path, const QByteArray& bytes) {
    PendingFile file(path);
    return file.open() && file.write(bytes) && file.commit();
  }
  QTemporaryDir dir;
};

TEST_F(PendingFileTest, TheOldFileStaysUntilTheCommit) {
  Put(u"a.bin"_s, "old");
  {
    // The block ends without a commit, and it is the destructor that drops the new content.
    PendingFile file(Path(u"a.bin"_s));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(QByteArray("new content")));
    EXPECT_EQ(Read(u"a.bin"_s), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"a.bin"_s})
        << "the new file has no name while it is written";
  }
  EXPECT_EQ(Read(u"a.bin"_s), "old") << "dropped uncommitted";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.bin"_s});
  ASSERT_TRUE(Save(Path(u"a.bin"_s), "new content"));
  EXPECT_EQ(Read(u"a.bin"_s), "new content");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.bin"_s});
}

TEST_F(PendingFileTest, NamesThatAreNotRegularFilesAreRefusedUntouched) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
  // Nothing reads from this pipe, so an ordinary open for writing would block; the kind of the
  // file has to be found out some other way.
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path(u"fifo"_s)).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(Path(u"folder"_s), Path(u"link-to-folder"_s)));
  for (const QString& name : {u"/dev/null"_s, u"/dev/full"_s, Path(u"folder"_s), Path(u"fifo"_s),
                              Path(u"link-to-folder"_s)}) {
    SCOPED_TRACE(name.toStdString());
    struct stat before {};
    // stat follows links, so for link-to-folder this records the folder it points at.
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &before), 0);
    PendingFile file(name);
    EXPECT_FALSE(file.open());
    EXPECT_TRUE(file.refused());
    EXPECT_EQ(file.errorText(), u"not a regular file"_s);
    // After a failed open, write and commit must fail too instead of acting on a file that was
    // never made.
    EXPECT_FALSE(file.write(QByteArray("x")));
    EXPECT_FALSE(file.commit());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &after), 0);
    // The same mode and inode show that the name was neither replaced nor given other permissions.
    // This matters most when the tests run as root, who could put a regular file in place of
    // /dev/null.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // The Files filter passes over the folder and the link to it, and System brings in the pipe. A
  // leftover new file would make the count two.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1) << "only the pipe";
}

// A link keeps being a link; its target, in another folder, is replaced whole by a file made
// beside it, also through a relative link and a chain of links.
TEST_F(PendingFileTest, LinksAreWrittenThroughToTheirTargets) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"there"_s));
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"here"_s));
  Put(u"there/target"_s, "old");
  Put(u"there/new"_s, "old");
  ASSERT_TRUE(QFile::link(Path(u"there/target"_s), Path(u"here/absolute"_s)));
  // A relative target counts from the folder of the link, so this means there/new. Resolved from
  // the working folder it would miss the file.
  ASSERT_EQ(::symlink("../there/new", QFile::encodeName(Path(u"here/relative"_s)).constData()), 0);
  // This one takes two steps: chain to absolute, then absolute to there/target.
  ASSERT_EQ(::symlink("absolute", QFile::encodeName(Path(u"here/chain"_s)).constData()), 0);

  ASSERT_TRUE(Save(Path(u"here/absolute"_s), "through"));
  EXPECT_EQ(Read(u"there/target"_s), "through");
  ASSERT_TRUE(Save(Path(u"here/relative"_s), "made"));
  EXPECT_EQ(Read(u"there/new"_s), "made");
  ASSERT_TRUE(Save(Path(u"here/chain"_s), "chained"));
  EXPECT_EQ(Read(u"there/target"_s), "chained");
  for (const QString& link : {u"here/absolute"_s, u"here/relative"_s, u"here/chain"_s})
    EXPECT_TRUE(QFileInfo(Path(link)).isSymLink()) << link.toStdString();
  // Just target and new: the files made beside them during the three saves have left no name
  // behind.
  EXPECT_EQ(QDir(Path(u"there"_s)).entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_EQ(QDir(Path(u"here"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3)
      << "nothing but the links";
}

// Links another user may have planted: followed only when they belong to this user or to the owner
// of the folder holding them, in any folder (sticky shared, shared, private); a link to a file not
// there is never followed to make it. The other user is "nobody", given the links with lchown.
TEST_F(PendingFileTest, PlantedLinksAreFollowedOnlyFromTheUserOrTheFoldersOwner) {
  const passwd* nobody = ::getpwnam("nobody");
  // Only root can give folders and links to another user, so the test is skipped for everyone
  // else.
  if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  const uid_t me = ::geteuid(), other = nobody->pw_uid;
  struct Case {
    const char* what;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t linkOwner;
    bool dangling;
    bool followed;
  };
  // The owner of the link decides together with the owner of its folder; the mode alone does not.
  // In the fourth row both belong to the other user, so the link is followed although it is not
  // this user's. In the third the same link owner is turned down because the folder is mine.
  const Case cases[] = {
      {"another user's link in a sticky shared folder", me, 01777, other, false, false},
      {"another user's link in a shared folder", me, 0777, other, false, false},
      {"another user's link in my folder", me, 0755, other, false, false},
      {"the folder owner's link", other, 0755, other, false, true},
      {"my link in another user's folder", other, 0777, me, false, true},
      {"my link to a file not there", me, 0755, me, true, false},
      {"the folder owner's link to a file not there", other, 01777, other, true, false},
  };
  Put(u"victim"_s, "mine");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = Path(u"shared-%1"_s.arg(++n));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray folderBytes = QFile::encodeName(folder);
    // A group of -1 leaves the group as it is.
    ASSERT_EQ(::chown(folderBytes.constData(), c.folderOwner, static_cast<gid_t>(-1)), 0);
    // mkpath is subject to the umask, so the exact mode, with the sticky bit where wanted, is set
    // here.
    ASSERT_EQ(::chmod(folderBytes.constData(), c.folderMode), 0);
    // A dangling case points at a name that is new for each case, so a file made through the link
    // can be traced to its row.
    const QByteArray pointed = QFile::encodeName(c.dangling ? Path(u"made-%1"_s.arg(n)) : Path(u"victim"_s));
    const QByteArray link = folderBytes + "/out.gif";
    ASSERT_EQ(::symlink(pointed.constData(), link.constData()), 0);
    // lchown changes the link itself; chown would follow it and give away the victim file.
    ASSERT_EQ(::lchown(link.constData(), c.linkOwner, static_cast<gid_t>(-1)), 0);

    PendingFile file(QFile::decodeName(link));
    const bool saved = file.open() && file.write(QByteArray("redirected")) && file.commit();
    EXPECT_EQ(saved, c.followed) << file.errorText().toStdString();
    if (!c.followed) {
      // refused() is kept for files of the wrong kind; a link that is not followed is an ordinary
      // failure with its own text and key.
      EXPECT_FALSE(file.refused()) << "not taken for a file of another kind";
      EXPECT_TRUE(file.errorText().contains(u"symbolic link"_s)) << file.errorText().toStdString();
      EXPECT_FALSE(file.errorKey().isEmpty());
    }
    EXPECT_EQ(Read(u"victim"_s), c.followed ? "redirected" : "mine");
    EXPECT_FALSE(QFileInfo::exists(Path(u"made-%1"_s.arg(n)))) << "a dangling link makes nothing";
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{u"out.gif"_s});
    // A followed link has changed the victim, so it is reset for the next case.
    Put(u"victim"_s, "mine");
  }
}

// The file replaced stays the same file where it must: its other hard links see the new content,
// and a file of another user keeps its owner and group.
TEST_F(PendingFileTest, TheReplacedFileKeepsItsHardLinksAndOwner) {
  Put(u"linked"_s, "old");
  ASSERT_EQ(::link(QFile::encodeName(Path(u"linked"_s)).constData(),
                   QFile::encodeName(Path(u"other-name"_s)).constData()),
            0);
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(QFile::encodeName(Path(u"linked"_s)).constData(), &before), 0);
  ASSERT_TRUE(Save(Path(u"linked"_s), "new and longer"));
  // The shorter save shows that the old length goes as well. Without truncation the file would
  // read "shortnd longer".
  ASSERT_TRUE(Save(Path(u"linked"_s), "short"));
  ASSERT_EQ(::stat(QFile::encodeName(Path(u"linked"_s)).constData(), &after), 0);
  // The same inode with two links means the content was written into the existing file. A rename
  // over it would have left other-name with the old content.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(Read(u"other-name"_s), "short");

  const passwd* nobody = ::getpwnam("nobody");
  // The skip stands here so that the hard link part above runs for every user.
  if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  Put(u"theirs"_s, "old");
  const QByteArray theirs = QFile::encodeName(Path(u"theirs"_s));
  ASSERT_EQ(::chown(theirs.constData(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod(theirs.constData(), 0640), 0);
  ASSERT_TRUE(Save(Path(u"theirs"_s), "new"));
  ASSERT_EQ(::stat(theirs.constData(), &after), 0);
  EXPECT_EQ(after.st_uid, nobody->pw_uid);
  EXPECT_EQ(after.st_gid, nobody->pw_gid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(u"theirs"_s), "new");
}

// Where the file system makes no nameless files, the new file is a hidden one beside the target,
// and a signal that ends the program removes it, as it removes a folder of new files.
TEST_F(PendingFileTest, AHiddenNewFileGoesWithASignal) {
  Put(u"target"_s, "old");
  // The signal has to end a process, so the write happens in a child and the parent looks at what
  // is left. The handlers are also set only in the child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RemoveRegisteredNamesOnSignals();
    // Failing the first create with EOPNOTSUPP stands in for a file system without nameless files,
    // whatever the real one supports.
    const test::WriteFaultScope noNamelessFiles({test::WriteStep::kCreate, 1, EOPNOTSUPP});
    PendingFile file(Path(u"target"_s));
    // _exit runs no destructors, so the child does not delete the temporary folder the parent
    // still needs. Each step has its own exit code, which the parent prints.
    if (!file.open() || !file.write(QByteArray("half"))) ::_exit(3);
    // Two entries are the target and the hidden new file. Without this check the test could pass
    // with nothing there to remove.
    if (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() != 2) ::_exit(4);
    // A folder of new files goes with its files.
    const QByteArray folder = QFile::encodeName(Path(u".set"_s));
    if (::mkdir(folder.constData(), 0700) != 0) ::_exit(6);
    const RemovalOnSignal set(folder, RemovalOnSignal::Kind::kFolderOfFiles);
    // A failed open gives -1, and closing -1 fails too, so the one check covers both calls.
    for (const char* name : {"/frame-001.png", "/frame-002.png"})
      if (::close(::open(folder + name, O_WRONLY | O_CREAT, 0600)) != 0) ::_exit(7);
    ::raise(SIGTERM);
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The program must die by the signal itself; a handler that cleaned up and then called exit
  // would fail here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{u"target"_s});
  EXPECT_EQ(Read(u"target"_s), "old");
}

// The hidden names that a killed writer of this user left beside a target go with the next write
// of that name; those of a living process, of another name, of another user or of another kind stay.
TEST_F(PendingFileTest, HiddenNamesOfAKilledWriterGoWithTheNextWrite) {
  const pid_t child = ::fork();
  // The child ends at once and is waited for, so its number no longer belongs to a process.
  // Without the wait it would stay as a zombie that still holds the number.
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const passwd* nobody = ::getpwnam("nobody");
  const QString gone = QString::number(child), me = QString::number(::getpid());
  struct Case {
    QString name;
    bool folder;
    bool otherUser;
    bool removed;
  };
  // A hidden name is made of a dot, the target's name, the process number and a suffix. The rows
  // change one thing at a time: the third has this living process, the fourth another target, the
  // fifth is a folder and the sixth has another owner.
  const Case cases[] = {
      {u".out.gif.picvane-%1-a1"_s.arg(gone), false, false, true},
      {u".out.gif.picvane-%1-b2"_s.arg(gone), false, false, true},
      {u".out.gif.picvane-%1-c3"_s.arg(me), false, false, false},
      {u".other.gif.picvane-%1-d4"_s.arg(gone), false, false, false},
      {u".out.gif.picvane-%1-e5"_s.arg(gone), true, false, false},
      {u".out.gif.picvane-%1-f6"_s.arg(gone), false, true, false},
  };
  QStringList kept{u"out.gif"_s};
  for (const Case& c : cases) {
    // Without root this row is left out altogether: neither made nor added to the names expected.
    if (c.otherUser && (::geteuid() != 0 || nobody == nullptr)) continue;
    if (c.folder) {
      ASSERT_TRUE(QDir(dir.path()).mkdir(c.name));
    } else {
      Put(c.name, "left");
    }
    if (c.otherUser) {
      ASSERT_EQ(::chown(QFile::encodeName(Path(c.name)).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    if (!c.removed) kept.append(c.name);
  }
  ASSERT_TRUE(Save(Path(u"out.gif"_s), "new"));
  // entryList returns its names sorted, so the expected list needs sorting before the two are
  // compared.
  kept.sort();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            kept);
  EXPECT_EQ(Read(u"out.gif"_s), "new");
}

TEST_F(PendingFileTest, TheReplacedFileKeepsItsPermissions) {
  Put(u"private"_s, "old");
  // 0640 differs from the 0644 that a new file gets under the common umask of 022, so a mode that
  // was not carried over would show.
  ASSERT_EQ(::chmod(QFile::encodeName(Path(u"private"_s)).constData(), 0640), 0);
  ASSERT_TRUE(Save(Path(u"private"_s), "new"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path(u"private"_s)).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Each failure keeps its cause; a write cut short by a full disk is finished or failed, never
// taken as written.
TEST_F(PendingFileTest, FailuresSayWhy) {
  struct Case {
    test::WriteFault fault;
    // Null stands for an error without a fixed wording here; the text is then compared with what
    // StorageErrorText gives for it.
    const char16_t* cause;
  };
  const Case cases[] = {
      {{test::WriteStep::kCreate, 1, EACCES}, u"permission denied"},
      {{test::WriteStep::kCreate, 1, EROFS}, u"the file system is read-only"},
      {{test::WriteStep::kWrite, 1, ENOSPC}, u"no space left on the device"},
      {{test::WriteStep::kWrite, 1, EDQUOT}, u"the disk quota is exceeded"},
      {{test::WriteStep::kSync, 1, EIO}, u"an input/output error on the device"},
      {{test::WriteStep::kRename, 1, EXDEV}, nullptr},
  };
  Put(u"f"_s, "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.name());
    {
      // Declared before the PendingFile and so destroyed after it: the clean-up of the file also
      // runs inside the scope. The reads below the block come after its end.
      const test::WriteFaultScope failing(c.fault);
      PendingFile file(Path(u"f"_s));
      const bool saved = file.open() && file.write(QByteArray(1000, 'n')) && file.commit();
      EXPECT_FALSE(saved);
      // Proves that the injected fault was the one that struck; otherwise a save failing for some
      // other reason would pass as this case.
      EXPECT_TRUE(failing.reached());
      EXPECT_FALSE(file.refused());
      EXPECT_EQ(file.error(), c.fault.error);
      EXPECT_EQ(file.errorText(), c.cause ? QString::fromUtf16(c.cause) : StorageErrorText(EXDEV));
      EXPECT_FALSE(file.errorText().isEmpty());
      EXPECT_FALSE(file.commit()) << "a failed file never commits";
    }
    EXPECT_EQ(Read(u"f"_s), "old");
    // The unfinished file has to go after a failure at any of these steps, even when the rename
    // was the step that failed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"f"_s});
  }
}

TEST_F(PendingFileTest, AFileTheUserMayNotWriteIsNotReplaced) {
  Put(u"read-only"_s, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(Path(u"read-only"_s)).constData(), 0444), 0);
  // Asks the system instead of comparing the user number, because root passes the check whatever
  // the mode says.
  if (::access(QFile::encodeName(Path(u"read-only"_s)).constData(), W_OK) == 0)
    GTEST_SKIP() << "this user may write a read-only file (root)";
  PendingFile file(Path(u"read-only"_s));
  // The folder is still writable, so a rename over the file would succeed; open has to check the
  // permission of the file it would replace.
  EXPECT_FALSE(file.open());
  EXPECT_EQ(file.errorText(), u"permission denied"_s);
  EXPECT_EQ(Read(u"read-only"_s), "old");
}

TEST_F(PendingFileTest, AMissingFolderIsNamedAsTheCause) {
  PendingFile file(Path(u"gone/f"_s));
  // The missing folder is reported already at open, and as a failure, not as a file of the wrong
  // kind.
  EXPECT_FALSE(file.open());
  EXPECT_FALSE(file.refused());
  EXPECT_EQ(file.errorText(), u"the folder does not exist"_s);
}

}  // namespace
}  // namespace pv
