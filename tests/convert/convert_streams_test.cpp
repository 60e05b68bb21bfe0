// picvane-convert in pipes: "-" as the input reads standard input, "-" as an output writes standard
// output, only once the whole run has succeeded.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <thread>

#include <unistd.h>

#include "convert_options.h"
#include "files/custum_file_control.h"
#include "imaging/lead.h"
#include "standard_input.h"
#include "support/animation_probe.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "support/process_run.h"
#include "support/write_faults.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

using test::Ran;

class ConvertStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"tmp"_s));
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  // Runs the program with `input` on standard input; "@DIR" in an argument is the test folder.
  // TMPDIR is where the copy of standard input goes.
  Ran Run(QStringList args, const QByteArray& input = {}) const {
    for (QString& a : args) a.replace(u"@DIR"_s, dir.path());
    test::ProcessRun how;
    how.temporaryFolder = Path(u"tmp"_s);
    how.input = input;
    return test::RunProcess(QStringLiteral(PV_CONVERT_EXECUTABLE), args, how);
  }

  QByteArray Bytes(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString Keep(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return Path(name);
  }

  // The frames of a panel file read back by the codec; -1 when it does not read.
  int PanelFrames(const QString& path) const {
    CustumFileControl codec;
    codec.SetFileName(path);
    TLEAD frames, scratch;
    return codec.ReadFrames(frames, scratch) == 0 ? frames.bitmapListCount() : -1;
  }

  QTemporaryDir dir;
};

