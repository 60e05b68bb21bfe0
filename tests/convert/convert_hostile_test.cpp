// picvane-convert run as a hostile but ordinary user would: names in bytes that decode alike, links
// planted by another user, signals in the middle of a run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <functional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/custum_file_control.h"
#include "imaging/lead.h"
#include "support/animation_probe.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "support/process_run.h"
#include "support/sanitizer.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

using test::Ran;

class ConvertHostile : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"tmp"_s));
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QByteArray Bytes(const char* name) const { return QFile::encodeName(dir.path()) + '/' + name; }
  // The content of the file of exactly these bytes.
  static QByteArray Read(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    QByteArray bytes;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    ::close(fd);
    return bytes;
  }
  // The frames of the animation in the file of these bytes, probed under a name of its own.
  int AnimationFrames(const QByteArray& name) const {
    QFile copy(Path(u"probe.png"_s));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(Read(name)) < 0) return -1;
    copy.close();
    return test::ProbeAnimation(copy.fileName()).frames;
  }
  // A PNG picture under a name of any bytes.
  void Picture(const QByteArray& name, QRgb colour) const {
    ASSERT_TRUE(test::WritePng(Path(u"p.png"_s), test::SolidImage(320, 110, colour), false));
    ASSERT_EQ(::rename(QFile::encodeName(Path(u"p.png"_s)).constData(), name.constData()), 0);
  }

  // Runs the converter in the test folder through the shell, so that `arguments` may make any bytes
  // with printf ("$(printf '\377')").
  Ran Run(const QString& arguments, std::function<void(QProcess&)> meanwhile = {}) const {
    test::ProcessRun how;
    how.folder = dir.path();
    how.temporaryFolder = Path(u"tmp"_s);
    how.meanwhile = std::move(meanwhile);
    return test::RunShell(u"exec \"$0\" "_s + arguments, QStringLiteral(PV_CONVERT_EXECUTABLE), how);
  }

  QTemporaryDir dir;
};

int PanelFrames(const QByteArray& name, std::vector<QImage>* frames = nullptr) {
  CustumFileControl codec;
  codec.SetFileName(QFile::decodeName(name));
  TLEAD read, scratch;
  if (codec.ReadFrames(read, scratch) != 0) return -1;
  for (int i = 0; frames && i < read.bitmapListCount(); ++i) frames->push_back(read.bitmapListItem(i));
  return read.bitmapListCount();
}

