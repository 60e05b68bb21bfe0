// Movies of other containers, animations and Qt-read stills through the loader, made by ffmpeg.
#include "input/loader.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

using namespace pv;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kW = test::kFfmpegMovieWidth;
constexpr int kH = test::kFfmpegMovieHeight;

// Frame n (0-based, decoding order of ffmpeg's own numbering) as ffmpeg gives it, in RGB.
QImage FfmpegFrame(const QString& path, int n) {
  bool ok = false;
  // The backslash keeps ffmpeg from reading the comma as the end of the filter, and -vsync 0 stops
  // it from repeating or dropping frames around the gap that select leaves. -frames:v 1 ends the
  // run after the match.
  const QByteArray rgb = test::Ffmpeg({u"-i"_s, path, u"-vf"_s, u"select=eq(n\\,%1)"_s.arg(n), u"-vsync"_s,
                                 u"0"_s, u"-frames:v"_s, u"1"_s, u"-f"_s, u"rawvideo"_s, u"-pix_fmt"_s,
                                 u"rgb24"_s, u"-"_s},
                                &ok);
  // A failed run or a short answer gives a null picture, which callers check for; a frame is
  // exactly width * height * 3 bytes.
  if (!ok || rgb.size() != kW * kH * 3) return {};
  QImage img(kW, kH, QImage::Format_RGB888);
  // Copied row by row, since ffmpeg packs its rows tightly while QImage pads them to a multiple of
  // four bytes.
  for (int y = 0; y < kH; ++y) memcpy(img.scanLine(y), rgb.constData() + y * kW * 3, kW * 3);
  return img;
}

// Mean absolute difference per colour byte, 0 for equal pictures. Sizes that differ give 1e9,
// which fails a less-than check. Both pictures go to RGB888 first, so a difference in format alone
// does not count.
double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1e9;
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(x.constScanLine(r)[i] - y.constScanLine(r)[i]);
  return sum / (x.width() * x.height() * 3);
}

class GuiApp : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static because QGuiApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "input_tests";
    static char* argv[] = {name, nullptr};
    // An application that exists already is used and left alone: app_ stays null and the delete in
    // TearDown does nothing.
    if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QGuiApplication* app_ = nullptr;
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

class ContainerLoader : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share these files and must not change them; deleting dir
  // at the end removes them with the folder.
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    ASSERT_TRUE(dir->isValid());
    // H.264 with three B-frames and a key frame every 20 frames.
    ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"bframes.mp4"_s), 60,
                          {u"-c:v"_s, u"libx264"_s, u"-bf"_s, u"3"_s, u"-g"_s, u"20"_s, u"-keyint_min"_s,
                           u"20"_s, u"-sc_threshold"_s, u"0"_s, u"-crf"_s, u"12"_s, u"-pix_fmt"_s, u"yuv420p"_s}));
    ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"clip.webm"_s), 20, {u"-c:v"_s, u"libvpx"_s, u"-g"_s, u"8"_s}));
    ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"anim.gif"_s), 12, {}, 10));
    ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"anim.apng"_s), 8, {u"-plays"_s, u"0"_s}, 10));
    ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"anim.webp"_s), 6, {u"-c:v"_s, u"libwebp_anim"_s, u"-loop"_s, u"0"_s}, 10));
    ASSERT_TRUE(test::MakeFfmpegMovie(Path(u"one.gif"_s), 1, {}));
    bool ok = false;
    test::Ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=0.2"_s, u"-c:a"_s, u"aac"_s, Path(u"audio.mp4"_s)}, &ok);
    ASSERT_TRUE(ok);
    const QImage picture = test::TexturedFrame(3, 40, 30);
    ASSERT_TRUE(test::WriteJpeg(Path(u"photo.jpeg"_s), picture, 95));
    ASSERT_TRUE(test::WriteJpeg(Path(u"photo.jpg"_s), picture, 95));
    // JPEG bytes under a .png name, for the test that expects the loader to report damage.
    ASSERT_TRUE(QFile::copy(Path(u"photo.jpg"_s), Path(u"jpeg-named.png"_s)));
    ASSERT_TRUE(QImageWriter(Path(u"scan.tif"_s), "tiff").write(picture));
    QFile empty(Path(u"empty.mp4"_s));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  static void TearDownTestSuite() { delete dir; }
  static QString Path(const QString& name) { return dir->filePath(name); }
  static QTemporaryDir* dir;
};
QTemporaryDir* ContainerLoader::dir = nullptr;

