// picvane-convert runs: pictures and movies to panel files, read back with the codec.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

#include "colour/colour_conversion.h"
#include "convert_options.h"
#include "convert_run.h"
#include "cut/animation.h"
#include "files/custum_file_control.h"
#include "input/loader.h"
#include "support/fixtures.h"
#include "support/image_compare.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

class GuiApp : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "convert_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QGuiApplication* app_ = nullptr;
};
[[maybe_unused]] ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

// The level (0..3) of every dot of a mono frame read back, as a row-major string of digits.
QString Levels(const QImage& frame) {
  QString s;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) s += QChar(u'0' + frame.pixelIndex(x, y));
  return s;
}

// Dots of the frame at `level`.
int CountLevel(const QImage& frame, int level) {
  int n = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) n += frame.pixelIndex(x, y) == level ? 1 : 0;
  return n;
}

class ConvertRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString Path(const QString& name) const { return dir.filePath(name); }

  void WriteFileBytes(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QString Picture(const QString& name, QRgb colour, int w = 320, int h = 110) const {
    const QString path = Path(name);
    EXPECT_TRUE(test::WritePng(path, test::SolidImage(w, h, colour), false));
    return path;
  }

  // Runs a command line in-process; the companion files would be those of dir/picvane (none).
  int Run(const QString& line) {
    QStringList args = line.split(u' ', Qt::SkipEmptyParts);
    for (QString& a : args) a.replace(u"@DIR"_s, dir.path());
    const ParseResult parsed = ParseConvertArguments(args);
    if (!parsed.ok) {
      errText = parsed.error;
      return kExitUsage;
    }
    return RunParsed(parsed.options);
  }
  int RunParsed(const ConvertOptions& options) {
    outText.clear();
    errText.clear();
    QTextStream out(&outText);
    QTextStream err(&errText);
    ConvertContext context;
    context.executablePath = Path(u"picvane-convert"_s);
    context.out = &out;
    context.err = &err;
    return options.mode == ConvertOptions::Mode::kInfo ? RunInfo(options.infoFile, context)
                                                       : RunConvert(options, context);
  }

  // Reads a panel file back; fails the test when the codec does.
  std::vector<QImage> ReadBack(const QString& path, int* colour = nullptr) {
    CustumFileControl codec;
    codec.SetFileName(path);
    TLEAD frames, scratch;
    EXPECT_EQ(codec.ReadFrames(frames, scratch), 0) << path.toStdString();
    if (colour) *colour = codec.MonoColor;
    std::vector<QImage> result;
    for (int i = 0; i < frames.bitmapListCount(); ++i) result.push_back(frames.bitmapListItem(i));
    return result;
  }

  QTemporaryDir dir;
  QString outText;
  QString errText;
};

TEST_F(ConvertRun, WipeRightFromTwoPicturesFrameByFrame) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  Picture(u"b.png"_s, qRgb(0, 0, 0), 200, 300);
  ASSERT_EQ(
      Run(u"@DIR/a.png @DIR/b.png --frames 4 --method wipe-right --dither none --colour 1,2,3 -o @DIR/w.qla"_s),
      0)
      << errText.toStdString();
  int colour = -1;
  const std::vector<QImage> frames = ReadBack(Path(u"w.qla"_s), &colour);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(colour, 27);

  // Frame j shows the end picture (black) left of the band edge j * 160 / 3, the start (white) after it.
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    const QImage& f = frames[static_cast<size_t>(j)];
    ASSERT_EQ(f.size(), QSize(160, 54));
    const int edge = j == 3 ? 160 : static_cast<int>(std::lround(j * 160.0 / 3.0));
    QString expected;
    for (int y = 0; y < 54; ++y)
      for (int x = 0; x < 160; ++x) expected += x < edge ? u'0' : u'3';
    EXPECT_EQ(Levels(f), expected);
  }

  // The colour code is in bytes 4 and 8 of every record.
  QFile file(Path(u"w.qla"_s));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_EQ(bytes.size(), 4 + 4 * 2169);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(bytes[4 + j * 2169 + 4], 27);
    EXPECT_EQ(bytes[4 + j * 2169 + 8], 27);
  }

  // --info on the result.
  ASSERT_EQ(Run(u"--info @DIR/w.qla"_s), 0);
  EXPECT_EQ(outText, u"kind: animation\nframes: 4\nwidth: 160\nheight: 54\nbits: 2\ncolour: 27\n"_s);
}

