/*
 * Tests movie loading end to end: small AVI files are built in a temporary folder, read back
 * through the loader or the decoder, and checked by the frame numbers recovered from the pictures'
 * colours. Because a frame's number is in its pixels, a window that is off by one, or taken from
 * another stream, shows up as wrong numbers. The loader calls count frames from 1, while the
 * numbers drawn and the decoder's runs count from 0. Decoding on four decoders is judged against a
 * decode on one, and damaged, cut or mislabelled files must yield just the frames that can still
 * be read.
 */
#include "input/avi_riff.h"
#include "input/loader.h"
#include "input/movie_decoder.h"
#include "support/fixtures.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace pv;
using namespace pv::test;

namespace {

// A row of 16 dots at 3 bytes takes 48 bytes, already a multiple of four, so these frames carry no
// row padding.
constexpr int kW = 16;
constexpr int kH = 8;

// A numbered frame whose top and bottom rows differ, so that a flipped picture is noticed.
QImage Frame(int index, int offset = 0) {
  // The offset is added to the number drawn, so streams of one file can hold frames that cannot be
  // confused, such as 0 to 4 and 100 to 104.
  QImage img = NumberedFrame(index + offset, kW, kH);
  for (int x = 0; x < kW; ++x) img.setPixel(x, 0, qRgb(255, 255, 255));
  return img;
}

// Runs at 15 frames a second, which the loader turns into a delay of 66 ms. Callers overwrite
// scale, rate, start or length afterwards to test a header field alone.
AviStream Video(int frames, std::uint16_t priority = 0, int offset = 0) {
  AviStream s;
  s.priority = priority;
  s.scale = 1;
  s.rate = 15;
  for (int i = 0; i < frames; ++i) s.frames.push_back(Frame(i, offset));
  return s;
}

// The frame number drawn into a loaded picture (its middle), or -1.
int IndexOf(const QImage& picture, int tolerance = 0) {
  // The middle is read because the top row is white and carries no number. Tolerance 0 demands the
  // exact colour, which suits uncompressed frames; lossy codecs need some slack.
  return FrameIndexOfColour(picture.pixel(picture.width() / 2, picture.height() / 2), tolerance);
}

std::vector<int> Indices(const TLEAD& lead, int tolerance = 0) {
  std::vector<int> out;
  for (int i = 0; i < lead.bitmapListCount(); ++i) out.push_back(IndexOf(lead.bitmapListItem(i), tolerance));
  return out;
}

// Starts from the drawn number, counted from 0: a load from frame 101 is compared with a range
// from 100.
std::vector<int> Range(int first, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(first + i);
  return v;
}

// One decode run on a fresh decoder, or two runs back to back on one (a window continuing the last):
// an intra-only stream's frames side by side on four decoders, or one after another on one.
struct Runs {
  // One entry for each run here and in the failure flags, while the frames of the runs are
  // gathered in a single list.
  std::vector<int> delivered;
  std::vector<bool> failed;
  std::vector<QImage> frames;
};
// The decoder is opened once and kept for the whole list, so a second run starts from the state
// the first one left behind.
Runs DecodeRuns(const QString& movie, bool independent, const std::vector<std::pair<int, int>>& runs) {
  Runs r;
  MovieDecoder decoder;
  EXPECT_TRUE(decoder.openBest(movie, independent ? 4 : 1));
  for (const auto& [first, count] : runs) {
    r.delivered.push_back(decoder.decode(first, count, [&r](QImage&& f) { r.frames.push_back(std::move(f)); }));
    // Asked straight after its run, before the next decode on the same decoder.
    r.failed.push_back(decoder.decodeFailed());
  }
  return r;
}

void ExpectSameRuns(const Runs& parallel, const Runs& serial) {
  EXPECT_EQ(parallel.delivered, serial.delivered);
  EXPECT_EQ(parallel.failed, serial.failed);
  // Must stop here on a mismatch, since the loop below indexes both lists by the serial count.
  ASSERT_EQ(parallel.frames.size(), serial.frames.size());
  for (std::size_t i = 0; i < serial.frames.size(); ++i) {
    EXPECT_TRUE(parallel.frames[i] == serial.frames[i]) << "frame " << i << " differs";
  }
}

// GoogleTest builds a new fixture for each test, so the folder starts empty and is removed with
// its files when the test ends.
class MovieLoader : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QString write(const char* name, const AviLayout& layout) const {
    const QString p = path(name);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_TRUE(WriteAvi(p, layout));
    return p;
  }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(MovieLoader, WindowsOfAHundredFramesFromA250FrameMovie) {
  AviLayout layout;
  layout.streams.push_back(Video(250));
  const QString movie = write("m.avi", layout);
  EXPECT_EQ(CountMovieFrames(movie), 250);
  EXPECT_EQ(FrameCountOf(movie), 250);

  TLEAD lead;
  // A picture is put in first, so the checks below also show that loading replaces what the
  // control held.
  lead.setBitmap(SolidImage(3, 3, qRgb(9, 9, 9)));
  ASSERT_EQ(LoadMovieFrames(lead, movie, 101, 100), 100);
  EXPECT_EQ(Indices(lead), Range(100, 100));
  EXPECT_EQ(lead.bitmapListIndex(), 0);
  EXPECT_EQ(lead.bitmapBits(), 24);
  EXPECT_EQ(lead.bitmapListItem(0).format(), QImage::Format_RGB888) << "stored at 3 bytes a dot";
  EXPECT_IMAGES_EQ(lead.bitmapListItem(0), Frame(100)) << "rows in picture order, colours exact";
  EXPECT_EQ(lead.bitmapDelay(), 66) << "1 * 1000 / 15";

  // Only 250 - 200 = 50 frames remain from frame 201, so the window comes back short rather than
  // failing.
  ASSERT_EQ(LoadPicture(lead, movie, 201, 100), 50);
  EXPECT_EQ(Indices(lead), Range(200, 50));

  ASSERT_EQ(LoadPicture(lead, movie, 0, 1), 1) << "first frame 0 counts as 1";
  EXPECT_EQ(Indices(lead), Range(0, 1));
  ASSERT_EQ(LoadMovieFrames(lead, movie, 250, 1), 1);
  EXPECT_EQ(Indices(lead), Range(249, 1));

  // Returns 0 and also empties the list, so the frame loaded just before does not linger.
  EXPECT_EQ(LoadMovieFrames(lead, movie, 251, 100), 0) << "beyond the end";
  EXPECT_EQ(lead.bitmapListCount(), 0);
}

// The video stream with the lowest priority value wins, and the first one on a tie; sound streams
// are passed over wherever they stand. With priorities 2 and 1, the second stream's frames,
// numbered from 200, must come back.
TEST_F(MovieLoader, StreamChoiceFollowsTypeAndPriority) {
  struct Case {
    const char* name;
    std::vector<AviStream> streams;
    int expectedOffset;  // which stream's frames must come back
  };
  const Case cases[] = {
      {"audio_first.avi", {AudioStream(5), Video(5, 0, 100)}, 100},
      {"equal.avi", {Video(5, 0, 100), Video(5, 0, 200)}, 100},
      {"lower_second.avi", {Video(5, 2, 100), Video(5, 1, 200)}, 200},
      {"audio_between.avi", {Video(5, 3, 100), AudioStream(5), Video(5, 3, 200)}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AviLayout layout;
    layout.streams = c.streams;
    const QString movie = write(c.name, layout);
    TLEAD lead;
    // Starting at frame 2 makes the expected numbers offset + 1 to offset + 3, so both the stream
    // and the position are checked.
    ASSERT_EQ(LoadMovieFrames(lead, movie, 2, 3), 3);
    EXPECT_EQ(Indices(lead), Range(c.expectedOffset + 1, 3));
    EXPECT_EQ(CountMovieFrames(movie), 5);
  }
}

// Both readers must list the streams in the same order, so that an index into one names the same
// stream in the other. The sound streams before and between the videos would expose a list that
// skips them.
TEST_F(MovieLoader, AviStreamOrderIsLibavformatStreamOrder) {
  AviLayout layout;
  layout.streams = {AudioStream(4), Video(4), AudioStream(4), Video(4, 1)};
  const QString movie = write("order.avi", layout);
  const auto headers = ReadAviHeadersFromFile(movie);
  ASSERT_TRUE(headers);
  // Null makes avformat_open_input allocate the context, which avformat_close_input later frees.
  AVFormatContext* ctx = nullptr;
  ASSERT_EQ(avformat_open_input(&ctx, QFile::encodeName(movie).constData(), nullptr, nullptr), 0);
  ASSERT_EQ(ctx->nb_streams, headers->streams.size());
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    EXPECT_EQ(ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO, headers->streams[i].isVideo())
        << i;
  }
  avformat_close_input(&ctx);
}

// The delay is scale * 1000 / rate with the fraction dropped: 100 * 1000 / 2997 = 33.4 gives 33. A
// rate of 0 cannot be divided by, and the delay the control already had stays.
TEST_F(MovieLoader, FrameDelayComesFromScaleAndRate) {
  struct Case {
    std::uint32_t scale, rate;
    int expected;
  };
  for (const Case& c :
       {Case{1, 15, 66}, Case{100, 2997, 33}, Case{1001, 30000, 33}, Case{2, 1, 2000}, Case{1, 0, 123}}) {
    SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.rate));
    AviStream v = Video(3);
    v.scale = c.scale;
    v.rate = c.rate;
    AviLayout layout;
    layout.streams = {v};
    const QString movie = write("d.avi", layout);
    TLEAD lead;
    // A value none of the valid cases produces, so 123 afterwards proves the delay was left
    // untouched.
    lead.setBitmapDelay(123);
    ASSERT_EQ(LoadMovieFrames(lead, movie, 1, 3), 3);
    EXPECT_EQ(Indices(lead), Range(0, 3));
    EXPECT_EQ(lead.bitmapDelay(), c.expected);
  }
}

