// picvane-convert runs: pictures and movies to panel files, read back with the codec.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "colour/colour_conversion.h"
#include "convert_options.h"
#include "convert_run.h"
#include "cut/animation.h"
#include "document/document.h"
#include "export_folder.h"
#include "files/custum_file_control.h"
#include "imaging/picture_memory.h"
#include "input/loader.h"
#include "input/movie_decoder.h"
#include "input/sequence_reader.h"
#include "storage/native_names.h"
#include "storage/pending_file.h"
#include "support/animation_probe.h"
#include "support/fixtures.h"
#include "support/frame_plan.h"
#include "support/image_compare.h"
#include "support/process_run.h"
#include "support/shimmer_movie.h"
#include "support/write_faults.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

// The level (0..3) of every dot of a mono frame read back, as a row-major string of digits.
QString Levels(const QImage& frame) {
  // The digit is the palette index itself, so the frame must be an indexed image with indexes 0 to
  // 3. A 160 x 54 frame gives 8640 characters with no separator between rows: dot (x, y) is
  // character y * 160 + x. Two strings are therefore equal when the frames agree dot for dot.
  QString s;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) s += QChar(u'0' + frame.pixelIndex(x, y));
  return s;
}

// Dots of the frame at `level`.
int CountLevel(const QImage& frame, int level) {
  // Counts by palette index, not by colour. The tests use it to show that a frame is uniform: 160
  // * 54 = 8640 dots at one level means no dot has another.
  int n = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) n += frame.pixelIndex(x, y) == level ? 1 : 0;
  return n;
}

class ConvertRun : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on to work with a
  // folder that could not be made.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // Builds the name without looking for the file, so it serves equally for inputs to be made,
  // outputs to come and names that must stay absent.
  QString Path(const QString& name) const { return dir.filePath(name); }

  // Returns void because a fatal gtest assertion needs it. Such a failure leaves this helper but
  // not the calling test. The file is closed when f goes out of scope, so the bytes are there for
  // the reader that runs next.
  void WriteFileBytes(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // Makes a one-colour PNG, so scaling or cropping cannot change its grey level and the expected
  // panel level is easy to state. The check is an EXPECT because a function that returns a value
  // cannot hold a fatal assertion.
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
    context.decoderThreads = options.threads;
    context.out = &out;
    context.err = &err;
    switch (options.mode) {
      case ConvertOptions::Mode::kInfo:
        return RunInfo(options.infoFile, context);
      case ConvertOptions::Mode::kThumbnail:
        return RunThumbnail(options, context);
      default:
        return RunConvert(options, context);
    }
  }

  // A file that cannot be opened gives an empty array, the same as an empty file. A comparison of
  // two results therefore proves something only when one of them is known to have content, which
  // is why some tests check that first.
  QByteArray Bytes(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Reads a panel file back; fails the test when the codec does.
  std::vector<QImage> ReadBack(const QString& path, int* colour = nullptr) {
    // A failed read is recorded but does not stop the caller, which receives whatever frames the
    // list then holds. Callers that go on to index the result therefore assert its size first.
    CustumFileControl codec;
    codec.SetFileName(path);
    TLEAD frames, scratch;
    EXPECT_EQ(codec.ReadFrames(frames, scratch), 0) << path.toStdString();
    // Taken after ReadFrames, so that it is the colour code found in the file. Tests without
    // interest in the colour leave the pointer null.
    if (colour) *colour = codec.MonoColor;
    std::vector<QImage> result;
    for (int i = 0; i < frames.bitmapListCount(); ++i) result.push_back(frames.bitmapListItem(i));
    return result;
  }

  // QTemporaryDir removes the folder with its contents when the fixture is destroyed, so the tests
  // need no clean-up of their own.
  QTemporaryDir dir;
  QString outText;
  QString errText;
};

// Checks a wipe dot by dot, then the raw bytes of the file, then the report of --info, so that
// creation, file layout and reading back are covered by one known result. The two pictures differ
// in size and shape, which must not show in the output.
TEST_F(ConvertRun, WipeRightFromTwoPicturesFrameByFrame) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  Picture(u"b.png"_s, qRgb(0, 0, 0), 200, 300);
  ASSERT_EQ(
      Run(u"@DIR/a.png @DIR/b.png --frames 4 --method wipe-right --dither none --colour 1,2,3 -o @DIR/w.qla"_s),
      0)
      << errText.toStdString();
  // Starts at a value that is no colour code, so the check below cannot pass unless ReadBack
  // stored one. The code packs the three levels of --colour with two bits each: 1,2,3 gives 1 * 16
  // + 2 * 4 + 3 = 27.
  int colour = -1;
  const std::vector<QImage> frames = ReadBack(Path(u"w.qla"_s), &colour);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(colour, 27);

  // Frame j shows the end picture (black) left of the band edge j * 160 / 3, the start (white) after it.
  for (int j = 0; j < 4; ++j) {
    // Names the failing frame in the messages of the checks below. The edges come out as 0, 53
    // (from 53.33), 107 (from 106.67) and 160, so frame 0 is wholly white and frame 3 wholly
    // black.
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
  // The file is a 4-byte head followed by one record of 2169 bytes per frame: 9 bytes and then 160
  // * 54 dots at 2 bits, which is 2160 bytes. Four frames give 4 + 8676 = 8680. Record j starts at
  // 4 + j * 2169, the base of the offsets below.
  ASSERT_EQ(bytes.size(), 4 + 4 * 2169);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(bytes[4 + j * 2169 + 4], 27);
    EXPECT_EQ(bytes[4 + j * 2169 + 8], 27);
  }

  // --info on the result.
  ASSERT_EQ(Run(u"--info @DIR/w.qla"_s), 0);
  // The whole text is compared, so the order of the lines, their spelling and the final line break
  // are part of the contract.
  EXPECT_EQ(outText, u"kind: animation\nframes: 4\nwidth: 160\nheight: 54\nbits: 2\ncolour: 27\n"_s);
}

// Lets a picture allocation fail at two stages of the run, chosen by the number of dots, and
// checks that the panel file, the GIF and the PNG frames are all absent afterwards.
TEST_F(ConvertRun, APictureThatCannotBeMadeEndsTheRunWithError7AndWritesNothing) {
  struct Case {
    int w, h;
    qint64 faultDots;
    const char* line;
  };
  // The input itself; the panel-sized frames made from a small picture.
  const Case cases[] = {{400, 300, 400 * 300, "in.png: not enough memory for a 400 x 300 picture (error 7)"},
                        {100, 40, 160 * 54, "not enough memory for a 160 x 54 picture (error 7)"}};
  // The first case fails on the 120000 dots of the input itself. In the second the input has just
  // 4000 dots and loads, and the failure comes with the 8640 dots of a panel-sized frame. That is
  // why the second message names no file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Picture(u"in.png"_s, qRgb(200, 100, 50), c.w, c.h);
    // Declared outside the braces so that the fault object is destroyed before the checks run.
    // Allocations made by the checks are then not affected by it.
    int rc = 0;
    {
      const PictureAllocationFault fault(c.faultDots);
      rc = Run(u"@DIR/in.png --frames 3 -o @DIR/out.qla --export-png @DIR/frames --export-gif @DIR/a.gif"_s);
    }
    EXPECT_EQ(rc, 7);
    EXPECT_TRUE(errText.trimmed().endsWith(QString::fromLatin1(c.line))) << errText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(u"out.qla"_s)));
    EXPECT_FALSE(QFileInfo::exists(Path(u"a.gif"_s)));
    // True both for a folder that was never made and for one that is there without entries, so the
    // check does not care which of the two the run leaves.
    EXPECT_TRUE(QDir(Path(u"frames"_s)).isEmpty());
  }
}

// A still file holds a single frame. Asking for three frames is therefore not an error: the run
// succeeds with status 0, keeps the first frame and says so in a note on the error stream.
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
  // The division is an integer one, so five frames in a row share a grey: frame 7 gives 7 / 5 = 1
  // and grey 85. The greys 0, 85, 170 and 255 come back as panel levels 0 to 3 when no dither is
  // used.
  const int grey = (i / 5) * 85;
  return test::SolidImage(64, 48, qRgb(grey, grey, grey));
}

// Uses a movie whose grey tells which input frame an output frame was made from, so a level count
// is enough to check the choice of frames. Cuts count input frames from 1, while MovieFrame counts
// from 0.
TEST_F(ConvertRun, ZoomPanAcrossMovieFrames) {
  ASSERT_TRUE(test::WriteEncodedAvi(Path(u"m.avi"_s), "mjpeg", 20, MovieFrame, 15, 1));
  // df = (18 - 3) / 3 = 5: the middle frames come from input frames 8 and 13 (levels 1 and 2).
  ASSERT_EQ(
      Run(u"@DIR/m.avi --frames 4 --start 0,0,32,24@3 --end 32,24,64,48@18 --dither none -o @DIR/m.qla"_s), 0)
      << errText.toStdString();
  const std::vector<QImage> frames = ReadBack(Path(u"m.qla"_s));
  ASSERT_EQ(frames.size(), 4u);
  // The outputs are made from input frames 3, 8, 13 and 18, which are MovieFrame indexes 2, 7, 12
  // and 17. Divided by 5 these give levels 0, 1, 2 and 3, so output frame j must be uniform at
  // level j.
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
    SequenceFrameReader select(SequenceOf(store), 0);
    // The creation's order: the end cut, the start cut, then rising with gaps, one repeated.
    const std::vector<int> wanted{129, 0, 0, 5, 11, 12, 30, 31, 64, 65, 65, 100, 128, 129};
    const std::int64_t sentBefore = MoviePacketsSent();
    std::vector<QImage> selected;
    for (const int n : wanted) selected.push_back(select.Select(n).bitmap());
    const std::int64_t sent = MoviePacketsSent() - sentBefore;
    EXPECT_EQ(select.FailedFrame(), 0);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      SCOPED_TRACE(wanted[i]);
      TLEAD expected;
      ASSERT_EQ(LoadPicture(expected, path, wanted[i] + 1, 1), 1);
      EXPECT_IMAGES_EQ(selected[i], expected.bitmapListItem(0));
    }
    // At most every frame once for the rising run plus the end frame's group of pictures twice
    // (asked for first and last); the windowed reading decoded 230.
    EXPECT_LE(sent, 130 + 2 * 20);
  }
}