TEST_F(ConvertRun, StillOutputWritesTheFirstFrameWithANote) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  Picture(u"b.png"_s, qRgb(0, 0, 0));
  ASSERT_EQ(Run(u"@DIR/a.png @DIR/b.png --frames 3 --dither none -o @DIR/s.qll"_s), 0);
  EXPECT_TRUE(errText.contains(u"note:"_s)) << errText.toStdString();
  const std::vector<QImage> frames = ReadBack(Path(u"s.qll"_s));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(CountLevel(frames[0], 3), 160 * 54);  // the start picture
  ASSERT_EQ(Run(u"--info @DIR/s.qll"_s), 0);
  EXPECT_TRUE(outText.startsWith(u"kind: still\nframes: 1\n"_s)) << outText.toStdString();
}

// Input frame i of the movie is grey level i / 5: frames 0-4 black, 5-9 dark, 10-14 light, 15-19 white.
QImage MovieFrame(int i) {
  const int grey = (i / 5) * 85;
  return test::SolidImage(64, 48, qRgb(grey, grey, grey));
}

TEST_F(ConvertRun, ZoomPanAcrossMovieFrames) {
  ASSERT_TRUE(test::WriteEncodedAvi(Path(u"m.avi"_s), "mjpeg", 20, MovieFrame, 15, 1));
  // df = (18 - 3) / 3 = 5: the middle frames come from input frames 8 and 13 (levels 1 and 2).
  ASSERT_EQ(
      Run(u"@DIR/m.avi --frames 4 --start 0,0,32,24@3 --end 32,24,64,48@18 --dither none -o @DIR/m.qla"_s), 0)
      << errText.toStdString();
  const std::vector<QImage> frames = ReadBack(Path(u"m.qla"_s));
  ASSERT_EQ(frames.size(), 4u);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(CountLevel(frames[static_cast<size_t>(j)], j), 160 * 54) << j;

  // The default end cut lies on the last input frame (white), the default start on the first (black).
  ASSERT_EQ(Run(u"@DIR/m.avi --frames 2 --dither none -o @DIR/d.qla"_s), 0);
  const std::vector<QImage> two = ReadBack(Path(u"d.qla"_s));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(CountLevel(two[0], 0), 160 * 54);
  EXPECT_EQ(CountLevel(two[1], 3), 160 * 54);

  // A cut on a frame beyond the inputs is a usage error.
  EXPECT_EQ(Run(u"@DIR/m.avi --end 0,0,10,10@21 -o @DIR/e.qla"_s), kExitUsage);
  EXPECT_TRUE(errText.contains(u"21"_s));
}

TEST_F(ConvertRun, SelectedMovieFramesAreTheLoadersAndDecodedOnlyFromTheirKeyFrame) {
  // Key frames every 12 frames (mpeg4 AVI) and every 20 with B-frames (H.264 MP4).
  const QString avi = Path(u"mpeg4.avi"_s);
  ASSERT_TRUE(test::WriteEncodedAvi(avi, "mpeg4", 130, [](int i) { return test::NumberedFrame(i, 64, 48); }, 15, 12));
  const QString mp4 = Path(u"b.mp4"_s);
  ASSERT_TRUE(test::MakeFfmpegMovie(mp4, 130, {u"-c:v"_s, u"libx264"_s, u"-bf"_s, u"3"_s, u"-g"_s, u"20"_s,
                                               u"-keyint_min"_s, u"20"_s, u"-sc_threshold"_s, u"0"_s}));
  for (const QString& path : {avi, mp4}) {
    SCOPED_TRACE(path.toStdString());
    ChainSource source;
    TFrameControl store(source);
    store.InsertAfter(path, 100);
    ASSERT_EQ(store.TotalFrames(), 130);
    FrameExactSelector select(store, 0);
    // The creation's order: the end cut, the start cut, then rising with gaps, one repeated.
    const std::vector<int> wanted{129, 0, 0, 5, 11, 12, 30, 31, 64, 65, 65, 100, 128, 129};
    for (const int n : wanted) {
      SCOPED_TRACE(n);
      TLEAD expected;
      ASSERT_EQ(LoadPicture(expected, path, n + 1, 1), 1);
      EXPECT_IMAGES_EQ(select(n).bitmap(), expected.bitmapListItem(0));
    }
    EXPECT_EQ(select.failedFrame(), 0);
    // At most every frame once for the rising run plus the end frame's group of pictures twice
    // (asked for first and last); the windowed reading decoded 230.
    EXPECT_LE(select.decodedFrames(), 130 + 2 * 20);
  }
}