// A stream start of 7 must not be counted as seven missing frames: frame 1 is still the first one
// stored. The second window starts at frame 11, so the position is also checked away from the
// beginning, with and without an index in the file.
TEST_F(MovieLoader, StreamStartDoesNotShiftTheFrames) {
  for (bool index : {true, false}) {
    SCOPED_TRACE(index ? "with index" : "without index");
    AviStream v = Video(20);
    v.start = 7;
    AviLayout layout;
    layout.streams = {v};
    layout.writeIndex = index;
    const QString movie = write("start.avi", layout);
    TLEAD lead;
    ASSERT_EQ(LoadMovieFrames(lead, movie, 1, 3), 3);
    EXPECT_EQ(Indices(lead), Range(0, 3));
    ASSERT_EQ(LoadMovieFrames(lead, movie, 11, 5), 5);
    EXPECT_EQ(Indices(lead), Range(10, 5));
  }
}

TEST_F(MovieLoader, EncodedMoviesAreFrameAccurateAfterSeeking) {
  for (const char* codec : {"mjpeg", "mpeg4"}) {
    SCOPED_TRACE(codec);
    const QString movie = path("enc.avi");
    ASSERT_TRUE(WriteEncodedAvi(
        movie, codec, 60, [](int i) { return NumberedFrame(i, 32, 32); }, 15, 12));
    EXPECT_EQ(CountMovieFrames(movie), 60);
    TLEAD lead;
    for (int first : {1, 13, 18, 30, 55}) {
      SCOPED_TRACE(first);
      // From frame 55 there are still 60 - 54 = 6 frames left, so five are expected from each of
      // these starting points.
      const int expected = std::min(5, 60 - (first - 1));
      ASSERT_EQ(LoadMovieFrames(lead, movie, first, 5), expected);
      // The codecs change colours slightly, hence the tolerance of 20 when turning a colour back
      // into a number.
      EXPECT_EQ(Indices(lead, 20), Range(first - 1, expected));
      EXPECT_EQ(lead.bitmap().size(), QSize(32, 32));
    }
    EXPECT_EQ(lead.bitmapDelay(), 66);
  }
}