// The import's read of a movie's first frame and the creation's reader share one decoder of the
// threads asked for: whatever their number, every packet up to the last frame is sent once.
TEST_F(ConvertRun, AMoviesPacketsAreSentOnceWhateverTheDecoderThreads) {
  const QString mp4 = Path(u"b.mp4"_s);
  ASSERT_TRUE(test::MakeFfmpegMovie(mp4, 60, {u"-c:v"_s, u"libx264"_s, u"-bf"_s, u"3"_s, u"-g"_s, u"250"_s}));
  std::vector<std::int64_t> sent;
  for (const char* threads : {"", "--threads 1", "--threads 3", ""}) {
    SCOPED_TRACE(threads);
    const std::int64_t before = MoviePacketsSent();
    const QString line =
        u"@DIR/b.mp4 --frames 12 --method zoom-pan %1 -o @DIR/x.qla"_s.arg(QLatin1String(threads));
    ASSERT_EQ(Run(line), 0) << errText.toStdString();
    sent.push_back(MoviePacketsSent() - before);
    EXPECT_EQ(sent.back(), sent.front());
  }
  EXPECT_LE(sent.front(), 60);
}

TEST_F(ConvertRun, TheReaderGivesTheStoresStillsWithoutDecodingThemAgain) {
  const QString png = Picture(u"a.png"_s, qRgb(200, 30, 30), 64, 48);
  const QString jpg = Path(u"b.jpg"_s);
  ASSERT_TRUE(test::SolidImage(40, 30, qRgb(20, 90, 220)).save(jpg));
  ChainSource source;
  TFrameControl store(source);
  store.InsertAfter(png, 100);
  store.InsertAfter(jpg, 100);
  std::vector<SequenceFile> files = SequenceOf(store);
  ASSERT_EQ(files.size(), 2u);
  std::vector<QImage> loaded;
  for (const SequenceFile& f : files) {
    ASSERT_TRUE(f.still);
    ASSERT_FALSE(f.picture.isNull()) << f.fileName.toStdString();
    TLEAD expected;
    ASSERT_EQ(LoadPicture(expected, f.fileName, 1, 1), 1);
    EXPECT_IMAGES_EQ(f.picture, expected.bitmap());
    loaded.push_back(expected.bitmap());
  }
  // With the files gone, a still decoded again would fail.
  ASSERT_TRUE(QFile::remove(png));
  ASSERT_TRUE(QFile::remove(jpg));
  const std::vector<int> asked{1, 0, 0, 1};
  for (const bool planned : {false, true}) {
    SCOPED_TRACE(planned);
    SequenceFrameReader reader(files, 1);
    if (planned) reader.Plan(test::WholeFrames(asked));
    for (const int n : asked) {
      const QImage frame = reader.Frame(n);
      EXPECT_IMAGES_EQ(frame, loaded[static_cast<std::size_t>(n)]);
      EXPECT_EQ(frame.cacheKey(), files[static_cast<std::size_t>(n)].picture.cacheKey()) << n;
    }
    EXPECT_EQ(reader.FailedFrame(), 0);
  }
  // A still the store holds no picture of is decoded.
  files[0].picture = QImage();
  SequenceFrameReader bare(files, 1);
  EXPECT_TRUE(bare.Frame(0).isNull());
  EXPECT_EQ(bare.Failure(), LoadFailure::kDamaged);
}

TEST_F(ConvertRun, TheReaderDecodesPlannedStillsAheadAsTheLoaderDoes) {
  // Six JPEG stills and a PNG that no store holds; the plan comes back to stills it has passed.
  std::vector<SequenceFile> files;
  std::vector<QImage> loaded;
  for (int i = 0; i < 7; ++i) {
    const QString name = Path(i == 4 ? u"s4.png"_s : u"s%1.jpg"_s.arg(i));
    const QImage picture = test::TexturedFrame(i, 48, 32);
    ASSERT_TRUE(i == 4 ? test::WritePng(name, picture, false) : test::WriteJpeg(name, picture, 90));
    files.push_back(SequenceFile{name, i, 1, true, {}});
    TLEAD expected;
    ASSERT_EQ(LoadPicture(expected, name, 1, 1), 1);
    loaded.push_back(expected.bitmap());
  }
  const std::vector<int> asked{0, 0, 1, 2, 2, 2, 3, 4, 5, 6, 5, 0, 6};
  for (const bool planned : {false, true}) {
    SCOPED_TRACE(planned);
    SequenceFrameReader reader(files, 1);
    if (planned) reader.Plan(test::WholeFrames(asked));
    std::map<int, qint64> pictureOf;
    for (const int n : asked) {
      const QImage frame = reader.Frame(n);
      EXPECT_IMAGES_EQ(frame, loaded[static_cast<std::size_t>(n)]);
      // Planned, a still is decoded once however late the plan comes back to it.
      const auto [first, added] = pictureOf.emplace(n, frame.cacheKey());
      if (planned) {
        EXPECT_EQ(first->second, frame.cacheKey()) << n;
      }
    }
    EXPECT_EQ(reader.FailedFrame(), 0);
  }

  // A still that does not decode fails at its frame, the frames planned before it given; its size
  // comes from its header.
  const QByteArray whole = Bytes(files[3].fileName);
  WriteFileBytes(u"s3.jpg"_s, whole.left(whole.size() / 2));
  SequenceFrameReader reader(files, 1);
  EXPECT_EQ(reader.FrameSize(3), QSize(48, 32));
  reader.Plan(test::WholeFrames(asked));
  for (const int n : {0, 0, 1, 2, 2, 2})
    EXPECT_IMAGES_EQ(reader.Frame(n), loaded[static_cast<std::size_t>(n)]);
  EXPECT_TRUE(reader.Frame(3).isNull());
  EXPECT_EQ(reader.FailedFrame(), 4);
  EXPECT_EQ(reader.FailedFile(), files[3].fileName);
  EXPECT_EQ(reader.Failure(), LoadFailure::kDamaged);
}