// The mono frames of a 30-frame zoom-pan across the whole movie, the frames selected by `select`.
std::vector<QImage> ZoomPanFrames(const FrameSelector& select, int total) {
  FrameRect start, end;
  start.Kind = kStartCut;
  end.Kind = kEndCut;
  for (FrameRect* cut : {&start, &end}) {
    cut->Zoom = 100;
    cut->SourceWidth = test::kFfmpegMovieWidth;
    cut->SourceHeight = test::kFfmpegMovieHeight;
  }
  start.FrameNo = 1;
  start.Left = 0, start.Top = 0, start.Right = 40, start.Bottom = 11;
  end.FrameNo = total;
  end.Left = 20, end.Top = 30, end.Right = 64, end.Bottom = 42;
  TLEAD colour, mono, grWk, wk1, wk2, wkCom;
  OutputLists out{colour, mono, grWk};
  CreationWork work{wk1, wk2, wkCom};
  DissolveRandom random;
  CreationRequest request{start, end, 30, kZoomPan, 0, 0, 160, 54};
  CreateAnimation(request, select, work, out, random, {});
  std::vector<QImage> frames;
  for (int i = 0; i < mono.bitmapListCount(); ++i) frames.push_back(mono.bitmapListItem(i));
  return frames;
}

TEST_F(ConvertRun, TheCreationFromAnMp4MakesTheWindowsFramesInTheConverter) {
  const QString mp4 = Path(u"z.mp4"_s);
  ASSERT_TRUE(test::MakeFfmpegMovie(mp4, 230, {u"-c:v"_s, u"libx264"_s, u"-bf"_s, u"3"_s, u"-g"_s, u"40"_s}));
  TFrameControl window;  // the window's store: 100-frame windows through the loader
  window.InsertAfter(mp4, 100);
  ChainSource source;
  TFrameControl chain(source);
  chain.InsertAfter(mp4, 100);
  FrameExactSelector exact(chain, 0);
  ASSERT_EQ(window.TotalFrames(), 230);
  const auto windowed = ZoomPanFrames([&window](int n) -> TLEAD& { return window.SelectFrame(n); }, 230);
  const auto converted = ZoomPanFrames([&exact](int n) -> TLEAD& { return exact(n); }, 230);
  EXPECT_EQ(exact.failedFrame(), 0);
  ASSERT_EQ(windowed.size(), 30u);
  ASSERT_EQ(converted.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(Levels(converted[i]), Levels(windowed[i])) << i;
  EXPECT_NE(Levels(converted.front()), Levels(converted.back()));
}

TEST_F(ConvertRun, AHeaderThatOverstatesTheFramesGivesTheRealCount) {
  test::AviStream video;
  video.rate = 15;
  video.length = 0x80000000u;
  for (int i = 0; i < 30; ++i) video.frames.push_back(test::NumberedFrame(i, 32, 24));
  test::AviLayout layout;
  layout.streams = {video};
  ASSERT_TRUE(test::WriteAvi(Path(u"long.avi"_s), layout));
  EXPECT_EQ(Run(u"@DIR/long.avi --frames 4 --end 0,0,32,24@200 -o @DIR/x.qla"_s), kExitUsage);
  EXPECT_TRUE(errText.contains(u"the inputs have 30 frames"_s)) << errText.toStdString();
  EXPECT_EQ(Run(u"@DIR/long.avi --frames 4 -o @DIR/x.qla"_s), 0) << errText.toStdString();
}

TEST_F(ConvertRun, ExportPngShowsTheFramesInTheColour) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 3 --dither none --colour 3,0,0 --export-png @DIR/png -o @DIR/p.qla"_s),
            0)
      << errText.toStdString();
  const QStringList files = QDir(Path(u"png"_s)).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files, (QStringList{u"frame-001.png"_s, u"frame-002.png"_s, u"frame-003.png"_s}));
  for (const QString& name : files) {
    QImageReader reader(Path(u"png/"_s + name));
    const QImage png = reader.read();
    ASSERT_FALSE(png.isNull()) << name.toStdString();
    EXPECT_IMAGES_EQ(png, test::SolidImage(160, 54, qRgb(255, 0, 0)));
  }
}