TEST_F(ContainerLoader, FramesMatchFfmpegsNumberingAcrossKeyFrames) {
  const QString mp4 = Path(u"bframes.mp4"_s);
  ASSERT_EQ(FrameCountOf(mp4), 60);
  TLEAD window;
  ASSERT_EQ(LoadPicture(window, mp4, 1, 60), 60);
  // 40 ms a frame is 25 frames a second.
  EXPECT_EQ(window.bitmapDelay(), 40);
  // Key frames at 0, 20, 40: the frames around them, and the last one (reordered B-frames).
  for (const int n : {0, 1, 18, 19, 20, 21, 23, 39, 40, 41, 58, 59}) {
    SCOPED_TRACE(n);
    const QImage expected = FfmpegFrame(mp4, n);
    ASSERT_FALSE(expected.isNull());
    TLEAD single;
    ASSERT_EQ(LoadPicture(single, mp4, n + 1, 1), 1);  // seeks to the key frame before n
    const double own = MeanDifference(single.bitmapListItem(0), expected);
    EXPECT_LT(own, 3.0);
    for (const int other : {n - 1, n + 1}) {
      if (other < 0 || other >= 60) continue;
        // The neighbours must be more than 10 worse than the right frame, so an off-by-one in the
        // numbering cannot pass as coding loss.
        EXPECT_GT(MeanDifference(window.bitmapListItem(other), expected), own + 10.0) << other;
    }
    // Exact equality: decoding from the start and seeking to a key frame must end in the same
    // pixels.
    EXPECT_EQ(MeanDifference(window.bitmapListItem(n), single.bitmapListItem(0)), 0.0);
  }
  // Runs that follow each other go on with the open decoder: the same frames as one long run.
  TLEAD run;
  // Runs start at 1, 8 and so on up to 57; the last has 61 - 57 = 4 frames left and so returns 4
  // of the 7 asked for.
  for (int first = 1; first <= 60; first += 7) {
    SCOPED_TRACE(first);
    const int n = LoadPicture(run, mp4, first, 7);
    ASSERT_EQ(n, std::min(7, 61 - first));
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(MeanDifference(run.bitmapListItem(i), window.bitmapListItem(first - 1 + i)), 0.0) << i;
  }
}

TEST_F(ContainerLoader, FullHeightChromaConvertsLikeFfmpeg) {
  // 4:4:4 and 4:2:2 take swscale's fast path; 4:2:0 its exact one.
  for (const QString& format : {u"yuvj444p"_s, u"yuvj422p"_s, u"yuvj420p"_s}) {
    SCOPED_TRACE(format.toStdString());
    const QString path = Path(format + u".avi"_s);
    ASSERT_TRUE(test::MakeFfmpegMovie(path, 8, {u"-c:v"_s, u"mjpeg"_s, u"-q:v"_s, u"2"_s, u"-pix_fmt"_s, format}));
    TLEAD lead;
    // The loader counts from 1 and ffmpeg's n from 0, so frame 6 here is n = 5 below.
    ASSERT_EQ(LoadPicture(lead, path, 6, 1), 1);
    const QImage expected = FfmpegFrame(path, 5);
    ASSERT_FALSE(expected.isNull());
    EXPECT_LT(MeanDifference(lead.bitmapListItem(0), expected), 3.0);
  }
}

