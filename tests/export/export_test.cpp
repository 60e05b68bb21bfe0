// Animated preview export: what ffprobe and ffmpeg read back from the written GIF and APNG files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include "colour/colour_conversion.h"
#include "export/preview_export.h"
#include "imaging/lead.h"
#include "storage/pending_file.h"
#include "support/animation_probe.h"
#include "support/image_compare.h"
#include "support/new_faults.h"
#include "support/write_faults.h"

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

// One frame is 160 x 54 dots, so an export at scale 4 must come out as 640 x 216 pixels; the size
// checks below derive from these two constants.
constexpr int kW = 160;
constexpr int kH = 54;

// A mono frame as the output list holds it: Indexed8, 4 panel greys, pixel value = level. Each
// seed gives its own pattern of all four levels.
QImage MonoFrame(int seed, int w = kW, int h = kH) {
  // The level is (x / (seed + 1) + y * seed + seed) % 4, so seed 0 starts its rows 0, 1, 2, 3,
  // while seed 1 starts its top row 1, 1, 2, 2, 3, 3, 0, 0.
  QImage f(w, h, QImage::Format_Indexed8);
  // The table must be in place before the pixels: setPixel on an Indexed8 image refuses an index
  // that has no table entry.
  f.setColorTable({kPanelGreys[0], kPanelGreys[1], kPanelGreys[2], kPanelGreys[3]});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.setPixel(x, y, static_cast<uint>((x / (seed + 1) + y * seed + seed) % 4));
  return f;
}

// The frame shown in the ramp, each dot an N x N block, made with Qt's own scaling.
QImage PlainExpected(const QImage& mono, const std::array<QRgb, 4>& ramp, int scale) {
  // Built without RenderDeviceFrame on purpose, so that a comparison with it checks the renderer
  // and the encoder against an independent result.
  QImage shown(mono.size(), QImage::Format_RGB32);
  for (int y = 0; y < mono.height(); ++y)
    for (int x = 0; x < mono.width(); ++x)
      shown.setPixel(x, y, ramp[static_cast<size_t>(mono.pixelIndex(x, y))]);
  // With a whole-number factor the fast transformation repeats each source pixel and blends
  // nothing, which lets the tests compare exact colours.
  return shown.scaled(mono.width() * scale, mono.height() * scale, Qt::IgnoreAspectRatio,
                      Qt::FastTransformation);
}

// A file that cannot be opened reads as an empty array, so a comparison with non-empty expected
// bytes fails instead of passing by accident.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary folder, removed when the fixture is destroyed. A test that
// takes away write permission on something inside must give it back first, or the removal cannot
// finish.
class Export : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  // Five frames; the third repeats the second (a still stretch of an animation).
  static std::vector<QImage> Frames() {
    // The repeated frame matters for the frame counts: a writer that merged equal neighbours would
    // leave four frames, and one of them would be shown for twice the delay.
    return {MonoFrame(0), MonoFrame(1), MonoFrame(1), MonoFrame(2), MonoFrame(3)};
  }

  QTemporaryDir dir;
};

// One export and what must be read back from it. With kByExtension the ending of the name picks
// the format; a row that names a format itself may use an ending that says nothing about it.
struct RoundTrip {
  const char* name;
  AnimationFormat format;
  const char* codec;
  int scale;
  ExportLook look;
  int delayMs;
  int expectedMs;  // GIF keeps hundredths of a second
  int colourCode;
};