TEST_F(ConvertRun, StillsImportedUnreadMakeTheFramesOfStillsTheStoreHolds) {
  Document held, unread;
  for (int i = 0; i < 3; ++i) {
    const QString name = Path(u"p%1.jpg"_s.arg(i));
    ASSERT_TRUE(test::WriteJpeg(name, test::TexturedFrame(i, 96, 40), 85));
    ASSERT_FALSE(held.ImportFile(name, 100, true).Failed());
    ASSERT_FALSE(unread.ImportFileUnread(name, 100, true).Failed());
  }
  for (const SequenceFile& f : held.InputFiles()) EXPECT_FALSE(f.picture.isNull());
  for (const SequenceFile& f : unread.InputFiles()) EXPECT_TRUE(f.picture.isNull());

  FrameRect start, end;
  start.Kind = kStartCut;
  end.Kind = kEndCut;
  for (FrameRect* cut : {&start, &end}) {
    cut->Zoom = 100;
    cut->SourceWidth = 96;
    cut->SourceHeight = 40;
  }
  start.FrameNo = 1;
  start.Left = 0, start.Top = 0, start.Right = 96, start.Bottom = 26;
  end.FrameNo = 3;
  end.Left = 30, end.Top = 12, end.Right = 74, end.Bottom = 24;
  const CreationCommand command{start, end, 12, kZoomPan, 0, DitherChoice{}};
  for (Document* doc : {&held, &unread}) {
    const std::unique_ptr<CreationJob> job = doc->CreationJobOf(1);
    job->Plan(command);
    const std::unique_ptr<CreationRun> run = job->Run();
    ASSERT_TRUE(doc->CommitRun(*run));
    EXPECT_FALSE(job->Outcome().Failed());
  }
  ASSERT_EQ(unread.OutputCount(), 12);
  ASSERT_EQ(held.OutputCount(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_IMAGES_EQ(unread.Mono().bitmapListItem(i), held.Mono().bitmapListItem(i)) << i;

  // The store reads an unread still when a frame of it is selected.
  const QImage shown = unread.SelectInputFrame(1).bitmap();
  EXPECT_TRUE(unread.SelectedInputLoaded());
  EXPECT_IMAGES_EQ(shown, held.SelectInputFrame(1).bitmap());
}

// A still given more than once is decoded for the rows each of its places takes: every frame is
// the one that copies of it under other names give.
TEST_F(ConvertRun, AStillGivenAgainGivesTheFramesOfCopiesOfIt) {
  ASSERT_TRUE(test::WriteJpeg(Path(u"a.jpg"_s), test::TexturedFrame(3, 200, 240), 90));
  ASSERT_TRUE(test::WriteJpeg(Path(u"b.jpg"_s), test::TexturedFrame(8, 200, 240), 90));
  const struct {
    const char* inputs;  // A and B as given; the copies replace each later A by a file of its own
    const char* options;
  } cases[] = {
      {"A A", "--frames 2 --start 0,0,100,30@1 --end 0,200,100,230@2"},
      {"A B A", "--frames 3 --start 0,0,100,30@1 --end 0,200,100,230@3"},
      {"A A", "--frames 2 --start 0,20,100,120@1 --end 0,60,100,160@2"},  // overlapping rows
      {"A B A B", "--frames 12 --method zoom-pan --start 0,0,60,20@1 --end 100,180,200,214@4"},
      {"A B A", "--frames 6 --method dissolve --start 0,100,100,130@3 --end 0,0,100,30@1"},  // end cut on A
      {"A A", "--frames 5 --method wipe-down --start 0,0,200,68@2 --end 0,170,200,238@1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs + std::string(" ") + c.options);
    QString repeated, copies;
    int copy = 0;
    for (const QString& name : QString::fromLatin1(c.inputs).split(u' ')) {
      const QString file = name == u"A" ? u"a.jpg"_s : u"b.jpg"_s;
      repeated += u" @DIR/"_s + file;
      if (name == u"A" && repeated.count(u"a.jpg"_s) > 1) {
        const QString other = u"a%1.jpg"_s.arg(++copy);
        QFile::remove(Path(other));
        ASSERT_TRUE(QFile::copy(Path(file), Path(other)));
        copies += u" @DIR/"_s + other;
      } else {
        copies += u" @DIR/"_s + file;
      }
    }
    const QString options = QString::fromLatin1(c.options) + u" --dither none"_s;
    ASSERT_EQ(Run(repeated + u' ' + options + u" -o @DIR/repeated.qla"_s), 0) << errText.toStdString();
    ASSERT_EQ(Run(copies + u' ' + options + u" -o @DIR/copies.qla"_s), 0) << errText.toStdString();
    const std::vector<QImage> got = ReadBack(Path(u"repeated.qla"_s));
    const std::vector<QImage> want = ReadBack(Path(u"copies.qla"_s));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_IMAGES_EQ(got[i], want[i]) << "frame " << i + 1;
      EXPECT_LT(CountLevel(got[i], 0), got[i].width() * got[i].height())
          << "frame " << i + 1 << " is not black";
    }
  }
}

// The import reads a still's header; a still whose data is damaged after it is refused, with the
// import's reason, when the creation first decodes it, and one the creation passes over costs
// nothing.
TEST_F(ConvertRun, AStillThatDoesNotDecodeIsRefusedAsTheImportRefusesIt) {
  ASSERT_TRUE(test::WriteJpeg(Path(u"a.jpg"_s), test::TexturedFrame(0, 96, 40), 85));
  ASSERT_TRUE(test::WriteJpeg(Path(u"whole.jpg"_s), test::TexturedFrame(1, 96, 40), 85));
  const QByteArray whole = Bytes(Path(u"whole.jpg"_s));
  WriteFileBytes(u"b.jpg"_s, whole.left(whole.size() / 2));
  WriteFileBytes(u"h.jpg"_s, whole.left(40));  // not even its header
  WriteFileBytes(u"b.png"_s, Bytes(Picture(u"whole.png"_s, qRgb(9, 99, 199), 96, 40)).left(100));
  Picture(u"c.png"_s, qRgb(200, 100, 50), 96, 40);
  const struct {
    const char* inputs;
    const char* refused;  // null: made
  } cases[] = {
      {"a.jpg b.jpg c.png --frames 6", "b.jpg"},  // reached by the creation
      {"a.jpg b.jpg c.png --frames 2", nullptr},  // passed over: the creation takes frames 1 and 3
      {"a.jpg h.jpg c.png --frames 2", "h.jpg"},  // passed over, but its header does not read
      {"b.jpg c.png --frames 3", "b.jpg"},        // the start cut's frame, sized by its header
      {"a.jpg b.png --frames 3", "b.png"},        // the end cut's frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    QFile::remove(Path(u"x.qla"_s));
    QString line = QString::fromLatin1(c.inputs);
    line.replace(QRegularExpression(u"(\\S+\\.(jpg|png))"_s), u"@DIR/\\1"_s);
    EXPECT_EQ(Run(line + u" --method zoom-pan -o @DIR/x.qla"_s), c.refused ? 7 : 0) << errText.toStdString();
    EXPECT_EQ(QFile::exists(Path(u"x.qla"_s)), c.refused == nullptr);
    if (c.refused == nullptr) continue;
    EXPECT_TRUE(errText.trimmed().endsWith(
        u"%1: the file is damaged or empty (error 7)"_s.arg(Path(QString::fromLatin1(c.refused)))))
        << errText.toStdString();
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
  CreationRequest request{start, end, 30, kZoomPan, DitherChoice{}, 160, 54};
  CreateAnimation(request, select, work, out, random, {});
  std::vector<QImage> frames;
  for (int i = 0; i < mono.bitmapListCount(); ++i) frames.push_back(mono.bitmapListItem(i));
  return frames;
}

// Makes one animation through the window's way of reading and one through the converter's, from a
// movie with B-frames. With 230 frames and windows of 100 the creation has to cross from one
// window to the next.
TEST_F(ConvertRun, TheCreationFromAnMp4MakesTheWindowsFramesInTheConverter) {
  const QString mp4 = Path(u"z.mp4"_s);
  ASSERT_TRUE(test::MakeFfmpegMovie(mp4, 230, {u"-c:v"_s, u"libx264"_s, u"-bf"_s, u"3"_s, u"-g"_s, u"40"_s}));
  TFrameControl window;  // the window's store: 100-frame windows through the loader
  window.InsertAfter(mp4, 100);
  ChainSource source;
  TFrameControl chain(source);
  chain.InsertAfter(mp4, 100);
  // Built on the second store, so the reader does not depend on the windows that the first one has
  // loaded.
  SequenceFrameReader exact(SequenceOf(chain), 0);
  ASSERT_EQ(window.TotalFrames(), 230);
  const auto windowed = ZoomPanFrames([&window](int n) -> TLEAD& { return window.SelectFrame(n); }, 230);
  const auto converted = ZoomPanFrames([&exact](int n) -> TLEAD& { return exact.Select(n); }, 230);
  EXPECT_EQ(exact.FailedFrame(), 0);
  ASSERT_EQ(windowed.size(), 30u);
  ASSERT_EQ(converted.size(), 30u);
  // Compared as digit strings, so a failure shows the levels of the frame and, through i, which
  // output frame it was.
  for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(Levels(converted[i]), Levels(windowed[i])) << i;
  // Guards against a hollow success: two sources that both gave the same frame over and over would
  // pass the comparison above.
  EXPECT_NE(Levels(converted.front()), Levels(converted.back()));
}

// The number of frames written in a file header is a claim. Range checks and the default end cut
// must go by the frames that are really there.
TEST_F(ConvertRun, AHeaderThatOverstatesTheFramesGivesTheRealCount) {
  test::AviStream video;
  video.rate = 15;
  // This is 2147483648, one more than a signed 32-bit integer can hold, so taking the header's
  // figure into an int would not even keep it positive. The stream really contains the 30 frames
  // added below.
  video.length = 0x80000000u;
  for (int i = 0; i < 30; ++i) video.frames.push_back(test::NumberedFrame(i, 32, 24));
  test::AviLayout layout;
  layout.streams = {video};
  ASSERT_TRUE(test::WriteAvi(Path(u"long.avi"_s), layout));
  // Frame 200 would be acceptable by the header but not by the content. The refusal must be a
  // usage error that states 30, the number a user can act on.
  EXPECT_EQ(Run(u"@DIR/long.avi --frames 4 --end 0,0,32,24@200 -o @DIR/x.qla"_s), kExitUsage);
  EXPECT_TRUE(errText.contains(u"the inputs have 30 frames"_s)) << errText.toStdString();
  // Without an explicit end cut the run takes the last frame, so success here shows that the
  // default is also derived from the real count.
  EXPECT_EQ(Run(u"@DIR/long.avi --frames 4 -o @DIR/x.qla"_s), 0) << errText.toStdString();
}

TEST_F(ConvertRun, AMovieFrameThatDoesNotDecodeFailsTheRunNamingIt) {
  ASSERT_TRUE(test::WriteAviWithBrokenFrame(Path(u"short.avi"_s), 10, 6, 32, 24));
  ASSERT_EQ(Run(u"@DIR/short.avi --frames 5 --end 0,0,32,24@5 -o @DIR/x.qla"_s), 0) << errText.toStdString();
  const QByteArray kept = Bytes(Path(u"x.qla"_s));
  const struct {
    const char* cuts;
    int frame;
  } cases[] = {{"--end 0,0,32,24@6", 6}, {"--start 0,0,32,24@6 --end 0,0,32,24@2", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cuts);
    EXPECT_EQ(Run(u"@DIR/short.avi --frames 5 %1 -o @DIR/x.qla"_s.arg(QLatin1String(c.cuts)).simplified()), 7);
    EXPECT_TRUE(errText.contains(u"short.avi: input frame %1 cannot be decoded"_s.arg(c.frame)))
        << errText.toStdString();
    EXPECT_EQ(Bytes(Path(u"x.qla"_s)), kept) << "the old file stays";
  }
  // A file cut off in its sixth frame holds five whole frames: those are its frames, whatever its
  // header says, as ffmpeg decodes them.
  ASSERT_TRUE(test::WriteCutOffAvi(Path(u"cut.avi"_s), 10, 5, 32, 24));
  EXPECT_EQ(Run(u"@DIR/cut.avi --frames 5 --end 0,0,32,24@8 -o @DIR/x.qla"_s), kExitUsage);
  EXPECT_TRUE(errText.contains(u"the inputs have 5 frames"_s)) << errText.toStdString();
  EXPECT_EQ(Run(u"@DIR/cut.avi --frames 5 -o @DIR/x.qla"_s), 0) << errText.toStdString();
}

// With colour 3,0,0 a white input must give pure red. The exported pictures show what the panel
// would show, not the grey levels stored in the panel file.
TEST_F(ConvertRun, ExportPngShowsTheFramesInTheColour) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 3 --dither none --colour 3,0,0 --export-png @DIR/png -o @DIR/p.qla"_s),
            0)
      << errText.toStdString();
  const QStringList files = QDir(Path(u"png"_s)).entryList(QDir::Files, QDir::Name);
  // The numbers start at 1 and are padded to three digits, so sorting by name gives the order of
  // the frames. Comparing the complete list also shows that no further file was put into the
  // folder.
  EXPECT_EQ(files, (QStringList{u"frame-001.png"_s, u"frame-002.png"_s, u"frame-003.png"_s}));
  for (const QString& name : files) {
    QImageReader reader(Path(u"png/"_s + name));
    const QImage png = reader.read();
    ASSERT_FALSE(png.isNull()) << name.toStdString();
    EXPECT_IMAGES_EQ(png, test::SolidImage(160, 54, qRgb(255, 0, 0)));
  }
}

// Uses the exported PNG frames as the reference for the GIF and the APNG, so that the three kinds
// of export cannot drift apart in picture, scale or timing.
TEST_F(ConvertRun, AnimatedExportsMatchTheExportPngsScaled) {
  // Red grows with x, blue with y and green with their sum, so different cuts of the picture look
  // different. A plain picture would hide a wrong frame or a wrong cut.
  QImage gradient(320, 110, QImage::Format_RGB32);
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 320; ++x) gradient.setPixel(x, y, qRgb(x * 255 / 319, (x + y) % 256, y * 2));
  ASSERT_TRUE(test::WritePng(Path(u"g.png"_s), gradient, false));
  // The start cut is 320 x 108 and the end cut 80 x 27, both in the 160 : 54 shape of the panel,
  // so the run zooms in by a factor of four without distortion.
  ASSERT_EQ(Run(u"@DIR/g.png --frames 6 --start 0,0,320,108 --end 100,40,180,67 --colour 3,1,0 "
                u"--export-png @DIR/png --export-gif @DIR/a.gif --export-apng @DIR/a.apng --export-scale 3 "
                u"--delay 50 -o @DIR/a.qla"_s),
            0)
      << errText.toStdString();
  const QImage first(Path(u"png/frame-001.png"_s));
  const QImage last(Path(u"png/frame-006.png"_s));
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(test::ImagesMatch(first, last));  // the zoom changes the picture
  // Fast transformation repeats dots without blending, so at scale 3 a dot becomes a block of 3 x
  // 3 and the result is 480 x 162. Smooth scaling would bring in colours that the export does not
  // have.
  const auto scaled = [](const QImage& png) {
    return png.scaled(png.width() * 3, png.height() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  };
  for (const QString& name : {u"a.gif"_s, u"a.apng"_s}) {
    SCOPED_TRACE(name.toStdString());
    const test::ProbedAnimation probe = test::ProbeAnimation(Path(name));
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.frames, 6);
    // GIF stores its delays in hundredths of a second. 50 ms is exactly 5 of them, so the same
    // figure can be demanded of both formats.
    EXPECT_EQ(probe.durationsMs, std::vector<int>(6, 50));
    const std::vector<QImage> frames = test::DecodeAnimationFrames(Path(name));
    ASSERT_EQ(frames.size(), 6u);
    // First and last frame are compared with their PNG partners. They are known to differ, so
    // frames in reverse order would be noticed.
    EXPECT_IMAGES_EQ(frames.front(), scaled(first));
    EXPECT_IMAGES_EQ(frames.back(), scaled(last));
  }
}