TEST_F(ContainerLoader, EveryKindLoadsItsFrames) {
  struct Case {
    const char* name;
    InputKind kind;
    int frames;
    int delay;  // ms; 0: a still picture
  };
  const Case cases[] = {
      {"bframes.mp4", InputKind::kMovie, 60, 40}, {"clip.webm", InputKind::kMovie, 20, 40},
      {"anim.gif", InputKind::kMovie, 12, 100},   {"anim.apng", InputKind::kMovie, 8, 100},
      {"anim.webp", InputKind::kQtAnimation, 6, 100}, {"one.gif", InputKind::kStill, 1, 0},
      {"photo.jpeg", InputKind::kStill, 1, 0},    {"scan.tif", InputKind::kStill, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QString::fromLatin1(c.name));
    EXPECT_EQ(InputKindOf(path), c.kind);
    EXPECT_EQ(FrameCountOf(path), c.frames);
    TLEAD lead;
    EXPECT_FALSE(TestLoadFile(lead, path).Failed());
    if (c.delay == 0) {
      // Stills are asked for with first frame 0, movies with a number from 1.
      ASSERT_EQ(LoadPicture(lead, path, 0, 1), 1);
      EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB888);
      continue;
    }
    // The second half, as a window of the frame store would ask for it.
    const int first = c.frames / 2;
    // For the 12-frame GIF first is 6, so loading starts at frame 7, and the request for 100 is
    // cut to the 6 left.
    ASSERT_EQ(LoadPicture(lead, path, first + 1, 100), c.frames - first);
    EXPECT_EQ(lead.bitmapDelay(), c.delay);
    EXPECT_EQ(lead.bitmapListItem(0).size(), QSize(kW, kH));
    EXPECT_EQ(lead.bitmapListItem(0).format(), QImage::Format_RGB888);
    TLEAD whole;
    ASSERT_EQ(LoadPicture(whole, path, 1, 100), c.frames);
    EXPECT_EQ(MeanDifference(whole.bitmapListItem(first), lead.bitmapListItem(0)), 0.0);
    // The frame before must differ, which shows that the window begins at the right frame and not
    // one early.
    EXPECT_GT(MeanDifference(whole.bitmapListItem(first - 1), lead.bitmapListItem(0)), 10.0);
  }
  // A .jpeg is the same picture as the .jpg of the same bytes.
  TLEAD a, b;
  ASSERT_EQ(LoadPicture(a, Path(u"photo.jpeg"_s), 0, 1), 1);
  ASSERT_EQ(LoadPicture(b, Path(u"photo.jpg"_s), 0, 1), 1);
  EXPECT_LT(MeanDifference(a.bitmap(), b.bitmap()), 1.0);
}

TEST_F(ContainerLoader, TestLoadRefusesWithTheReason) {
  const QString fifo = Path(u"pipe.avi"_s);
  // Opening a FIFO for reading blocks until someone opens it for writing, so the loader has to
  // look at the file type before it opens the path.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString locked = Path(u"locked.png"_s);
  ASSERT_TRUE(QFile::copy(Path(u"photo.jpg"_s), locked));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions{}));
  // The bytes are a valid JPEG, so the refusal rests on the extension.
  ASSERT_TRUE(QFile::copy(Path(u"photo.jpg"_s), Path(u"panel.qla"_s)));
  ASSERT_TRUE(QDir(dir->path()).mkdir(u"folder.png"_s));
  struct Case {
    QString name;
    LoadFailure why;
    int code;
  };
  std::vector<Case> cases = {
      {u"missing.mp4"_s, LoadFailure::kMissing, 7},     {u"pipe.avi"_s, LoadFailure::kNotRegularFile, 1},
      {u"folder.png"_s, LoadFailure::kNotRegularFile, 1}, {u"panel.qla"_s, LoadFailure::kNotSupported, 7},
      {u"jpeg-named.png"_s, LoadFailure::kDamaged, 7},  {u"empty.mp4"_s, LoadFailure::kDamaged, 7},
      {u"audio.mp4"_s, LoadFailure::kNoVideoStream, 7},
  };
  if (geteuid() != 0) cases.push_back({u"locked.png"_s, LoadFailure::kNoPermission, 7});  // root reads it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    TLEAD probe;
    const Failure failed = TestLoadFile(probe, Path(c.name));
    EXPECT_EQ(failed.error, c.code);
    // The failure carries a key for its reason, mapped back here so that two refusals with the
    // same code can be told apart.
    EXPECT_EQ(LoadFailureOfKey(failed.reasonKey), c.why);
    EXPECT_FALSE(probe.hasBitmap());
    EXPECT_EQ(LoadPicture(probe, Path(c.name), 0, 1), 0);  // also never blocks on the FIFO
  }
}

}  // namespace