TEST_F(Export, FilesDecodeToTheFramesInTheRamp) {
  // The delays show the two clocks: 44 ms in a GIF comes back as 4 hundredths, 40 ms, while 33 ms
  // in an APNG comes back unchanged.
  const RoundTrip cases[] = {
      {"a.gif", AnimationFormat::kByExtension, "gif", 4, ExportLook::kPlain, 100, 100, 63},
      {"b.gif", AnimationFormat::kByExtension, "gif", 1, ExportLook::kPlain, 250, 250, 48},
      {"c.gif", AnimationFormat::kByExtension, "gif", 3, ExportLook::kPlain, 44, 40, 27},
      {"d.png", AnimationFormat::kByExtension, "apng", 4, ExportLook::kPlain, 100, 100, 63},
      {"e.apng", AnimationFormat::kByExtension, "apng", 2, ExportLook::kPlain, 33, 33, 12},
      {"f.anim", AnimationFormat::kApng, "apng", 1, ExportLook::kPlain, 100, 100, 3},
      {"g.gif", AnimationFormat::kByExtension, "gif", 8, ExportLook::kDots, 100, 100, 48},
      {"h.png", AnimationFormat::kByExtension, "apng", 5, ExportLook::kDots, 100, 100, 63},
  };
  const std::vector<QImage> frames = Frames();
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request;
    request.frames = frames;
    request.ramp = ColourRamp(c.colourCode, PanelGeometry{});
    request.scale = c.scale;
    request.look = c.look;
    request.delayMs = c.delayMs;
    request.format = c.format;
    request.path = Path(QString::fromLatin1(c.name));
    const ExportResult result = ExportAnimation(request);
    ASSERT_TRUE(result.ok()) << result.text.toStdString();

    // The properties are read by an outside tool and not by the exporter's own code, so a mistake
    // shared by a writer and its reader cannot hide here.
    const test::ProbedAnimation probe = test::ProbeAnimation(request.path);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codec, QString::fromLatin1(c.codec));
    EXPECT_EQ(probe.width, kW * c.scale);
    EXPECT_EQ(probe.height, kH * c.scale);
    EXPECT_EQ(probe.frames, 5);
    // Five separate durations are wanted, one per frame; for c.gif this is 40, 40, 40, 40, 40.
    EXPECT_EQ(probe.durationsMs, std::vector<int>(5, c.expectedMs));

    int actlFrames = 0;
    EXPECT_EQ(test::LoopCount(ReadAll(request.path), &actlFrames), 0);  // forever
    // An APNG states its frame count in the acTL chunk, which must agree with the frames present.
    // GIF has no such field, so the count is checked for APNG alone.
    if (QString::fromLatin1(c.codec) == u"apng"_s) {
      EXPECT_EQ(actlFrames, 5);
    }

    const std::vector<QImage> decoded = test::DecodeAnimationFrames(request.path);
    // This has to stop the test on a mismatch, because the loop below indexes the decoded frames
    // by the positions of the source frames.
    ASSERT_EQ(decoded.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(i);
      // Plain frames are compared with the independent scaling. Dot frames are compared with the
      // renderer itself, which shows just that encoding kept its pixels; the shape of the dots is
      // checked in the RenderDeviceFrame tests.
      const QImage expected = c.look == ExportLook::kPlain
                                  ? PlainExpected(frames[i], request.ramp, c.scale)
                                  : RenderDeviceFrame(frames[i], request.ramp, c.scale, c.look);
      EXPECT_IMAGES_EQ(decoded[i], expected);
    }
  }
}

TEST_F(Export, OneFrameIsAStillPicture) {
  // Ramp, scale, look, delay and format keep their defaults here. The comparison at the end
  // therefore also pins the default ramp to the panel greys and the default scale to
  // kDefaultExportScale.
  ExportRequest request;
  request.frames = {MonoFrame(2)};
  for (const char* name : {"one.gif", "one.png"}) {
    SCOPED_TRACE(name);
    request.path = Path(QString::fromLatin1(name));
    ASSERT_TRUE(ExportAnimation(request).ok());
    const std::vector<QImage> decoded = test::DecodeAnimationFrames(request.path);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_IMAGES_EQ(decoded[0], PlainExpected(request.frames[0], kPanelGreys, kDefaultExportScale));
  }
}