// An export option alone is a complete request: no -o is needed and no panel file may appear under
// a name that nobody gave.
TEST_F(ConvertRun, AnimatedExportAloneWritesNoPanelFile) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 --export-gif @DIR/only.gif --export-look dots"_s), 0)
      << errText.toStdString();
  // The pattern covers .qla and .qll, so neither an animation nor a still may have been written
  // beside the export.
  EXPECT_EQ(QDir(dir.path()).entryList({u"*.q*"_s}, QDir::Files), QStringList{});
  EXPECT_EQ(test::ProbeAnimation(Path(u"only.gif"_s)).frames, 2);

  // The folder of the output does not exist and is not made for a single-file export. The status
  // is 1 and the message shows the path.
  EXPECT_EQ(Run(u"@DIR/a.png --frames 2 --export-apng @DIR/gone/x.png"_s), 1);
  EXPECT_TRUE(errText.contains(u"gone/x.png"_s)) << errText.toStdString();
}

// Builds panel files with known levels through the codec and works out the expected thumbnail by
// hand, so the test does not depend on the conversion.
TEST_F(ConvertRun, ThumbnailShowsTheFirstFrameInTheFilesColour) {
  // Frame 1: left half level 3, right half level 1; frame 2 all level 2.
  QImage a(160, 54, QImage::Format_Indexed8);
  // The colour table has to be set before any dot, because an index is valid only with an entry in
  // the table. The copy made next takes the table over, so b needs no call of its own.
  a.setColorTable({kPanelGreys[0], kPanelGreys[1], kPanelGreys[2], kPanelGreys[3]});
  QImage b = a;
  for (int y = 0; y < 54; ++y)
    for (int x = 0; x < 160; ++x) {
      // The two halves make a shift or mirroring of the thumbnail visible, and the uniform level 2
      // of the second frame would show at once if the wrong frame were taken.
      a.setPixel(x, y, x < 80 ? 3u : 1u);
      b.setPixel(x, y, 2u);
    }
  TLEAD frames;
  frames.insertBitmapListItem(-1, a);
  frames.insertBitmapListItem(-1, b);
  for (const QString& name : {u"red.qla"_s, u"red.qll"_s}) {
    // The same two-frame list is written under both names, one for an animation and one for a
    // still. Colour code 48 is 3 * 16, full red without green or blue.
    CustumFileControl codec;
    codec.SetFileName(Path(name));
    codec.MonoColor = 48;
    ASSERT_EQ(codec.WriteFrames(frames), 0);
  }
  // Turns the colour code into the four colours of the levels 0 to 3. The expected picture is
  // painted with them at panel size and scaled afterwards for each case.
  const std::array<QRgb, 4> ramp = ColourRamp(48, PanelGeometry{});
  QImage shown(160, 54, QImage::Format_RGB32);
  for (int y = 0; y < 54; ++y)
    for (int x = 0; x < 160; ++x) shown.setPixel(x, y, ramp[static_cast<size_t>(a.pixelIndex(x, y))]);

  struct Case {
    const char* file;
    int size;
    QSize expected;
  };
  // The size is the width, and the height follows from the panel's shape, rounded to whole dots:
  // 128 * 54 / 160 = 43.2 gives 43, 320 gives 108, and 16 * 54 / 160 = 5.4 gives 5.
  const Case cases[] = {{"red.qla", 128, {128, 43}}, {"red.qll", 320, {320, 108}}, {"red.qla", 16, {16, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(Run(u"--thumbnail @DIR/%1 @DIR/t.png --size %2"_s.arg(QLatin1String(c.file)).arg(c.size)), 0)
        << errText.toStdString();
    const QImage t(Path(u"t.png"_s));
    ASSERT_EQ(t.size(), c.expected);
    EXPECT_IMAGES_EQ(t, shown.scaled(c.expected, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // pixel() returns an opaque alpha byte that the ramp values do not carry, so it is masked off.
    // The top left corner must have level 3 and the bottom right one level 1, which fixes the
    // orientation independently of the scaled comparison.
    EXPECT_EQ(t.pixel(0, 0) & 0xFFFFFFu, ramp[3]);
    EXPECT_EQ(t.pixel(t.width() - 1, t.height() - 1) & 0xFFFFFFu, ramp[1]);
  }

  EXPECT_EQ(Run(u"--thumbnail @DIR/missing.qla @DIR/m.png"_s), 1);
  EXPECT_EQ(Run(u"--thumbnail @DIR/t.png @DIR/m.png"_s), 1);  // not a panel file
  // Neither a missing input nor a file of another kind may leave a thumbnail, not even an empty
  // one.
  EXPECT_FALSE(QFile::exists(Path(u"m.png"_s)));
}

TEST_F(ConvertRun, DitherNameAndSerpentineReachTheMonoFrames) {
  Picture(u"a.png"_s, qRgb(100, 100, 100));
  const auto expected = [](DitherChoice choice) {
    TLEAD lead;
    lead.setBitmap(test::SolidImage(160, 54, qRgb(100, 100, 100)));
    ToMonochrome(lead, choice);
    return Levels(lead.bitmap());
  };
  struct Case {
    const char* options;
    DitherChoice choice;
  };
  const DitherChoice floyd = DitherMethod::kFloydSteinberg;
  const DitherChoice snake{DitherMethod::kFloydSteinberg, true};
  const Case cases[] = {
      {"--dither bayer2", DitherMethod::kBayer2},
      {"--dither floyd-steinberg", floyd},
      {"--dither floyd-steinberg --serpentine", snake},
      {"--dither blue-noise --serpentine",
       DitherMethod::kBlueNoise},  // the ordered methods ignore --serpentine
      {"--dither optimised", DitherMethod::kOptimised},
      {"--dither optimised --eye-sigma 2.6", DitherChoice{DitherMethod::kOptimised, false, false, 2.6f}},
      // The settings' eye width where --eye-sigma gives none; one out of range is passed over.
      {"--dither optimised --settings @DIR/eye.INI",
       DitherChoice{DitherMethod::kOptimised, false, false, 2.6f}},
      {"--dither optimised --settings @DIR/eye.INI --eye-sigma 1.1", DitherMethod::kOptimised},
      {"--dither optimised --settings @DIR/far.INI", DitherMethod::kOptimised},
  };
  WriteFileBytes(u"eye.INI"_s, "[Options]\nEyeSigma=2.6\n");
  WriteFileBytes(u"far.INI"_s, "[Options]\nEyeSigma=9\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(Run(u"@DIR/a.png --frames 2 %1 -o @DIR/d.qla"_s.arg(QString::fromUtf8(c.options))), 0)
        << errText.toStdString();
    const std::vector<QImage> frames = ReadBack(Path(u"d.qla"_s));
    ASSERT_EQ(frames.size(), 2u);
    for (const QImage& frame : frames) EXPECT_EQ(Levels(frame), expected(c.choice));
  }
  EXPECT_NE(expected(floyd), expected(snake));
  EXPECT_NE(expected(DitherMethod::kOptimised),
            expected(DitherChoice{DitherMethod::kOptimised, false, false, 2.6f}))
      << "the eye width reaches the search";
}

// A movie with a still background and a moving box, made frame by frame with a fixed full cut:
// plain error diffusion changes many still dots every frame, --stable (almost) none, while the
// first frame, the still parts' brightness and the box's movement stay those of the plain method.
TEST_F(ConvertRun, StableKeepsTheStillDotsOfAMovieStill) {
  // One movie serves the six error diffusion methods. They are run one after the other and
  // overwrite the same output, which is read back before the next run starts.
  const QString movie = Path(u"shimmer.avi"_s);
  ASSERT_TRUE(test::WriteShimmerMovie(movie));
  // The cut is the whole picture and is used for both ends, so nothing moves through zooming. A
  // change between output frames can then only come from the movie or from the dither.
  const QString cut = u"0,0,%1,%2"_s.arg(test::kShimmerWidth).arg(test::kShimmerHeight);
  for (const char* method : {"burkes", "jarvis", "floyd-steinberg", "atkinson", "stucki", "sierra"}) {
    SCOPED_TRACE(method);
    std::vector<QImage> runs[2];
    for (int stable = 0; stable < 2; ++stable) {
      // The number of output frames equals the number of input frames, so they correspond one to
      // one. The first arg() fills both places of %1, the second fills %2 to %4 together. For the
      // plain run %4 is empty and Run drops the gap.
      const QString line = u"@DIR/shimmer.avi --frames %1 --start %2@1 --end %2@%1 --dither %3 %4 "
                           u"-o @DIR/s.qla"_s.arg(test::kShimmerFrames)
                               .arg(cut, QString::fromUtf8(method), stable ? u"--stable"_s : QString());
      ASSERT_EQ(Run(line), 0) << errText.toStdString();
      runs[stable] = ReadBack(Path(u"s.qla"_s));
      ASSERT_EQ(runs[stable].size(), static_cast<size_t>(test::kShimmerFrames));
    }
    // Index 0 holds the plain run and index 1 the stable one. The plain figures serve as the
    // yardstick, so most limits below are relative to the method under test.
    const test::ShimmerFigures plain = test::MeasureShimmer(runs[0]);
    const test::ShimmerFigures stable = test::MeasureShimmer(runs[1]);
    EXPECT_EQ(Levels(runs[1][0]), Levels(runs[0][0])) << "the first frame is the plain method's";
    EXPECT_GT(plain.stillChanged, 0.005) << "the movie shows the shimmer";
    // The plain average has to exceed 0.005, while here even the largest change of the stable run
    // must stay at or below 0.001. The stable run is thus held to a fifth of that bound at its
    // worst.
    EXPECT_LE(stable.maxStillChanged, 0.001);
    EXPECT_NEAR(stable.stillMean, plain.stillMean, 0.03);
    EXPECT_GT(stable.boxChanged, 0.8 * plain.boxChanged) << "the box still moves";
    // An absolute floor beside the relative one: if the box hardly changed in the plain run
    // either, the comparison with it would be satisfied by a picture that has frozen.
    EXPECT_GT(stable.boxChanged, 0.2);
  }
}

// Runs the same input with and without the effect. The plain run fixes that white is level 3, so
// that level 0 in the second run can only be the work of the inversion.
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
  // A black background at level 0 makes the stamped dots, which have level 3, countable.
  Picture(u"a.png"_s, qRgb(0, 0, 0));
  // The doubled backslash puts the two characters \n on the command line, which the program turns
  // into a line break. Frames are counted from 1 here, so 2-3 means indexes 1 and 2 below.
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
    // A loose lower limit, because the exact number of dots depends on the font installed. It
    // shows that text was drawn without fixing its shape.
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
  // The stamp must be the same on both frames. Since the background is a still, equal levels mean
  // equal position and shape.
  EXPECT_EQ(Levels(frames[1]), Levels(frames[2]));
}

// Pins the exit status to the kind of failure: 7 for an input or settings file, 1 for an output or
// panel file that cannot be opened or made, and 4 for a panel file with wrong content.
TEST_F(ConvertRun, ErrorsGiveTheirNumbers) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  EXPECT_EQ(Run(u"@DIR/a.png @DIR/missing.png -o @DIR/x.qla"_s), 7);
  EXPECT_TRUE(errText.contains(u"missing.png"_s)) << errText.toStdString();
  EXPECT_FALSE(QFile::exists(Path(u"x.qla"_s)));

  WriteFileBytes(u"junk.png"_s, "not a picture");
  EXPECT_EQ(Run(u"@DIR/junk.png -o @DIR/x.qla"_s), 7);

  EXPECT_EQ(Run(u"@DIR/a.png -o @DIR/no-such-folder/x.qla"_s), 1);
  EXPECT_TRUE(errText.contains(u"x.qla"_s)) << errText.toStdString();
  // A single line break means one message for one failure, not a second one from a later stage of
  // the same run.
  EXPECT_EQ(errText.count(u'\n'), 1);

  EXPECT_EQ(Run(u"@DIR/a.png --settings @DIR/none.INI -o @DIR/x.qla"_s), 7);
  EXPECT_TRUE(errText.contains(u"none.INI"_s));

  EXPECT_EQ(Run(u"--info @DIR/missing.qla"_s), 1);
  // The length is given because the bytes contain a zero. Built from the literal alone, the array
  // would end after "la".
  WriteFileBytes(u"bad.qla"_s, QByteArray("la\x00\x01ll", 6));
  EXPECT_EQ(Run(u"--info @DIR/bad.qla"_s), 4);
}

// Covers input kinds that take different ways through the loader. The GIF has 6 frames and 8 are
// asked for, so the creation must also cope with fewer inputs than outputs.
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
    // Eight output frames are expected whatever the input holds, including the single picture,
    // because the count comes from --frames.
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
  // GIFs of one dot on a logical screen of 65535 x 65535: a still, and an animation of two frames.
  const QByteArray screen("GIF89a\xff\xff\xff\xff\x80\0\0\0\0\0\xff\xff\xff", 19);
  const QByteArray dot(",\0\0\0\0\1\0\1\0\0\2\2\x4c\1\0", 15);
  const QByteArray delay("\x21\xf9\x04\0\x0a\0\0\0", 8);
  WriteFileBytes(u"screen.gif"_s, screen + dot + ';');
  WriteFileBytes(u"screen-animated.gif"_s, screen + delay + dot + delay + dot + ';');
  struct Case {
    QString name;
    int code;
    QString says;
  };
  const Case cases[] = {
      {u"missing.avi"_s, 7, u"does not exist"_s}, {u"folder.jpg"_s, 1, u"not a regular file"_s},
      {u"jpeg.png"_s, 7, u"damaged"_s},           {u"empty.mp4"_s, 7, u"damaged"_s},
      {u"sound.mp4"_s, 7, u"no video stream"_s},  {u"panel.qla"_s, 7, u"type is not supported"_s},
      {u"screen.gif"_s, 7, u"too large"_s},       {u"screen-animated.gif"_s, 7, u"too large"_s},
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
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait forever
  // and hang the test. The kind of file has to be found out before it is opened for reading.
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
    // The general wording must not take the place of the particular reason or be added to it.
    EXPECT_FALSE(errText.contains(u"cannot be opened or created"_s));
  }
}

TEST_F(ConvertRun, SettingsFileGivesThePanel) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  // A panel other than 160 x 54, so that a run which ignored the file would give a different size
  // in --info.
  WriteFileBytes(u"panel.INI"_s, "[Panel]\nWidth=100\nHeight=20\n");
  ASSERT_EQ(Run(u"@DIR/a.png --frames 1 --settings @DIR/panel.INI -o @DIR/x.qll"_s), 0)
      << errText.toStdString();
  // A settings file with valid values must be accepted without a word, which makes the notes
  // counted further down meaningful.
  EXPECT_TRUE(errText.isEmpty()) << errText.toStdString();
  ASSERT_EQ(Run(u"--info @DIR/x.qll"_s), 0);
  EXPECT_TRUE(outText.contains(u"width: 100\nheight: 20\n"_s)) << outText.toStdString();

  // Values the panel files cannot hold, and view edges at the ends of the integer range, are
  // limited with a note each.
  WriteFileBytes(u"hand.INI"_s,
                 "[Panel]\nWidth=0\nHeight=20000\nViewLeft=-2147483648\nViewRight=2147483647\n");
  ASSERT_EQ(Run(u"@DIR/a.png --frames 1 --settings @DIR/hand.INI -o @DIR/h.qll"_s), 0)
      << errText.toStdString();
  // The difference of the two view edges would be 4294967295, too large for a 32-bit int, so they
  // have to be limited before such a sum. The whole file gives three notes, and the run still
  // succeeds.
  EXPECT_EQ(errText.count(u"note: "_s), 3) << errText.toStdString();
  ASSERT_EQ(Run(u"--info @DIR/h.qll"_s), 0);
  // The width is raised from 0 to 1 and the height lowered from 20000 to 256, the nearest values
  // the panel files can hold.
  EXPECT_TRUE(outText.contains(u"width: 1\nheight: 256\n"_s)) << outText.toStdString();
}