TEST_F(MovieLoader, IntraOnlyFramesDecodedSideBySideEqualTheSerialDecode) {
  const QString avi = path("mjpeg.avi");
  ASSERT_TRUE(WriteEncodedAvi(avi, "mjpeg", 130, [](int i) { return TexturedFrame(i, 48, 32); }, 25, 1));
  const QString mov = path("mjpeg.mov");
  ASSERT_TRUE(MakeFfmpegMovie(mov, 40, {QStringLiteral("-c:v"), QStringLiteral("mjpeg")}));
  // Windows from the start, inside, continuing the last, and running past the end.
  const std::vector<std::vector<std::pair<int, int>>> cases = {
      {{0, 100}}, {{7, 100}}, {{0, 50}, {50, 100}}, {{100, 100}}, {{129, 5}}, {{130, 5}}};
  // The AVI has 130 frames, so the run from 100 gets 30 and the one from 130 none. The QuickTime
  // file has only 40, so the later windows lie wholly past its end; there too both ways must agree
  // on the count and the failure flag.
  for (const QString& movie : {avi, mov}) {
    for (const auto& runs : cases) {
      SCOPED_TRACE(movie.toStdString() + " from " + std::to_string(runs.front().first));
      const Runs serial = DecodeRuns(movie, false, runs);
      ExpectSameRuns(DecodeRuns(movie, true, runs), serial);
    }
  }
  // The window read goes the same way.
  TLEAD lead;
  // Frame 31 for the loader is frame 30 for the decoder, so both read the same hundred pictures.
  ASSERT_EQ(LoadMovieFrames(lead, avi, 31, 100), 100);
  const Runs serial = DecodeRuns(avi, false, {{30, 100}});
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(lead.bitmapListItem(i) == serial.frames[static_cast<std::size_t>(i)]) << i;
}

