// picvane-convert in pipes: "-" as the input reads standard input, "-" as an output writes standard
// output, only once the whole run has succeeded.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "convert_options.h"
#include "files/custum_file_control.h"
#include "imaging/lead.h"
#include "support/animation_probe.h"
#include "support/fixtures.h"
#include "support/image_compare.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

struct Ran {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

class ConvertStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"tmp"_s));
  }

  QString Path(const QString& name) const { return dir.filePath(name); }

  // Runs the program with `input` on standard input; "@DIR" in an argument is the test folder.
  Ran Run(QStringList args, const QByteArray& input = {}) const {
    for (QString& a : args) a.replace(u"@DIR"_s, dir.path());
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TMPDIR"_s, Path(u"tmp"_s));  // where the copy of standard input goes
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(PV_CONVERT_EXECUTABLE), args);
    EXPECT_TRUE(p.waitForStarted(60000));
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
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
  EXPECT_TRUE(still.err.contains("note: standard output is a still file")) << still.err.toStdString();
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
  QProcess p;
  p.start(u"bash"_s, {u"-c"_s, u"\"$1\" \"$2\" --frames 3 -o - | true; exit \"${PIPESTATUS[0]}\""_s, u"bash"_s,
                      QStringLiteral(PV_CONVERT_EXECUTABLE), Path(u"a.png"_s)});
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 5) << p.readAllStandardError().toStdString();
}

}  // namespace
}  // namespace pv::convert