// A folder cannot be read as a file, and the second file begins with valid settings but goes on
// for 5 MiB. Both must end the run and not lead to a silent use of the default panel.
TEST_F(ConvertRun, ASettingsFileThatCannotBeReadIsErrorSeven) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.INI"_s));
  WriteFileBytes(u"huge.INI"_s, "[Panel]\nWidth=100\n" + QByteArray(5 * 1024 * 1024, ';'));
  for (const char* name : {"folder.INI", "huge.INI"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(u"@DIR/a.png --settings @DIR/%1 -o @DIR/x.qla"_s.arg(QLatin1String(name))), 7);
    EXPECT_TRUE(errText.contains(u"cannot be read: "_s)) << errText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(u"x.qla"_s)));
  }
}

// The levels saved in a file are those of the mono frame. Settings that concern the blue levels
// may not alter them, which is shown by comparing whole files byte for byte.
TEST_F(ConvertRun, SavedLevelsAreTheMonoFramesOwnWhateverTheBlueLevels) {
  // Four upright bands of the panel greys, and a white picture.
  QImage bands(203, 55, QImage::Format_RGB32);
  // The width of 203 does not divide by 4, so the bands are 51, 51, 51 and 50 dots wide: x = 50
  // gives 200 / 203 = 0 and x = 51 gives 204 / 203 = 1.
  for (int y = 0; y < bands.height(); ++y)
    for (int x = 0; x < bands.width(); ++x)
      bands.setPixel(x, y, kPanelGreys[static_cast<size_t>(x * 4 / 203)]);
  ASSERT_TRUE(test::WritePng(Path(u"bands.png"_s), bands, false));
  Picture(u"white.png"_s, qRgb(255, 255, 255));

  ASSERT_EQ(Run(u"@DIR/bands.png --frames 1 --dither none -o @DIR/default.qll"_s), 0)
      << errText.toStdString();
  const std::vector<QImage> levels = ReadBack(Path(u"default.qll"_s));
  ASSERT_EQ(levels.size(), 1u);
  // The reference must contain all four levels. If one were missing, a change to just that level
  // would go unnoticed in the comparisons below.
  for (int level = 0; level < 4; ++level) EXPECT_GT(CountLevel(levels[0], level), 0) << level;

  // An empty settings file, one changed blue level, and a reduced number of blue colours. The
  // first shows that the presence of a file makes no difference by itself.
  const QByteArray blues[] = {"", "[Blue]\n3=100\n", "[Blue]\nColors=2\n"};
  for (const QByteArray& blue : blues) {
    SCOPED_TRACE(blue.toStdString());
    WriteFileBytes(u"blue.INI"_s, blue);
    ASSERT_EQ(Run(u"@DIR/bands.png --frames 1 --dither none --settings @DIR/blue.INI -o @DIR/b.qll"_s), 0)
        << errText.toStdString();
    EXPECT_EQ(Bytes(Path(u"b.qll"_s)), Bytes(Path(u"default.qll"_s)));
    ASSERT_EQ(Run(u"@DIR/white.png --frames 1 --dither none --settings @DIR/blue.INI -o @DIR/w.qll"_s), 0);
    const QByteArray white = Bytes(Path(u"w.qll"_s));
    // A still is a single record without the 4-byte head of an animation: 9 bytes and 2160 bytes
    // of dots. White reads back as level 3 but is stored as zero bits, so stored values are not
    // the levels themselves.
    ASSERT_EQ(white.size(), 2169);
    EXPECT_EQ(white.mid(9), QByteArray(2160, '\0')) << "every dot at the brightest level";
  }
}