TEST(RenderDeviceFrame, DotsHaveADarkGapAndRampCentres) {
  struct Case {
    int scale;
    int gap;            // pixels of gap at the right and bottom of a cell
    bool roundCorners;  // the cell's top left pixel is gap too
  };
  // In these rows the gap is a quarter of the scale, but at least 1 pixel from scale 2 on: 8 gives
  // 2 and 16 gives 4. At scale 1 there is no room for a gap, so the dot keeps its single pixel.
  const Case cases[] = {{1, 0, false}, {2, 1, false}, {4, 1, false}, {8, 2, true}, {16, 4, true}};
  const std::array<QRgb, 4> ramp = ColourRamp(48, PanelGeometry{});
  // Six columns of seed 0 hold the levels 0, 1, 2, 3, 0, 1, so the small picture still covers the
  // whole ramp.
  QImage mono = MonoFrame(0, 6, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const QImage out =
        RenderDeviceFrame(mono, ramp, c.scale, ExportLook::kDots).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(out.size(), QSize(6 * c.scale, 3 * c.scale));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) {
        // pixel() on an RGB32 image returns an opaque colour, so the alpha byte is set on the
        // expected value before the two are compared.
        const QRgb dot = ramp[static_cast<size_t>(mono.pixelIndex(x, y))] | 0xFF000000u;
        const int left = x * c.scale, top = y * c.scale;
        // The middle of the lit part, not of the cell: at scale 8 with gap 2 it is (8 - 2) / 2 =
        // 3, within the lit pixels 0 to 5. At scale 2 it is 0, the one lit pixel.
        const int centre = (c.scale - c.gap) / 2;
        EXPECT_EQ(out.pixel(left + centre, top + centre), dot) << x << "," << y;
        // Walks the full last column and last row of the cell. At scale 1 both are the dot's own
        // pixel, hence the expected dot colour when the gap is 0.
        for (int k = 0; k < c.scale; ++k) {
          const QRgb rightEdge = out.pixel(left + c.scale - 1, top + k);
          const QRgb bottomEdge = out.pixel(left + k, top + c.scale - 1);
          EXPECT_EQ(rightEdge, c.gap > 0 ? (kDotGapColour | 0xFF000000u) : dot);
          EXPECT_EQ(bottomEdge, c.gap > 0 ? (kDotGapColour | 0xFF000000u) : dot);
        }
        EXPECT_EQ(out.pixel(left, top), c.roundCorners ? (kDotGapColour | 0xFF000000u) : dot);
      }
  }
  // The plain look fills the whole cell.
  EXPECT_IMAGES_EQ(RenderDeviceFrame(mono, ramp, 8, ExportLook::kPlain), PlainExpected(mono, ramp, 8));
}

TEST(RenderDeviceFrame, LevelsOfOtherFramesComeFromTheirBrightness) {
  // A 1-bit frame from a panel file (black and white table) and a 24-bit picture.
  QImage oneBit(4, 1, QImage::Format_Indexed8);
  // With a two-entry table the white dots have index 1 but must become level 3, so a renderer that
  // took the index as the level would fail.
  oneBit.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int x = 0; x < 4; ++x) oneBit.setPixel(x, 0, static_cast<uint>(x % 2));
  QImage rgb(4, 1, QImage::Format_RGB32);
  // The largest components are 0, 90, 170 and 255, expected as levels 0, 1, 2 and 3. A weighted
  // grey such as qGray gives 0, 45, 35 and 87 and would put the second and third colours in the
  // wrong order.
  const QRgb colours[] = {qRgb(0, 0, 0), qRgb(0, 90, 0), qRgb(10, 10, 170), qRgb(255, 0, 0)};
  for (int x = 0; x < 4; ++x) rgb.setPixel(x, 0, colours[x]);
  const std::array<QRgb, 4> ramp = ColourRamp(63, PanelGeometry{});
  const QImage a =
      RenderDeviceFrame(oneBit, ramp, 1, ExportLook::kPlain).convertToFormat(QImage::Format_RGB32);
  const QImage b = RenderDeviceFrame(rgb, ramp, 1, ExportLook::kPlain).convertToFormat(QImage::Format_RGB32);
  for (int x = 0; x < 4; ++x) {
    // The alpha byte is masked off on the image side alone, so the comparison relies on ramp
    // entries whose top byte is zero.
    EXPECT_EQ(a.pixel(x, 0) & 0xFFFFFFu, ramp[x % 2 ? 3 : 0]) << x;
    EXPECT_EQ(b.pixel(x, 0) & 0xFFFFFFu, ramp[static_cast<size_t>(x)]) << x;
  }
}