TEST_F(ConvertRun, EffectInvertRemakesTheMonoFrames) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 --dither none -o @DIR/plain.qla"_s), 0);
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 --dither none --effect invert -o @DIR/inv.qla"_s), 0);
  for (const QImage& f : ReadBack(Path(u"plain.qla"_s))) EXPECT_EQ(CountLevel(f, 3), 160 * 54);
  const std::vector<QImage> inverted = ReadBack(Path(u"inv.qla"_s));
  ASSERT_EQ(inverted.size(), 2u);
  for (const QImage& f : inverted) EXPECT_EQ(CountLevel(f, 0), 160 * 54);
}

TEST_F(ConvertRun, TextStampsDotsIntoTheChosenFrames) {
  Picture(u"a.png"_s, qRgb(0, 0, 0));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 4 --dither none --text HI\\nYO --font DejaVu --size 12 --at 10,5 "
                u"--text-frames 2-3 -o @DIR/t.qla"_s),
            0)
      << errText.toStdString();
  const std::vector<QImage> frames = ReadBack(Path(u"t.qla"_s));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(CountLevel(frames[0], 0), 160 * 54);
  EXPECT_EQ(CountLevel(frames[3], 0), 160 * 54);
  for (size_t j : {1u, 2u}) {
    const QImage& f = frames[j];
    EXPECT_GT(CountLevel(f, 3), 20) << j;
    // Nothing left of or above the stamp position.
    for (int y = 0; y < 54; ++y) {
      for (int x = 0; x < 160; ++x) {
        if (x < 10 || y < 5) {
          ASSERT_EQ(f.pixelIndex(x, y), 0) << x << "," << y;
        }
      }
    }
  }
  EXPECT_EQ(Levels(frames[1]), Levels(frames[2]));
}

TEST_F(ConvertRun, ErrorsGiveTheirNumbers) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  EXPECT_EQ(Run(u"@DIR/a.png @DIR/missing.png -o @DIR/x.qla"_s), 7);
  EXPECT_TRUE(errText.contains(u"missing.png"_s)) << errText.toStdString();
  EXPECT_FALSE(QFile::exists(Path(u"x.qla"_s)));

  WriteFileBytes(u"junk.png"_s, "not a picture");
  EXPECT_EQ(Run(u"@DIR/junk.png -o @DIR/x.qla"_s), 7);

  EXPECT_EQ(Run(u"@DIR/a.png -o @DIR/no-such-folder/x.qla"_s), 1);
  EXPECT_TRUE(errText.contains(u"x.qla"_s)) << errText.toStdString();
  EXPECT_EQ(errText.count(u'\n'), 1);

  EXPECT_EQ(Run(u"@DIR/a.png --settings @DIR/none.INI -o @DIR/x.qla"_s), 7);
  EXPECT_TRUE(errText.contains(u"none.INI"_s));

  EXPECT_EQ(Run(u"--info @DIR/missing.qla"_s), 1);
  WriteFileBytes(u"bad.qla"_s, QByteArray("la\x00\x01ll", 6));
  EXPECT_EQ(Run(u"--info @DIR/bad.qla"_s), 4);
}

TEST_F(ConvertRun, MoviesOfOtherContainersAnimationsAndJpegConvert) {
  ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"b.mp4"_s), 30, {u"-c:v"_s, u"libx264"_s, u"-bf"_s, u"3"_s, u"-g"_s,
                                                          u"12"_s, u"-pix_fmt"_s, u"yuv420p"_s}));
  ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"c.webm"_s), 12, {u"-c:v"_s, u"libvpx"_s}));
  ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"a.gif"_s), 6, {}, 10));
  ASSERT_TRUE(test::WriteJpeg(Path(u"p.jpeg"_s), test::TexturedFrame(1, 320, 110), 90));
  for (const QString& name : {u"b.mp4"_s, u"c.webm"_s, u"a.gif"_s, u"p.jpeg"_s}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_EQ(Run(u"@DIR/%1 --frames 8 -o @DIR/out.qla"_s.arg(name)), 0) << errText.toStdString();
    const auto frames = ReadBack(Path(u"out.qla"_s));
    ASSERT_EQ(frames.size(), 8u);
    // A movie zooms across its frames: the first and last output frames differ.
    if (name != u"p.jpeg"_s) {
      EXPECT_NE(Levels(frames.front()), Levels(frames.back()));
    }
  }
}