// Lets runs fail at different points and checks after each one that the old outputs are still
// there and that files and folders made on the way are gone.
TEST_F(ConvertRun, AFailingRunLeavesEveryOutputAsItWas) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  // The old files come from a run with 5 frames. The failing runs ask for 20, so an output
  // replaced by mistake would differ in size.
  ASSERT_EQ(Run(u"@DIR/a.png --frames 5 --export-png @DIR/png -o @DIR/keep.qla"_s), 0)
      << errText.toStdString();
  const QByteArray panel = Bytes(Path(u"keep.qla"_s));
  const QByteArray png = Bytes(Path(u"png/frame-001.png"_s));
  ASSERT_EQ(ReadBack(Path(u"keep.qla"_s)).size(), 5u);
  ASSERT_FALSE(png.isEmpty());
  // Two obstacles: a plain file where the export folder should be, and a folder that bears the
  // name of the second preview. The second one lets the first preview be acceptable before the
  // failure is met.
  WriteFileBytes(u"file.png"_s, "a file, not a folder");
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"blocked/frame-002.png"_s));

  struct Case {
    const char* what;
    QString line;
    int status;
  };
  const Case cases[] = {
      {"export folder is a file", u"@DIR/a.png --frames 20 --export-png @DIR/file.png -o @DIR/keep.qla"_s, 1},
      {"a missing input",
       u"@DIR/a.png @DIR/gone.png --frames 20 --export-png @DIR/new/png -o @DIR/keep.qla"_s, 7},
      {"a preview that cannot be written",
       u"@DIR/a.png --frames 20 --export-png @DIR/blocked -o @DIR/keep.qla"_s, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.line), c.status) << errText.toStdString();
    EXPECT_TRUE(Bytes(Path(u"keep.qla"_s)) == panel) << "the old panel file";
  }
  EXPECT_FALSE(QFileInfo::exists(Path(u"new"_s))) << "a folder made for the run is removed again";
  // The preview before the blocked one must not be left behind: the frames of an export appear
  // together or not at all.
  EXPECT_FALSE(QFileInfo::exists(Path(u"blocked/frame-001.png"_s)));

  // A disk that fails to sync: error 5, neither the panel file nor a preview is replaced.
  int status = 0;
  {
    // The fault is in force until the end of the braces, so the checks that follow read the files
    // without it.
    const test::WriteFaultScope failingSync({test::WriteStep::kSync, 1, EIO});
    status = Run(u"@DIR/a.png --frames 20 --export-png @DIR/png -o @DIR/keep.qla"_s);
  }
  EXPECT_EQ(status, 5) << errText.toStdString();
  EXPECT_TRUE(Bytes(Path(u"keep.qla"_s)) == panel) << "the old panel file";
  EXPECT_TRUE(Bytes(Path(u"png/frame-001.png"_s)) == png) << "the old preview";
  // The earlier run made previews 1 to 5, so number 6 could only come from the failed run.
  EXPECT_FALSE(QFileInfo::exists(Path(u"png/frame-006.png"_s)));
  // The three files are a.png, keep.qla and file.png. Folders are not counted, so a fourth entry
  // would be a leftover.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no temporary file left behind";

  // The same into a folder made for the run: it is removed again.
  {
    const test::WriteFaultScope failingSync({test::WriteStep::kSync, 2, EIO});
    // The second sync fails here and not the first, so one output has already got past that step
    // when the run has to be undone.
    status = Run(u"@DIR/a.png --frames 20 --export-png @DIR/fresh/png -o @DIR/keep.qla"_s);
  }
  EXPECT_EQ(status, 5) << errText.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path(u"fresh"_s)));
}

// Every write of a run that makes every kind of output (panel file, GIF, APNG, PNG frames) failing in
// turn: the run fails with 1 (a new file cannot be created) or 5 and the cause, and each output is
// the old file or the complete new one, with no temporary file left.
TEST_F(ConvertRun, EveryWriteFailureKeepsTheOldOutputsOrTheCompleteNewOnes) {
  // Inputs and outputs have separate folders, so the listing of the output folder holds nothing
  // but what a run has written.
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"in"_s));
  Picture(u"in/a.png"_s, qRgb(200, 120, 40));
  const QString outputs = Path(u"out"_s);
  ASSERT_TRUE(QDir().mkpath(outputs));
  const QString line =
      u"@DIR/in/a.png --frames 3 --export-png @DIR/out/png --export-gif @DIR/out/p.gif --export-apng @DIR/out/p.apng -o @DIR/out/keep.qla"_s;
  // The old outputs are made in another colour than the later runs use. Old and new files then
  // differ in their bytes and can be told apart.
  ASSERT_EQ(Run(line + u" --colour 1,1,1"_s), 0) << errText.toStdString();
  test::FileContents before = test::FilesIn(outputs);
  before.erase(u"p.apng"_s);  // one output that is new
  // Five old files remain: the panel file, the GIF and three PNG frames. The APNG is taken out so
  // that the case of an output without an older version is covered too.
  ASSERT_EQ(before.size(), 5u);

  test::FileContents complete;
  // The helper repeats the run with one fault after another, starting from the files in before.
  // The callback returns the exit status and passes on the error text, and complete receives the
  // outputs of a run that succeeds.
  const std::vector<test::FaultRun> runs = test::RunEveryFault(outputs, before, [&](QString& said) {
    const int status = Run(line);
    said = errText;
    return status;
  }, &complete);
  ASSERT_EQ(complete.size(), 6u);
  // If an output were the same before and after, the rule "old or complete new" could not be
  // checked for it.
  for (const auto& [name, bytes] : before) EXPECT_NE(complete[name], bytes) << name.toStdString();
  std::map<test::WriteStep, int> faultsOf;
  for (const test::FaultRun& run : runs) {
    SCOPED_TRACE(run.fault.name());
    ++faultsOf[run.fault.step];
    // Without this a fault that was never met would count as passed, although the run it belongs
    // to was not disturbed.
    EXPECT_TRUE(run.reached);
    EXPECT_EQ(run.result, run.fault.step == test::WriteStep::kCreate ? 1 : 5);
    EXPECT_TRUE(run.message.contains(StorageErrorText(run.fault.error))) << run.message.toStdString();
    // An empty rule means that the helper found nothing wrong with the files left behind.
    EXPECT_EQ(run.rule, "");
  }
  for (const test::WriteStep step : {test::WriteStep::kCreate, test::WriteStep::kWrite, test::WriteStep::kSync,
                                     test::WriteStep::kClose, test::WriteStep::kRename})
    EXPECT_GE(faultsOf[step], 6) << "every output met each step";
}