// Names whose bytes differ only where they are not UTF-8 decode to the same text; each is its own
// file all the same: an output never lands on an input of other bytes, two inputs are two pictures.
TEST_F(ConvertHostile, NamesThatDecodeAlikeAreDifferentFiles) {
  struct Case {
    const char* what;
    QString arguments;
    bool twoInputs;
  };
  const Case cases[] = {
      {"an export beside the input",
       u"\"$(printf '\\377.png')\" --frames 3 --export-apng \"$(printf '\\376.png')\""_s, false},
      {"an export given with =",
       u"\"$(printf '\\377.png')\" --frames 3 \"--export-apng=$(printf '\\376.png')\""_s, false},
      {"two inputs",
       u"\"$(printf '\\377.png')\" \"$(printf '\\376.png')\" --frames 3 --dither none -o out.qla"_s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture(Bytes("\xff.png"), qRgb(255, 255, 255));
    ::unlink(Bytes("\xfe.png").constData());
    if (c.twoInputs) Picture(Bytes("\xfe.png"), qRgb(0, 0, 0));
    const QByteArray input = Read(Bytes("\xff.png"));
    ASSERT_TRUE(input.startsWith("\x89PNG"));
    QFile::remove(Path(u"out.qla"_s));
    const Ran ran = Run(c.arguments);
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(Read(Bytes("\xff.png")), input) << "the input is untouched";
    if (c.twoInputs) {
      std::vector<QImage> frames;
      ASSERT_EQ(PanelFrames(Bytes("out.qla"), &frames), 3);
      EXPECT_NE(frames.front(), frames.back()) << "from the white picture to the black one";
    } else {
      EXPECT_EQ(AnimationFrames(Bytes("\xfe.png")), 3);
    }
  }
}

// A link planted by another user ("nobody") redirects no output: the panel file, an export, a
// frame in an --export-png folder or the --export-png folder itself (to a folder of the victim's
// frames, which an exchange of the set would take). The victim's file stays and the run fails with 1.
TEST_F(ConvertHostile, LinksOfAnotherUserRedirectNoOutput) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  Picture(Bytes("a.png"), qRgb(200, 100, 50));
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"frames"_s));
  for (const char* file : {"victim", "frames/frame-001.png"}) {
    QFile victim(Path(QString::fromLatin1(file)));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
  }
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"shared/frames"_s));
  for (const char* folder : {"shared", "shared/frames"})
    ASSERT_EQ(::chmod(Bytes(folder).constData(), 01777), 0);
  struct Case {
    const char* link;
    const char* target;  // the victim's file or folder
    QString arguments;
  };
  const Case cases[] = {
      {"shared/out.qla", "victim", u"a.png --frames 2 -o shared/out.qla"_s},
      {"shared/out.gif", "victim", u"a.png --frames 2 --export-gif shared/out.gif"_s},
      {"shared/frames/frame-002.png", "victim", u"a.png --frames 2 -o mine.qla --export-png shared/frames"_s},
      {"shared/png", "frames", u"a.png --frames 2 -o mine.qla --export-png shared/png"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const QByteArray link = Bytes(c.link);
    ASSERT_EQ(::symlink(Bytes(c.target).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    const Ran ran = Run(c.arguments);
    EXPECT_EQ(ran.status, 1) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains(QFileInfo(QString::fromLatin1(c.link)).fileName())) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains(u"symbolic link of another user"_s)) << ran.err.toStdString();
    EXPECT_EQ(Read(Bytes("victim")), "precious");
    EXPECT_EQ(QDir(Path(u"frames"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"frame-001.png"_s});
    EXPECT_EQ(Read(Bytes("frames/frame-001.png")), "precious");
    EXPECT_FALSE(QFileInfo::exists(Path(u"mine.qla"_s)));
    QStringList shared{u"frames"_s};
    if (QString::fromLatin1(c.link).count(u'/') == 1)
      shared.append(QFileInfo(QString::fromLatin1(c.link)).fileName());
    shared.sort();
    EXPECT_EQ(QDir(Path(u"shared"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              shared)
        << "nothing made beside the link";
    ASSERT_EQ(::unlink(link.constData()), 0);
  }
}

// SIGINT, SIGTERM and SIGHUP in the middle of a run (here while standard input is read) leave
// neither the private folder of the links to names in other bytes nor the copy of standard input.
TEST_F(ConvertHostile, ASignalLeavesNoTemporaryFiles) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const Ran ran = Run(u"- --frames 2 -o \"$(printf 'o\\377.qla')\""_s, [&](QProcess& p) {
      // More than the first bytes of a picture: the copy of standard input starts.
      p.write(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(2 << 20, '\0'));
      for (int i = 0;
           i < 600 && QDir(Path(u"tmp"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() < 2; ++i)
        p.waitForBytesWritten(10);
      EXPECT_EQ(QDir(Path(u"tmp"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2)
          << "the link folder and the copy";
      ::kill(static_cast<pid_t>(p.processId()), signal);
    });
    EXPECT_EQ(ran.status, -1) << "ended by the signal: " << ran.err.toStdString();
    EXPECT_EQ(QDir(Path(u"tmp"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
  }
}

// Under an address-space limit, large pictures of every kind, a 4K movie and 300 stills either
// convert or end with "not enough memory for ..." (exit 7): never an abort, a hang or another cause
// (a decoder in a library that runs out says only that it failed; a thread that cannot be had is
// done without).
TEST_F(ConvertHostile, MemoryLimitsGiveOneAnswer) {
#if defined(PV_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer takes more address space than the limits leave";
#endif
  if (QStandardPaths::findExecutable(u"prlimit"_s).isEmpty()) GTEST_SKIP() << "needs prlimit";
  bool ok = false;
  test::Ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=8192x8192"_s, u"-frames:v"_s, u"1"_s,
                Path(u"big.png"_s)},
               &ok);
  ASSERT_TRUE(ok);
  for (const QString& kind : {u"jpg"_s, u"tif"_s, u"webp"_s}) {
    test::Ffmpeg({u"-i"_s, Path(u"big.png"_s), Path(u"big."_s + kind)}, &ok);
    ASSERT_TRUE(ok) << kind.toStdString();
  }
  test::Ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=3840x2160:rate=25"_s, u"-frames:v"_s, u"20"_s,
                u"-pix_fmt"_s, u"yuv420p"_s, Path(u"4k.mp4"_s)},
               &ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"stills"_s));
  test::Ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=1280x720:rate=25"_s, u"-frames:v"_s, u"300"_s,
                Path(u"stills/s%03d.png"_s)},
               &ok);
  ASSERT_TRUE(ok);

  const QString inputs[] = {u"big.png"_s,  u"big.jpg"_s, u"big.tif"_s,
                            u"big.webp"_s, u"4k.mp4"_s,  u"stills/*.png"_s};
  test::ProcessRun how;
  how.folder = dir.path();
  how.seconds = 300;
  int converted = 0, refused = 0;
  for (const QString& input : inputs) {
    for (const int mib : {300, 600, 1200, 1600}) {
      SCOPED_TRACE((input + u" under "_s + QString::number(mib) + u" MiB"_s).toStdString());
      const QString limited = u"exec prlimit --as=%1 \"$0\" "_s.arg(qint64{mib} << 20);
      const Ran ran = test::RunShell(limited + u"--frames 10 --export-gif out.gif -o out.qla "_s + input,
                                     QStringLiteral(PV_CONVERT_EXECUTABLE), how);
      ASSERT_NE(ran.status, -1) << ran.err.toStdString();
      if (ran.status == 0) {
        ++converted;
        EXPECT_TRUE(ran.err.isEmpty()) << ran.err.toStdString();
      } else {
        ++refused;
        EXPECT_EQ(ran.status, 7) << ran.err.toStdString();
        EXPECT_TRUE(ran.err.contains(u": not enough memory for a "_s)) << ran.err.toStdString();
      }
    }
  }
  EXPECT_GT(converted, 0);
  EXPECT_GT(refused, 0) << "the limits reach the memory the inputs need";
}

}  // namespace
}  // namespace pv::convert