TEST_F(MovieLoader, DamagedIntraOnlyFrameEndsTheRunAsTheSerialDecode) {
  const QString good = path("good.avi");
  ASSERT_TRUE(WriteEncodedAvi(good, "mjpeg", 60, [](int i) { return TexturedFrame(i, 48, 32); }, 25, 1));
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  // Offset of the "00dc" chunk of video frame n.
  const auto chunkOf = [&whole](int n) {
    // Each search resumes four bytes past the last match, or it would find the same tag again. For
    // n = 0 the loop runs once, and a tag that is not found ends it with -1.
    qsizetype at = whole.indexOf("movi");
    for (int i = 0; i <= n && at >= 0; ++i) at = whole.indexOf("00dc", at + 4);
    return at;
  };
  // Bytes of a frame's data zeroed: its first ones (the decoder then takes the tables of the frame
  // before), some inside, or all (no frame at all: the run stops there).
  struct Damage {
    const char* name;
    int frame;
    // Counted from the start of the frame's data, behind the 8 bytes of chunk tag and size.
    int offset;
    int bytes;  // -1: the whole chunk
  };
  for (const Damage& d : {Damage{"header wiped", 37, 0, 200}, Damage{"data wiped", 37, 400, 100},
                          Damage{"frame wiped", 37, 0, -1}, Damage{"last frame wiped", 59, 0, -1}}) {
    SCOPED_TRACE(d.name);
    QByteArray damaged = whole;
    const qsizetype chunk = chunkOf(d.frame);
    ASSERT_GT(chunk, 0);
    // An AVI chunk is a four-byte tag, a four-byte little-endian size, then the data, so the size
    // sits at +4 and the data at +8.
    const int size = qFromLittleEndian<qint32>(whole.constData() + chunk + 4);
    const int bytes = d.bytes < 0 ? size : d.bytes;
    // Replaces as many bytes as it removes, so the file keeps its length and the index still
    // points at the right chunks.
    damaged.replace(chunk + 8 + d.offset, bytes, QByteArray(bytes, '\0'));
    const QString movie = path("damaged.avi");
    QFile out(movie);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(damaged);
    out.close();
    // Three ways to meet frame 37: in the middle of a long run, inside a short one, and as the
    // very first frame of a run that continues another.
    for (const auto& runs : std::vector<std::vector<std::pair<int, int>>>{{{0, 100}}, {{30, 10}}, {{0, 37}, {37, 30}}}) {
      const Runs serial = DecodeRuns(movie, false, runs);
      ExpectSameRuns(DecodeRuns(movie, true, runs), serial);
    }
    if (d.bytes < 0) {
      // Frames count from 0, so a wiped frame 37 leaves exactly 37 delivered, 0 to 36.
      const Runs serial = DecodeRuns(movie, false, {{0, 100}});
      EXPECT_EQ(serial.delivered.front(), d.frame) << "the damage stops the run";
      EXPECT_TRUE(serial.failed.front()) << "a frame the file holds fails the run, also the last";
    }
  }
}