// A failure before the last rename leaves the panel file old: it is put in place last.
TEST_F(ConvertRun, ThePanelFileIsPutInPlaceLast) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  const QString line = u"@DIR/a.png --frames 2 --export-gif @DIR/p.gif -o @DIR/keep.qla"_s;
  ASSERT_EQ(Run(line + u" --colour 1,1,1"_s), 0) << errText.toStdString();
  const QByteArray panel = Bytes(Path(u"keep.qla"_s));
  const QByteArray gif = Bytes(Path(u"p.gif"_s));
  int status = 0;
  {
    // Two outputs make two renames, the GIF's and then the panel file's. Failing the second one
    // leaves the run between them, where the order can be seen.
    const test::WriteFaultScope failing({test::WriteStep::kRename, 2, EIO});
    status = Run(line);
  }
  EXPECT_EQ(status, 5);
  EXPECT_TRUE(errText.contains(u"keep.qla: could not be written completely: an input/output error"_s))
      << errText.toStdString();
  EXPECT_NE(Bytes(Path(u"p.gif"_s)), gif) << "the preview was renamed first";
  // The preview is already new and the panel file still old. The colours of the two runs differ,
  // so both statements can be read from the bytes.
  EXPECT_EQ(Bytes(Path(u"keep.qla"_s)), panel);
}

// The thumbnail's writes failing in turn.
TEST_F(ConvertRun, EveryThumbnailWriteFailureKeepsTheOldThumbnail) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 1 -o @DIR/a.qll"_s), 0) << errText.toStdString();
  const QString thumbnails = Path(u"thumbs"_s);
  // The old content is no picture at all, so it cannot be confused with a thumbnail the run has
  // made.
  const test::FileContents before{{u"t.png"_s, "old thumbnail"}};
  const std::vector<test::FaultRun> runs = test::RunEveryFault(
      thumbnails, before,
      [&](QString& said) {
        const int status = Run(u"--thumbnail @DIR/a.qll @DIR/thumbs/t.png"_s);
        said = errText;
        return status;
      },
      nullptr);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(runs.empty());
  for (const test::FaultRun& run : runs) {
    SCOPED_TRACE(run.fault.name());
    EXPECT_EQ(run.result, run.fault.step == test::WriteStep::kCreate ? 1 : 5);
    EXPECT_TRUE(run.message.contains(StorageErrorText(run.fault.error))) << run.message.toStdString();
    EXPECT_EQ(run.rule, "");
  }
}

// Device nodes, folders and pipes are refused as outputs; a symbolic link is written through to its
// target, which is replaced as a whole while the link stays.
TEST_F(ConvertRun, OutputsThatAreNotRegularFilesAreRefusedAndLinksWrittenThrough) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"folder.gif"_s));
  ASSERT_EQ(::mkfifo(Path(u"fifo.qla"_s).toLocal8Bit().constData(), 0600), 0);
  struct Case {
    const char* what;
    QString line;
  };
  const Case refused[] = {
      {"a device as the GIF", u"@DIR/a.png --frames 2 --export-gif /dev/null -o @DIR/x.qla"_s},
      {"a device as the APNG", u"@DIR/a.png --frames 2 --export-apng /dev/zero"_s},
      {"a folder as the GIF", u"@DIR/a.png --frames 2 --export-gif @DIR/folder.gif"_s},
      {"a pipe as the panel file", u"@DIR/a.png --frames 2 -o @DIR/fifo.qla"_s},
      {"a device as the thumbnail", u"--thumbnail @DIR/x.qla /dev/null"_s},
  };
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 -o @DIR/x.qla"_s), 0);
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.line), 1);
    EXPECT_TRUE(errText.contains(u"not a regular file"_s)) << errText.toStdString();
  }
  EXPECT_TRUE(QFileInfo(u"/dev/null"_s).isSymLink() || !QFileInfo(u"/dev/null"_s).isFile());
  EXPECT_TRUE(QFileInfo(Path(u"fifo.qla"_s)).exists() && !QFileInfo(Path(u"fifo.qla"_s)).isFile());

  // Links in another folder, to a file there and to a file not yet made.
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"real"_s));
  WriteFileBytes(u"real/target.qla"_s, "old");
  ASSERT_TRUE(QFile::link(Path(u"real/target.qla"_s), Path(u"link.qla"_s)));
  ASSERT_TRUE(QFile::link(u"real/new.gif"_s, Path(u"new-link.gif"_s)));
  // A link to a file not there is not followed to make one.
  EXPECT_EQ(Run(u"@DIR/a.png --frames 2 --export-gif @DIR/new-link.gif -o @DIR/link.qla"_s), 1);
  EXPECT_TRUE(errText.contains(
      u"new-link.gif: cannot be opened or created: it is a symbolic link to a file that does not exist"_s))
      << errText.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path(u"real/new.gif"_s)));
  WriteFileBytes(u"real/new.gif"_s, "old");
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 --export-gif @DIR/new-link.gif -o @DIR/link.qla"_s), 0)
      << errText.toStdString();
  EXPECT_TRUE(QFileInfo(Path(u"link.qla"_s)).isSymLink());
  EXPECT_TRUE(QFileInfo(Path(u"new-link.gif"_s)).isSymLink());
  EXPECT_EQ(ReadBack(Path(u"real/target.qla"_s)).size(), 2u);
  EXPECT_EQ(test::ProbeAnimation(Path(u"real/new.gif"_s)).frames, 2);
  EXPECT_EQ(QDir(Path(u"real"_s)).entryList(QDir::Files).size(), 2) << "no temporary file beside the targets";
}

// Names in bytes that are not valid UTF-8 (Shift_JIS "あ" is 82 A0, FF is no character at all):
// the input of those bytes is read and the outputs get exactly the bytes given.
TEST_F(ConvertRun, FileNamesKeepTheBytesGiven) {
  const QByteArray folder = QFile::encodeName(dir.path()) + '/';
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(::rename(folder + "a.png", folder + "in-\x82\xa0.png"), 0);
  // The shell's printf makes the bytes.
  test::ProcessRun inFolder;
  inFolder.folder = dir.path();
  const auto run = [&](const QString& arguments) {
    const test::Ran ran =
        test::RunShell(u"exec \"$0\" "_s + arguments, QStringLiteral(PV_CONVERT_EXECUTABLE), inFolder);
    errText = ran.err;
    return ran.status;
  };
  // An --export-png folder of such a name, there already (holding frames: the old set goes) or
  // made by the run.
  ASSERT_EQ(::mkdir(folder + "png-\xff", 0755), 0);
  const int old = ::open(folder + "png-\xff/frame-009.png", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(old, 0);
  ::close(old);
  EXPECT_EQ(run(u"\"$(printf 'in-\\202\\240.png')\" --frames 2 -o \"$(printf 'out-\\377.qla')\" "
                u"--export-gif \"$(printf 'g-\\377.gif')\" --export-png \"$(printf 'png-\\377')\""_s),
            0)
      << errText.toStdString();
  EXPECT_EQ(run(u"\"$(printf 'in-\\202\\240.png')\" --frames 3 --export-png \"$(printf 'new-\\377')\" "
                u"-o x.qla"_s),
            0)
      << errText.toStdString();
  {
    NativeNames names;
    EXPECT_EQ(ReadBack(names.nameOf(folder + "out-\xff.qla")).size(), 2u);
    EXPECT_EQ(test::ProbeAnimation(names.nameOf(folder + "g-\xff.gif")).frames, 2);
    for (const QByteArray& frames : {QByteArray("png-\xff"), QByteArray("new-\xff")})
      EXPECT_EQ(QDir(names.nameOf(folder + frames)).entryList(QDir::Files | QDir::Hidden).size(),
                frames.startsWith("png") ? 2 : 3)
          << frames.toStdString();
  }
  EXPECT_EQ(run(u"\"$(printf 'gone-\\202\\240.png')\" -o x.qla"_s), 7);
  EXPECT_TRUE(errText.contains(u"gone-\uFFFD\uFFFD.png: the file does not exist"_s)) << errText.toStdString();
  for (const char* name : {"in-\x82\xa0.png", "out-\xff.qla", "g-\xff.gif", "x.qla"})
    EXPECT_EQ(::unlink(folder + name), 0) << "a file of exactly these bytes";
  for (const char* frames : {"png-\xff", "new-\xff"}) {
    for (const char* frame : {"/frame-001.png", "/frame-002.png"})
      EXPECT_EQ(::unlink(folder + frames + frame), 0) << frames;
    ::unlink(folder + frames + "/frame-003.png");
    EXPECT_EQ(::rmdir(folder + frames), 0) << frames << ": its frames and nothing else";
  }
  EXPECT_TRUE(
      QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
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
    const test::Ran ran = test::RunProcess(exe, c.args);
    EXPECT_EQ(ran.status, c.status) << ran.err.toStdString();
  }
  EXPECT_EQ(ReadBack(Path(u"ok.qla"_s)).size(), 5u);

  const test::Ran version = test::RunProcess(exe, {u"--version"_s});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "picvane-convert " PV_FILE_VERSION "\n");
}