TEST_F(ConvertRun, RefusedInputsSayWhy) {
  ASSERT_TRUE(test::WriteJpeg(Path(u"jpeg.png"_s), test::TexturedFrame(1, 32, 16), 90));
  WriteFileBytes(u"empty.mp4"_s, {});
  bool ok = false;
  test::Ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=0.2"_s, u"-c:a"_s, u"aac"_s, Path(u"sound.mp4"_s)},
               &ok);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.jpg"_s));
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 -o @DIR/panel.qla"_s), 0);
  struct Case {
    QString name;
    int code;
    QString says;
  };
  const Case cases[] = {
      {u"missing.avi"_s, 7, u"does not exist"_s},        {u"folder.jpg"_s, 1, u"not a regular file"_s},
      {u"jpeg.png"_s, 7, u"damaged"_s},                   {u"empty.mp4"_s, 7, u"damaged"_s},
      {u"sound.mp4"_s, 7, u"no video stream"_s},          {u"panel.qla"_s, 7, u"type is not supported"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(Run(u"@DIR/%1 -o @DIR/x.qla"_s.arg(c.name)), c.code);
    EXPECT_TRUE(errText.contains(c.name) && errText.contains(c.says)) << errText.toStdString();
    EXPECT_FALSE(QFile::exists(Path(u"x.qla"_s)));
  }
}

TEST_F(ConvertRun, InfoSaysWhyAFileIsNotRead) {
  Picture(u"picture.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(mkfifo(QFile::encodeName(Path(u"pipe.qla"_s)).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.qll"_s));
  struct Case {
    QString name;
    QString says;
  };
  const Case cases[] = {{u"picture.png"_s, u"not a panel file"_s},
                        {u"missing.qla"_s, u"does not exist"_s},
                        {u"pipe.qla"_s, u"not a regular file"_s},
                        {u"folder.qll"_s, u"not a regular file"_s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(Run(u"--info @DIR/%1"_s.arg(c.name)), 1);  // the FIFO returns at once
    EXPECT_TRUE(errText.contains(c.says)) << errText.toStdString();
    EXPECT_FALSE(errText.contains(u"cannot be opened or created"_s));
  }
}

TEST_F(ConvertRun, SettingsFileGivesThePanel) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  WriteFileBytes(u"panel.INI"_s, "[Panel]\nWidth=100\nHeight=20\n");
  ASSERT_EQ(Run(u"@DIR/a.png --frames 1 --settings @DIR/panel.INI -o @DIR/x.qll"_s), 0)
      << errText.toStdString();
  ASSERT_EQ(Run(u"--info @DIR/x.qll"_s), 0);
  EXPECT_TRUE(outText.contains(u"width: 100\nheight: 20\n"_s)) << outText.toStdString();
}

TEST_F(ConvertRun, ExecutableExitStatus) {
  const QString exe = QStringLiteral(PV_CONVERT_EXECUTABLE);
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  struct Case {
    QStringList args;
    int status;
  };
  const Case cases[] = {
      {{u"--help"_s}, 0},
      {{u"--bogus"_s, Path(u"a.png"_s), u"-o"_s, Path(u"x.qla"_s)}, kExitUsage},
      {{Path(u"a.png"_s)}, kExitUsage},
      {{Path(u"missing.png"_s), u"-o"_s, Path(u"x.qla"_s)}, 7},
      {{Path(u"a.png"_s), u"-o"_s, Path(u"gone/x.qla"_s)}, 1},
      {{u"--frames"_s, u"5"_s, u"--text"_s, u"OK"_s, Path(u"a.png"_s), u"-o"_s, Path(u"ok.qla"_s)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    QProcess p;
    p.start(exe, c.args);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.status) << p.readAllStandardError().toStdString();
  }
  EXPECT_EQ(ReadBack(Path(u"ok.qla"_s)).size(), 5u);
}

}  // namespace
}  // namespace pv::convert