TEST_F(MovieLoader, ACutOffFileIsTheFramesItHoldsWhateverItsHeaderSays) {
  AviLayout layout;
  layout.streams = {Video(30)};
  const QString movie = write("t.avi", layout);
  QFile f(movie);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();

  // Cut inside the movie data: the frame cut through never decodes and is none of the movie's, as
  // for ffmpeg; the frames before the cut are the movie.
  const qsizetype movi = whole.indexOf("movi");
  // A chunk is 8 bytes of header plus rows rounded up to four bytes: (48 + 3) & ~3 = 48, times 8
  // rows is 384, so 392 in total.
  const qsizetype frameChunk = 8 + ((kW * 3 + 3) & ~3) * kH;
  const QString cut = path("cut.avi");
  QFile c(cut);
  ASSERT_TRUE(c.open(QIODevice::WriteOnly));
  // Keeps ten whole chunks and 20 bytes of the eleventh, which is its header and 12 bytes of
  // picture. The index, which follows the movie data, is cut off as well.
  c.write(whole.left(movi + 4 + 10 * frameChunk + 20));
  c.close();
  TLEAD lead;
  EXPECT_EQ(CountMovieFrames(cut), 10);
  EXPECT_EQ(LoadMovieFrames(lead, cut, 1, 30), 10);
  EXPECT_EQ(Indices(lead), Range(0, 10));

  // A header that claims far more frames than the file holds: the index tells the real count.
  AviStream lying = Video(3);
  // Far above the 3 frames stored, and -16 if taken for a signed 32-bit number.
  lying.length = 0xFFFFFFF0u;
  layout.streams = {lying};
  const QString liar = write("liar.avi", layout);
  EXPECT_EQ(CountMovieFrames(liar), 3);
  EXPECT_EQ(LoadMovieFrames(lead, liar, 1, 100), 3);
  EXPECT_EQ(Indices(lead), Range(0, 3));
}

TEST_F(MovieLoader, BrokenFilesLeaveTheControlEmpty) {
  AviLayout layout;
  layout.streams = {Video(5)};
  const QString good = write("g.avi", layout);
  QFile f(good);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  // The file object goes out of scope on return, which closes it and writes out its buffer before
  // the loader opens the path.
  auto variant = [&](const char* name, QByteArray data) {
    const QString p = path(name);
    QFile out(p);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    return p;
  };
  QByteArray hugeChunk = whole;
  const qsizetype hdrl = hugeChunk.indexOf("hdrl");
  // The four bytes before the "hdrl" tag are the size field of the list it names.
  for (int i = 0; i < 4; ++i) hugeChunk[hdrl - 4 + i] = '\xFF';  // LIST size beyond the file
  QByteArray notAvi = whole;
  // Byte 8 begins the form type after "RIFF" and its size, so the file no longer calls itself an
  // AVI although the rest is intact.
  notAvi[8] = 'X';

  struct Case {
    QString file;
    bool loads;
  };
  const Case cases[] = {
      {variant("header_cut.avi", whole.left(100)), false},
      {variant("not_avi.avi", notAvi), false},
      {write("no_streams.avi", AviLayout{}), false},
      {write("audio_only.avi",
             [] {
               AviLayout s;
               s.streams = {AudioStream(3)};
               return s;
             }()),
       false},
      {variant("huge_chunk.avi", hugeChunk), true},  // clipped to the file: still readable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    TLEAD lead;
    // Without a picture in the control beforehand, an empty list after a failed load would prove
    // nothing.
    lead.setBitmap(SolidImage(2, 2, qRgb(1, 1, 1)));
    const int n = LoadMovieFrames(lead, c.file, 1, 5);
    if (c.loads) {
      EXPECT_EQ(n, 5);
      EXPECT_EQ(Indices(lead), Range(0, 5));
    } else {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(lead.bitmapListCount(), 0) << "released as soon as the file exists";
      EXPECT_EQ(CountMovieFrames(c.file), 0);
    }
  }
  TLEAD lead;
  lead.setBitmap(SolidImage(2, 2, qRgb(1, 1, 1)));
  // Returns 0 like a broken file, but unlike one it must not clear the control, so the return
  // value alone does not tell the two apart.
  EXPECT_EQ(LoadMovieFrames(lead, path("missing.avi"), 1, 5), 0);
  EXPECT_EQ(lead.bitmapListCount(), 1) << "a missing file leaves the control as it was";
}

// A length of 0 must not be taken for an empty movie: the twelve stored frames count. A window
// from frame 5 then holds 12 - 4 = 8 frames, numbered 4 to 11.
TEST_F(MovieLoader, ZeroLengthInTheHeaderFallsBackToTheFrames) {
  AviStream v = Video(12);
  v.length = 0;
  AviLayout layout;
  layout.streams = {v};
  const QString movie = write("zero.avi", layout);
  EXPECT_EQ(CountMovieFrames(movie), 12);
  TLEAD lead;
  ASSERT_EQ(LoadMovieFrames(lead, movie, 5, 100), 8);
  EXPECT_EQ(Indices(lead), Range(4, 8));
}