// A picture and a movie through standard input make the same file as by their names, whatever the
// name would have said: the content is what counts.
TEST_F(ConvertStreams, APictureAndAMovieOnStandardInputConvertAsTheirFiles) {
  ASSERT_TRUE(test::WritePng(Path(u"a.png"_s), test::SolidImage(320, 110, qRgb(200, 90, 30)), false));
  ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"m.mkv"_s), 12, {u"-c:v"_s, u"ffv1"_s}));
  struct Case {
    const char* what;
    QString file;
    QStringList creation;
  };
  const Case cases[] = {
      {"PNG", Path(u"a.png"_s), {u"--frames"_s, u"3"_s}},
      {"Matroska", Path(u"m.mkv"_s), {u"--frames"_s, u"6"_s, u"--start"_s, u"0,0,64,20@2"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran byName = Run(QStringList{c.file} + c.creation + QStringList{u"-o"_s, Path(u"named.qla"_s)});
    ASSERT_EQ(byName.status, 0) << byName.err.toStdString();
    const Ran piped = Run(QStringList{u"-"_s} + c.creation + QStringList{u"-o"_s, Path(u"piped.qla"_s)},
                          Bytes(c.file));
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    EXPECT_EQ(Bytes(Path(u"piped.qla"_s)), Bytes(Path(u"named.qla"_s)));
    EXPECT_TRUE(piped.out.isEmpty());
  }
  EXPECT_TRUE(QDir(Path(u"tmp"_s)).isEmpty()) << "the copy of the input is removed";
}

// Each kind of output on standard output is the file the same run writes by name; messages stay on
// standard error.
TEST_F(ConvertStreams, EachOutputOnStandardOutputIsTheFileItWouldWrite) {
  ASSERT_TRUE(test::WritePng(Path(u"a.png"_s), test::SolidImage(320, 110, qRgb(255, 255, 255)), false));
  const QStringList creation{Path(u"a.png"_s), u"--frames"_s, u"4"_s};
  struct Case {
    const char* what;
    QString option, file, stream;
  };
  const Case cases[] = {
      {"animation", u"-o"_s, u"x.qla"_s, u"-"_s},
      {"still", u"-o"_s, u"x.qll"_s, u"qll:-"_s},
      {"GIF", u"--export-gif"_s, u"x.gif"_s, u"-"_s},
      {"APNG", u"--export-apng"_s, u"x.png"_s, u"-"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran named = Run(creation + QStringList{c.option, Path(c.file)});
    ASSERT_EQ(named.status, 0) << named.err.toStdString();
    const Ran streamed = Run(creation + QStringList{c.option, c.stream});
    ASSERT_EQ(streamed.status, 0) << streamed.err.toStdString();
    EXPECT_EQ(streamed.out, Bytes(Path(c.file)));
    const QString back = Keep(u"back-"_s + c.file, streamed.out);
    if (c.option == u"-o"_s) {
      EXPECT_EQ(PanelFrames(back), c.file.endsWith(u".qll"_s) ? 1 : 4);
    } else {
      EXPECT_EQ(test::ProbeAnimation(back).frames, 4);
    }
  }
  const Ran still = Run(creation + QStringList{u"-o"_s, u"qll:-"_s});
  EXPECT_TRUE(still.err.contains(u"note: standard output is a still file"_s)) << still.err.toStdString();
}

// A failing run writes nothing on standard output and exits with its error.
TEST_F(ConvertStreams, AFailingRunWritesNothingOnStandardOutput) {
  ASSERT_TRUE(test::WritePng(Path(u"a.png"_s), test::SolidImage(320, 110, qRgb(255, 255, 255)), false));
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"blocked/frame-002.png"_s));
  struct Case {
    const char* what;
    QStringList args;
    QByteArray input;
    int status;
  };
  const Case cases[] = {
      {"an input that is neither picture nor movie", {u"-"_s, u"-o"_s, u"-"_s}, "no picture here", 7},
      {"empty standard input", {u"-"_s, u"--export-gif"_s, u"-"_s}, "", 7},
      {"a cut beyond the inputs", {u"@DIR/a.png"_s, u"--end"_s, u"0,0,10,10@9"_s, u"-o"_s, u"-"_s}, "", kExitUsage},
      {"a preview frame that cannot be written",
       {u"@DIR/a.png"_s, u"--frames"_s, u"3"_s, u"--export-png"_s, u"@DIR/blocked"_s, u"-o"_s, u"-"_s}, "", 1},
      {"a second output on standard output", {u"@DIR/a.png"_s, u"--export-gif"_s, u"-"_s, u"-o"_s, u"-"_s}, "",
       kExitUsage},
      {"standard input twice", {u"-"_s, u"-"_s, u"-o"_s, u"-"_s}, "", kExitUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = Run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.size() << " bytes";
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(QDir(Path(u"tmp"_s)).isEmpty());
  }
}

TEST_F(ConvertStreams, AReaderThatHasGoneIsAWriteError) {
  ASSERT_TRUE(test::WritePng(Path(u"a.png"_s), test::SolidImage(320, 110, qRgb(255, 255, 255)), false));
  // The reader ends before the run writes: the write fails with a broken pipe.
  const Ran ran = test::RunProcess(
      u"bash"_s, {u"-c"_s, u"\"$1\" \"$2\" --frames 3 -o - | true; exit \"${PIPESTATUS[0]}\""_s, u"bash"_s,
                  QStringLiteral(PV_CONVERT_EXECUTABLE), Path(u"a.png"_s)});
  EXPECT_EQ(ran.status, 5) << ran.err.toStdString();
}

// Standard descriptors closed when the program starts: the output meant for one never lands on
// another (the copy of standard error kept for messages took a closed standard output's number), and
// a write to a standard output that is closed or full fails with 5.
TEST_F(ConvertStreams, ClosedOrFullStandardStreamsTakeNothingMeantForAnother) {
  ASSERT_TRUE(test::WritePng(Path(u"a.png"_s), test::SolidImage(320, 110, qRgb(255, 255, 255)), false));
  ASSERT_EQ(Run({Path(u"a.png"_s), u"--frames"_s, u"2"_s, u"-o"_s, Path(u"x.qla"_s)}).status, 0);
  struct Case {
    const char* what;
    QString arguments;  // for the shell, in the test folder
    int status;
    const char16_t* said;  // in the messages; null: none expected
    int outputFrames;      // of the panel file on standard output; -1: none is looked for
  };
  test::ProcessRun inFolder;
  inFolder.folder = dir.path();
  const Case cases[] = {
      {"the panel file to a closed standard output", u"a.png --frames 2 -q -o - >&- 2>err"_s, 5,
       u"standard output: could not be written completely: it is closed", -1},
      {"--info to a closed standard output", u"--info x.qla >&- 2>err"_s, 5, u"it is closed", -1},
      {"--help to a full device", u"--help >/dev/full 2>err"_s, 5, u"no space left on the device", -1},
      {"standard input closed", u"- --frames 2 -o y.qla <&- 2>err"_s, 7, u"standard input: it is empty", -1},
      {"standard error closed", u"a.png --frames 2 -o - >out 2>&-"_s, 0, nullptr, 2},
      {"standard error closed, a failing run", u"gone.png --frames 2 -o - >out 2>&-"_s, 7, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(Path(u"err"_s));
    QFile::remove(Path(u"out"_s));
    EXPECT_EQ(test::RunShell(u"exec \"$0\" "_s + c.arguments, QStringLiteral(PV_CONVERT_EXECUTABLE), inFolder)
                  .status,
              c.status);
    const QByteArray err = Bytes(Path(u"err"_s));
    if (c.said) {
      EXPECT_TRUE(QString::fromUtf8(err).contains(QString::fromUtf16(c.said))) << err.toStdString();
    }
    EXPECT_FALSE(err.contains("la\0")) << "no panel file among the messages";
    if (c.outputFrames >= 0) {
      EXPECT_EQ(PanelFrames(Keep(u"back.qla"_s, Bytes(Path(u"out"_s)))), c.outputFrames);
    } else {
      EXPECT_TRUE(Bytes(Path(u"out"_s)).isEmpty());
    }
  }
  EXPECT_FALSE(QFileInfo::exists(Path(u"y.qla"_s)));
}

// Standard input is recognised from its first bytes: what is no picture or movie is refused
// without reading the rest. The copy is capped (--max-input-size), and a copy that cannot be
// written names the folder and the cause.
TEST_F(ConvertStreams, StandardInputIsRecognisedFirstAndItsCopyCapped) {
  const QByteArray png("\x89PNG\r\n\x1a\n");
  const Ran capped = Run({u"-"_s, u"--max-input-size"_s, u"1"_s, u"-o"_s, Path(u"x.qla"_s)},
                         png + QByteArray(3 << 20, '\0'));
  EXPECT_EQ(capped.status, 7);
  EXPECT_TRUE(capped.err.contains(u"standard input: it is larger than 1 MiB (--max-input-size)"_s))
      << capped.err.toStdString();
  EXPECT_TRUE(QDir(Path(u"tmp"_s)).isEmpty());

  struct Case {
    const char* what;
    QByteArray head;
    bool noSpace;
    QString problem;
  };
  std::signal(SIGPIPE, SIG_IGN);  // the writer below learns from EPIPE that the reading ended
  const Case cases[] = {
      {"no picture", QByteArray(1000, '\0'), false,
       u"its content is not a picture or movie this program reads"_s},
      {"a full temporary folder", png, true,
       u"its copy in %1 cannot be written (no space left on the device)"_s.arg(QDir::tempPath())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The writer gives up once nobody reads: how much it wrote tells how much was read.
    qint64 given = 0;
    std::thread writer([&] {
      const QByteArray block = c.head + QByteArray(1 << 16, '\0');
      while (given < (qint64(64) << 20)) {
        const ssize_t n = ::write(ends[1], block.constData(), static_cast<size_t>(block.size()));
        if (n <= 0) break;
        given += n;
      }
      ::close(ends[1]);
    });
    SpooledInput spooled;
    {
      std::optional<test::WriteFaultScope> full;
      if (c.noSpace) full.emplace(test::WriteFault{test::WriteStep::kWrite, 1, ENOSPC});
      spooled = SpoolInput(ends[0], kDefaultMaxInputMiB);
    }
    ::close(ends[0]);
    writer.join();
    EXPECT_TRUE(spooled.path.isEmpty());
    EXPECT_EQ(spooled.problem, c.problem);
    EXPECT_LT(given, qint64(8) << 20) << "the rest is not read";
  }
}

}  // namespace
}  // namespace pv::convert