// The shipped thumbnailer entry, its placeholders filled in as a file manager does, runs the
// converter to a thumbnail.
TEST_F(ConvertRun, ThumbnailerEntryRunsTheConverter) {
  QFile entry(QStringLiteral(PV_THUMBNAILER_ENTRY));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList exec;
  QString mimeTypes;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
    if (line.startsWith(u"Exec="_s)) exec = line.mid(5).split(u' ', Qt::SkipEmptyParts);
    if (line.startsWith(u"MimeType="_s)) mimeTypes = line.mid(9);
  }
  EXPECT_EQ(mimeTypes, u"application/x-picvane-still;application/x-picvane-animation;"_s);
  ASSERT_FALSE(exec.isEmpty());
  EXPECT_EQ(exec.takeFirst(), u"picvane-convert"_s);

  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 1 --colour 0,0,3 -o @DIR/blue.qll"_s), 0) << errText.toStdString();
  for (QString& a : exec) {
    a.replace(u"%i"_s, Path(u"blue.qll"_s));
    a.replace(u"%o"_s, Path(u"thumb.png"_s));
    a.replace(u"%s"_s, u"256"_s);
  }
  const test::Ran ran = test::RunProcess(QStringLiteral(PV_CONVERT_EXECUTABLE), exec);
  EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
  EXPECT_IMAGES_EQ(QImage(Path(u"thumb.png"_s)), test::SolidImage(256, 86, qRgb(0, 0, 255)));
}

// Lines that are neither the converter's own nor the machine's (a library that writes while it is
// loaded, before main, such as libgcrypt's "Warning: using insecure memory!" in a container: they
// come on every run, so a clean run shows them too).
TEST_F(ConvertRun, LibraryLogLinesNeedVerbose) {
  const QString exe = QStringLiteral(PV_CONVERT_EXECUTABLE);
  // A ".jpeg" picture whose scan data has been damaged (Qt's JPEG reader complains), and a movie cut
  // off in its middle (FFmpeg and the loader log).
  QImage picture(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
  ASSERT_TRUE(test::WriteJpeg(Path(u"good.jpg"_s), picture, 90));
  QByteArray jpeg = Bytes(Path(u"good.jpg"_s));
  const qsizetype scan = jpeg.indexOf("\xFF\xDA");
  ASSERT_GT(scan, 0);
  for (qsizetype i = scan + 40; i < scan + 80; ++i) jpeg[i] = static_cast<char>(0xFF);
  WriteFileBytes(u"bad.jpeg"_s, jpeg);
  ASSERT_TRUE(test::WriteEncodedAvi(Path(u"m.avi"_s), "mjpeg", 40, MovieFrame, 15, 1));
  QByteArray movie = Bytes(Path(u"m.avi"_s));
  WriteFileBytes(u"cut.avi"_s, movie.left(movie.size() / 2));

  // The lines of standard error that are not the converter's own.
  const auto foreignLines = [&exe](const QStringList& args) {
    QStringList lines = test::RunProcess(exe, args).err.split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& l) { return l.startsWith(u"picvane-convert: "_s); });
    return lines;
  };
  const QStringList machine =
      foreignLines({u"--verbose"_s, Path(u"good.jpg"_s), u"--frames"_s, u"1"_s, u"-o"_s, Path(u"ok.qll"_s)});
  for (const char* input : {"bad.jpeg", "cut.avi"}) {
    for (const bool verbose : {false, true}) {
      SCOPED_TRACE(std::string(input) + (verbose ? " --verbose" : ""));
      QStringList args{Path(QLatin1String(input)), u"--frames"_s, u"40"_s, u"-o"_s, Path(u"x.qla"_s)};
      if (verbose) args.prepend(u"--verbose"_s);
      QStringList library = foreignLines(args);
      library.removeIf([&machine](const QString& l) { return machine.contains(l); });
      if (verbose) {
        EXPECT_FALSE(library.isEmpty());
      } else {
        EXPECT_TRUE(library.isEmpty()) << library.join(u'\n').toStdString();
      }
    }
  }
}

// The --export-png frames are put in place as one set where the folder allows: a new folder, or one
// of frames only, gets the whole new set at once (the old frames go); a folder holding other files
// gets the frames one by one and keeps its other files. Nothing is left beside it.
TEST_F(ConvertRun, ExportedFramesArePutInPlaceAsOneSet) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 5 --export-png @DIR/frames -o @DIR/x.qla"_s), 0)
      << errText.toStdString();
  ASSERT_EQ(QDir(Path(u"frames"_s)).entryList(QDir::Files).size(), 5u);
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"mixed"_s));
  WriteFileBytes(u"mixed/notes.txt"_s, "mine");
  WriteFileBytes(u"mixed/frame-004.png"_s, "old");
  for (const QString& folder : {u"frames"_s, u"mixed"_s}) {
    SCOPED_TRACE(folder.toStdString());
    ASSERT_EQ(Run(u"@DIR/a.png --frames 3 --colour 1,2,3 --export-png @DIR/%1 -o @DIR/x.qla"_s.arg(folder)),
              0)
        << errText.toStdString();
    for (int i = 1; i <= 3; ++i)
      EXPECT_FALSE(QImage(Path(u"%1/frame-%2.png"_s.arg(folder).arg(i, 3, 10, QChar(u'0')))).isNull());
  }
  EXPECT_EQ(QDir(Path(u"frames"_s)).entryList(QDir::Files | QDir::Hidden),
            (QStringList{u"frame-001.png"_s, u"frame-002.png"_s, u"frame-003.png"_s}))
      << "the old set went as a whole";
  EXPECT_EQ(Bytes(Path(u"mixed/notes.txt"_s)), "mine");
  EXPECT_EQ(Bytes(Path(u"mixed/frame-004.png"_s)), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{u"a.png"_s, u"frames"_s, u"mixed"_s, u"x.qla"_s}));
}

// The folders that hold a new --export-png folder are made in the commit, not when the run starts:
// a run killed before its commit leaves none of them.
TEST_F(ConvertRun, TheFoldersOfANewExportFolderAreMadeInTheCommit) {
  ExportFolder folder;
  ASSERT_EQ(folder.Prepare(Path(u"new/sub/png"_s)), QString());
  PendingFile frame(folder.FilePath(u"frame-001.png"_s));
  frame.setNewFileFolder(folder.NewFileFolder());
  ASSERT_TRUE(frame.open() && frame.write(QByteArray("png")) && frame.sync())
      << frame.errorText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path(u"new"_s))) << "nothing made before the commit";
  ASSERT_EQ(folder.MakeFresh(), 0);
  ASSERT_TRUE(frame.commit()) << frame.errorText().toStdString();
  ASSERT_EQ(folder.PutInPlace(), 0);
  folder.Keep();
  EXPECT_EQ(Bytes(Path(u"new/sub/png/frame-001.png"_s)), "png");
  EXPECT_EQ(QDir(Path(u"new/sub"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{u"png"_s});
}

// The --export-png folder named by a link of the user's: the frames go to the folder it points
// at and the link stays; a link to nothing is not followed to make a folder. The hidden folders of
// frames that this user's killed runs left beside it (their process gone) go with the next export
// there; one of a living process, or holding anything but frames, stays.
TEST_F(ConvertRun, ExportFolderLinksAndTheFramesOfKilledRuns) {
  Picture(u"a.png"_s, qRgb(255, 255, 255));
  ASSERT_TRUE(QDir(dir.path()).mkpath(u"real"_s));
  WriteFileBytes(u"real/frame-007.png"_s, "old");
  ASSERT_TRUE(QFile::link(Path(u"real"_s), Path(u"linked"_s)));
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 --export-png @DIR/linked -o @DIR/x.qla"_s), 0)
      << errText.toStdString();
  EXPECT_TRUE(QFileInfo(Path(u"linked"_s)).isSymLink());
  EXPECT_EQ(QDir(Path(u"real"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{u"frame-001.png"_s, u"frame-002.png"_s}));

  ASSERT_TRUE(QFile::link(Path(u"none"_s), Path(u"dangling"_s)));
  EXPECT_EQ(Run(u"@DIR/a.png --frames 2 --export-png @DIR/dangling -o @DIR/x.qla"_s), 1);
  EXPECT_TRUE(errText.contains(u"dangling: it is a symbolic link to a file that does not exist"_s))
      << errText.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path(u"none"_s)));

  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const QString gone = u".picvane-frames-%1-"_s.arg(child), living = u".picvane-frames-%1-"_s.arg(::getpid());
  for (const QString& stale : {gone + u"a"_s, gone + u"b"_s, living + u"c"_s}) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(stale));
    WriteFileBytes(stale + u"/frame-001.png"_s, "left");
  }
  WriteFileBytes(gone + u"b/notes.txt"_s, "mine");
  ASSERT_EQ(Run(u"@DIR/a.png --frames 2 --export-png @DIR/real -o @DIR/x.qla"_s), 0) << errText.toStdString();
  QStringList left{u"a.png"_s, u"dangling"_s, u"linked"_s,    u"real"_s,
                   u"x.qla"_s, gone + u"b"_s, living + u"c"_s};
  left.sort();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            left);
  EXPECT_EQ(QDir(Path(gone + u"b"_s)).entryList(QDir::Files), QStringList{u"notes.txt"_s});
}

}  // namespace
}  // namespace pv::convert