TEST_F(Export, AnExistingFileIsReplacedOnlyByACompleteNewOne) {
  const QString target = Path(u"keep.gif"_s);
  {
    // The inner scope closes the file, so that the old bytes are on disk before the export looks
    // at the target.
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  ExportRequest request;
  request.path = target;

  // A failure after the file was opened: a frame of another size.
  request.frames = {MonoFrame(0), MonoFrame(1, kW, kH - 1)};
  ExportResult r = ExportAnimation(request);
  EXPECT_EQ(r.code, ExportResult::kBadRequest);
  // The text counts frames from one: the odd frame has index 1 and is called frame 2.
  EXPECT_TRUE(r.text.contains(u"frame 2"_s)) << r.text.toStdString();
  EXPECT_EQ(ReadAll(target), QByteArray("old"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"keep.gif"_s});  // no temporary left

  // The same request with good frames must now succeed, which shows that the refused export left
  // nothing behind that blocks the target.
  request.frames = Frames();
  ASSERT_TRUE(ExportAnimation(request).ok());
  EXPECT_EQ(test::ProbeAnimation(target).frames, 5);
}

// Frames are encoded on several threads; a thread that runs out of memory ends, and its frames are
// encoded by the caller: the file is the same as with memory enough.
TEST_F(Export, FramesOfAnEncoderThreadOutOfMemoryAreEncodedByTheCaller) {
  if (!test::NewFaultOffThread::Available()) GTEST_SKIP() << "the sanitizer's heap keeps operator new";
  std::vector<QImage> frames;
  for (int i = 0; i < 16; ++i) frames.push_back(MonoFrame(i % 5));
  for (const char* extension : {"gif", "png"}) {
    SCOPED_TRACE(extension);
    // Returns the bytes of one export, made with or without the memory fault. The check inside is
    // an EXPECT because an ASSERT can be used only in a function that returns void.
    const auto exported = [&](const QString& name, bool fault) {
      ExportRequest request;
      request.frames = frames;
      request.path = Path(name + u'.' + QLatin1String(extension));
      // The optional lets the fault start just before the export and end right after it, so
      // building the request and reading the file back run with memory as usual.
      std::optional<test::NewFaultOffThread> failing;
      if (fault) failing.emplace();
      const ExportResult r = ExportAnimation(request);
      failing.reset();
      EXPECT_TRUE(r.ok()) << r.text.toStdString();
      return ReadAll(request.path);
    };
    const QByteArray expected = exported(u"plain"_s, false);
    // Without this check two unreadable files would both give empty arrays and compare as equal.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(exported(u"short"_s, true), expected);
  }
}

TEST_F(Export, FailuresGiveAResultWithAText) {
  struct Case {
    const char* what;
    std::function<void(ExportRequest&)> change;
    ExportResult::Code code;
  };
  // Each row spoils one thing in a request that is otherwise valid, so the code that comes back
  // belongs to that change.
  const Case cases[] = {
      {"no frames", [](ExportRequest& r) { r.frames.clear(); }, ExportResult::kBadRequest},
      {"scale 0", [](ExportRequest& r) { r.scale = 0; }, ExportResult::kBadRequest},
      {"scale 33", [](ExportRequest& r) { r.scale = kMaxExportScale + 1; }, ExportResult::kBadRequest},
      {"delay 9", [](ExportRequest& r) { r.delayMs = kMinExportDelayMs - 1; }, ExportResult::kBadRequest},
      {"too many pixels",
       [](ExportRequest& r) {
         // Each frame is 5120 x 1728 pixels at scale 32, and 90 of them make 796,262,400. The
         // scale itself is within its range, so the refusal has to come from the total.
         r.frames.assign(90, MonoFrame(0));
         r.scale = kMaxExportScale;
       },
       ExportResult::kBadRequest},
      {"unknown extension", [](ExportRequest& r) { r.path.replace(u".gif"_s, u".bmp"_s); },
       ExportResult::kBadFormat},
      {"missing folder", [this](ExportRequest& r) { r.path = Path(u"gone/x.gif"_s); },
       ExportResult::kCannotWrite},
      {"a folder as the target",
       [this](ExportRequest& r) {
         // The folder's path has no GIF or PNG ending, so the format is given outright; the
         // request then gets past the name check and fails on the target.
         r.path = dir.path();
         r.format = AnimationFormat::kGif;
       },
       ExportResult::kCannotWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExportRequest request;
    request.frames = Frames();
    request.path = Path(u"x.gif"_s);
    c.change(request);
    const ExportResult r = ExportAnimation(request);
    EXPECT_EQ(r.code, c.code);
    EXPECT_FALSE(r.text.isEmpty());
    EXPECT_FALSE(QFile::exists(Path(u"x.gif"_s)));
  }
}

// The reasons a request gives: the values its sentence names.
TEST_F(Export, ReasonsNameTheValuesOfTheRequest) {
  // The 4 x 3 size gives the frame size row distinct numbers: its arguments are the frame's number
  // 2, its size 2 x 2 and the first frame's size 4 x 3, in that order.
  QImage frame(4, 3, QImage::Format_Indexed8);
  frame.setColorTable({0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu});
  frame.fill(1u);
  using Reason = ExportResult::Reason;
  struct Case {
    const char* what;
    std::function<void(ExportRequest&)> change;
    Reason reason;
    QStringList args;
  };
  // The refused value comes first and its limits follow: 33 with the upper limit 32, and 5 ms with
  // the range 10 to 60000.
  const Case cases[] = {
      {"no frames", [](ExportRequest& r) { r.frames.clear(); }, Reason::kNoFrames, {}},
      {"scale 33", [](ExportRequest& r) { r.scale = 33; }, Reason::kScale, {u"33"_s, u"32"_s}},
      {"delay 5", [](ExportRequest& r) { r.delayMs = 5; }, Reason::kDelay, {u"5"_s, u"10"_s, u"60000"_s}},
      {"a smaller second frame",
       [](ExportRequest& r) { r.frames[1] = r.frames[1].copy(0, 0, 2, 2); },
       Reason::kFrameSize,
       {u"2"_s, u"2"_s, u"2"_s, u"4"_s, u"3"_s}},
      {"a bad name", [](ExportRequest& r) { r.path = u"x.bmp"_s; }, Reason::kBadName, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExportRequest request;
    request.frames = {frame, frame};
    request.path = Path(u"x.gif"_s);
    c.change(request);
    const ExportResult r = ExportAnimation(request);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.args, c.args);
  }
}

// Every call of the write path failing in turn, for both formats: the result names the cause, the
// old file stays whole and no temporary file is left.
TEST_F(Export, EveryWriteFailureKeepsTheOldFile) {
  for (const char* name : {"keep.gif", "keep.apng"}) {
    SCOPED_TRACE(name);
    const test::FileContents before{{QString::fromLatin1(name), "old"}};
    // The callback is run once for each fault. Its return value and the text it puts in said come
    // back as the result and message of that run.
    const auto runs = test::RunEveryFault(
        dir.path(), before,
        [&](QString& said) {
          ExportRequest request;
          request.frames = Frames();
          request.path = Path(QString::fromLatin1(name));
          const ExportResult r = ExportAnimation(request);
          said = r.text;
          return static_cast<int>(r.code);
        },
        nullptr);
    // The number of runs depends on the calls the write path makes, so a change in how the file is
    // written or committed can change it.
    ASSERT_EQ(runs.size(), 8u);
    for (const test::FaultRun& run : runs) {
      SCOPED_TRACE(run.fault.name());
      // A failure to create the new file means that the place cannot be written; a failure at a
      // later step means that writing began and could not be finished.
      EXPECT_EQ(run.result, run.fault.step == test::WriteStep::kCreate ? ExportResult::kCannotWrite
                                                                        : ExportResult::kWriteFailed);
      EXPECT_TRUE(run.message.contains(StorageErrorText(run.fault.error))) << run.message.toStdString();
      EXPECT_EQ(run.rule, "");
    }
  }
}

TEST_F(Export, AnUnwritableFolderLeavesTheOldFile) {
  const QString folder = Path(u"locked"_s);
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString target = folder + u"/a.gif"_s;
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  // The execute bit stays so that paths inside can still be resolved. The old file itself remains
  // writable, so it is the ban on new entries in the folder that makes the export fail.
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  // Permission bits do not hold root back, so the test first asks whether the folder is really
  // closed to this user.
  if (::access(folder.toLocal8Bit().constData(), W_OK) == 0) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GTEST_SKIP() << "this user may write into a read-only folder (root)";
  }
  ExportRequest request;
  request.frames = Frames();
  request.path = target;
  const ExportResult r = ExportAnimation(request);
  // Restored before the checks, so that the temporary folder can be removed whatever they find.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(r.code, ExportResult::kCannotWrite);
  EXPECT_TRUE(r.text.contains(target)) << r.text.toStdString();
  EXPECT_EQ(ReadAll(target), QByteArray("old"));
}

}  // namespace
}  // namespace pv
