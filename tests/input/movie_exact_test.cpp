// Movie frames by number on the containers and codecs people have, against ffmpeg's own decoding:
// the frame asked for, upright, in ffmpeg's colours.
#include "input/frame_store.h"
#include "input/loader.h"
#include "input/movie_reader.h"
#include "input/sequence_reader.h"
#include "support/fixtures.h"
#include "support/frame_plan.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace pv;
using namespace Qt::Literals::StringLiterals;

namespace {

// Frame N of the source carries N in its pixels: 12 blocks of 16 x 16, white for a set bit.
constexpr int kW = 64;
constexpr int kH = 48;
constexpr int kFrames = 160;
const QString kNumberedSource =
    u"color=c=black:size=64x48:rate=25,format=gray,"
    u"geq=lum='if(bitand(N\\,pow(2\\,floor(X/16)+4*floor(Y/16)))\\,235\\,16)'"_s;

// The number in a picture's blocks (the grey or green level of each block's middle); -1 when a
// block is neither clearly set nor clear.
int NumberIn(const QImage& picture) {
  if (picture.size() != QSize(kW, kH)) return -1;
  int n = 0;
  for (int bit = 0; bit < 12; ++bit) {
    const int level = qGreen(picture.pixel((bit % 4) * 16 + 8, (bit / 4) * 16 + 8));
    if (level > 90 && level < 160) return -1;
    if (level >= 160) n |= 1 << bit;
  }
  return n;
}

// The numbers of the file's frames in the order ffmpeg decodes them (frame K of the list is what
// select=eq(n\,K) picks); `decoding`: ffmpeg's options for the decoder.
std::vector<int> FfmpegNumbers(const QString& path, const QStringList& decoding = {}) {
  bool ok = false;
  const QByteArray grey =
      test::Ffmpeg(decoding + QStringList{u"-i"_s, path, u"-fps_mode"_s, u"passthrough"_s, u"-f"_s,
                                          u"rawvideo"_s, u"-pix_fmt"_s, u"gray"_s, u"-"_s},
                   &ok);
  std::vector<int> numbers;
  if (!ok) return numbers;
  for (qsizetype at = 0; at + kW * kH <= grey.size(); at += kW * kH) {
    QImage frame(reinterpret_cast<const uchar*>(grey.constData() + at), kW, kH, kW, QImage::Format_Grayscale8);
    numbers.push_back(NumberIn(frame.convertToFormat(QImage::Format_RGB32)));
  }
  return numbers;
}

// Writes the numbered frames with ffmpeg's output options `args`; false when ffmpeg fails.
bool MakeNumbered(const QString& path, const QStringList& args) {
  bool ok = false;
  test::Ffmpeg(
      QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, kNumberedSource, u"-frames:v"_s, QString::number(kFrames)} + args +
          QStringList{path},
      &ok);
  return ok;
}

// Makes `target` out of the movie `source` as people cut theirs; false when it cannot.
using Cut = std::function<bool(const QString& source, const QString& target)>;

struct Container {
  const char* name;
  const char* file;
  QStringList args;  // ffmpeg's output options
  Cut cut = {};      // the movie is cut out of one made so (named `file` with "src_" before it)
};

void PrintTo(const Container& c, std::ostream* os) { *os << c.name; }

// ffmpeg's stream copy: `input` options before the source, `output` after it.
Cut CopyCut(const QStringList& input, const QStringList& output = {}) {
  return [=](const QString& source, const QString& target) {
    bool ok = false;
    test::Ffmpeg(input + QStringList{u"-i"_s, source, u"-c"_s, u"copy"_s} + output + QStringList{target},
                 &ok);
    return ok;
  };
}

// The bytes from `from` of the file up to `to` of it, as a cut of a recording or a download broken
// off.
Cut ByteCut(double from, double to = 1.0) {
  return [=](const QString& source, const QString& target) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = in.readAll();
    const auto at = [&](double fraction) { return static_cast<qsizetype>(static_cast<double>(bytes.size()) * fraction); };
    const QByteArray kept = bytes.mid(at(from), at(to) - at(from));
    return out.write(kept) == kept.size();
  };
}

// A tool's command line with %1 for the source and %2 for the target. A splitting tool writes its
// parts with `part` put before the target's extension: that part is the file.
Cut ToolCut(const QString& program, const QStringList& args, const QString& part = {}) {
  return [=](const QString& source, const QString& target) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return false;
    QStringList filled;
    for (const QString& a : args)
      filled.push_back(QString(a).replace(u"%1"_s, source).replace(u"%2"_s, target));
    QProcess p;
    p.start(program, filled);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      return false;
    if (part.isEmpty()) return QFile::exists(target);
    QString written = target;
    written.insert(target.lastIndexOf(u'.'), part);
    return QFile::rename(written, target);
  };
}

// Frames around every key frame (every 25th; 15th for MPEG-1/2), asked out of order: forward by
// one, jumps forward past key frames, back, and the last.
const std::vector<int>& Wanted() {
  static const std::vector<int> wanted{0, 1, 24, 25, 26, 49, 50, 51, 15, 14, 16, 100, 99, 101, 74, 75,
                                       30, 31, 45, 44, 159, 150, 149, 125, 124, 5, 2};
  return wanted;
}

class MovieExact : public ::testing::TestWithParam<Container> {
 protected:
  QTemporaryDir dir;
  QString movie;
  std::vector<int> expected;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const Container& c = GetParam();
    movie = dir.filePath(QString::fromLatin1(c.file));
    const QString made = c.cut ? dir.filePath(u"src_"_s + QString::fromLatin1(c.file)) : movie;
    ASSERT_TRUE(MakeNumbered(made, c.args));
    if (c.cut) {
      ASSERT_TRUE(c.cut(made, movie)) << "the cut could not be made";
    }
    expected = FfmpegNumbers(movie);
    ASSERT_GE(expected.size(), 60u);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), -1), 0) << "ffmpeg's frames carry their numbers";
  }

  std::vector<int> wanted() const {
    std::vector<int> w;
    for (const int k : Wanted())
      if (k < static_cast<int>(expected.size())) w.push_back(k);
    w.push_back(static_cast<int>(expected.size()) - 1);
    return w;
  }
};

TEST_P(MovieExact, TheCountIsTheFramesThatExist) {
  EXPECT_EQ(FrameCountOf(movie), static_cast<int>(expected.size()));
}

TEST_P(MovieExact, TheReaderGivesFrameKWhereverItIsAsked) {
  const int count = static_cast<int>(expected.size());
  SequenceFrameReader reader({SequenceFile{movie, 0, count, false, {}}}, 2);
  for (const int k : wanted()) {
    const QImage frame = reader.Frame(k);
    ASSERT_FALSE(frame.isNull()) << "frame " << k << " of " << count;
    EXPECT_EQ(NumberIn(frame), expected[static_cast<std::size_t>(k)]) << "frame " << k;
    EXPECT_EQ(reader.FrameSize(k), QSize(kW, kH));
  }
  EXPECT_EQ(reader.FailedFrame(), 0);
}

// With a plan the frames between the planned ones may go undecoded; the planned ones, one asked
// for between them all the same and one after the last, are ffmpeg's.
TEST_P(MovieExact, ThePlannedFramesAreFfmpegsAndSoIsOneBetweenThem) {
  const int count = static_cast<int>(expected.size());
  std::vector<int> plan;
  for (int k = 3; k < count; k += 9) plan.push_back(k);
  const int between = plan[plan.size() / 2] + 4;
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SequenceFrameReader reader({SequenceFile{movie, 0, count, false, {}}}, threads);
    reader.Plan(test::WholeFrames(plan));
    for (const int k : plan) {
      if (k > between && k - 9 < between) {
        EXPECT_EQ(NumberIn(reader.Frame(between)), expected[static_cast<std::size_t>(between)])
            << "frame " << between;
      }
      EXPECT_EQ(NumberIn(reader.Frame(k)), expected[static_cast<std::size_t>(k)]) << "frame " << k;
    }
    // After the plan's last frame the decoder was given no more packets.
    EXPECT_EQ(NumberIn(reader.Frame(count - 1)), expected.back()) << "the last frame";
    EXPECT_EQ(reader.FailedFrame(), 0);
  }
}

TEST_P(MovieExact, TheStoreGivesFrameKWhereverItIsAsked) {
  TFrameControl store;
  store.InsertAfter(movie, 100);
  ASSERT_EQ(store.TotalFrames(), static_cast<int>(expected.size()));
  for (const int k : wanted()) {
    TLEAD& holder = store.SelectFrame(k);
    ASSERT_TRUE(store.SelectedFrameLoaded()) << "frame " << k;
    EXPECT_EQ(NumberIn(holder.bitmap()), expected[static_cast<std::size_t>(k)]) << "frame " << k;
  }
}

TEST_P(MovieExact, ARunOfFramesIsTheFramesInOrder) {
  TLEAD lead;
  const int frames = static_cast<int>(expected.size());
  for (const int first : {0, frames / 4, frames * 3 / 4, frames / 8}) {
    const int count = std::min(30, frames - first);
    ASSERT_EQ(LoadMovieFrames(lead, movie, first + 1, count), count) << "from " << first;
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(NumberIn(lead.bitmapListItem(i)), expected[static_cast<std::size_t>(first + i)]) << first + i;
  }
}

const QStringList kH264{u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-g"_s, u"25"_s,
                        u"-keyint_min"_s, u"25"_s, u"-bf"_s, u"2"_s, u"-pix_fmt"_s, u"yuv420p"_s};
// Groups that begin with an I-frame that is not an IDR one, their first B-frames referring back.
const QStringList kOpenH264 = kH264 + QStringList{u"-bf"_s, u"3"_s, u"-x264-params"_s, u"open-gop=1"_s};
const QStringList kOpenHevc{
    u"-c:v"_s,    u"libx265"_s,      u"-pix_fmt"_s,
    u"yuv420p"_s, u"-x265-params"_s, u"keyint=25:min-keyint=25:open-gop=1:bframes=3:log-level=error"_s};
const QStringList kMpeg1{u"-c:v"_s, u"mpeg1video"_s, u"-bf"_s, u"2"_s, u"-g"_s, u"15"_s, u"-q:v"_s, u"3"_s};
// The last frames still, so that the last picture, whose end is cut off, is filled in from the one
// before alike whatever threads decode it.
const QStringList kMpeg1Still =
    kMpeg1 + QStringList{u"-vf"_s, u"trim=end_frame=130,tpad=stop=30:stop_mode=clone"_s};
const QStringList kMpeg2{u"-c:v"_s, u"mpeg2video"_s, u"-bf"_s, u"2"_s, u"-g"_s, u"15"_s, u"-q:v"_s, u"3"_s};
// mkvmerge's split at 3 s; the second part is the file.
const Cut kMkvSplit =
    ToolCut(u"mkvmerge"_s, {u"-q"_s, u"-o"_s, u"%2"_s, u"--split"_s, u"timestamps:3s"_s, u"%1"_s}, u"-002"_s);

INSTANTIATE_TEST_SUITE_P(
    Containers, MovieExact,
    ::testing::Values(
        Container{"mp4_h264", "a.mp4", kH264},
        Container{"mov_h264_late_start", "a.mov", kH264 + QStringList{u"-output_ts_offset"_s, u"7.3"_s}},
        Container{
            "mp4_variable_rate", "v.mp4",
            kH264 + QStringList{u"-vf"_s, u"select='not(eq(mod(n\\,17)\\,5))'"_s, u"-fps_mode"_s, u"vfr"_s}},
        Container{"mkv_h264_jump", "a.mkv",
                  kH264 + QStringList{u"-vf"_s, u"setpts='PTS+gte(N\\,70)*5/TB'"_s}},
        Container{"webm_vp9",
                  "a.webm",
                  {u"-c:v"_s, u"libvpx-vp9"_s, u"-deadline"_s, u"realtime"_s, u"-cpu-used"_s, u"8"_s, u"-g"_s,
                   u"25"_s}},
        Container{"avi_xvid_bframes",
                  "x.avi",
                  {u"-c:v"_s, u"mpeg4"_s, u"-bf"_s, u"2"_s, u"-g"_s, u"25"_s, u"-vtag"_s, u"XVID"_s,
                   u"-q:v"_s, u"3"_s}},
        Container{"avi_mpeg4", "m.avi", {u"-c:v"_s, u"mpeg4"_s, u"-g"_s, u"25"_s, u"-q:v"_s, u"3"_s}},
        Container{"avi_h264", "h.avi", kH264}, Container{"mpg_mpeg2", "a.mpg", kMpeg2},
        Container{"mpg_mpeg1", "b.mpg", kMpeg1},
        Container{"ts_h264", "a.ts", kH264},
        Container{"ts_mpeg2_late_start",
                  "b.ts",
                  {u"-c:v"_s, u"mpeg2video"_s, u"-bf"_s, u"2"_s, u"-g"_s, u"15"_s, u"-q:v"_s, u"3"_s,
                   u"-output_ts_offset"_s, u"100"_s}},
        Container{"flv_h264", "a.flv", kH264},
        Container{"flv_sorenson", "b.flv", {u"-c:v"_s, u"flv"_s, u"-g"_s, u"25"_s, u"-q:v"_s, u"3"_s}},
        Container{"wmv", "a.wmv", {u"-c:v"_s, u"wmv2"_s, u"-g"_s, u"25"_s, u"-q:v"_s, u"3"_s}},
        Container{"gif", "a.gif", {u"-c:v"_s, u"gif"_s}},
        Container{"apng", "a.apng", {u"-c:v"_s, u"apng"_s, u"-f"_s, u"apng"_s, u"-plays"_s, u"0"_s}},
        // Cut, split and re-muxed by other tools: leading packets that give no picture, trailing
        // ones that never decode, timestamps that contradict the decoder's order.
        Container{"mp4_edit_list_mid_group", "e.mp4", kH264, CopyCut({u"-ss"_s, u"0.4"_s})},
        Container{"mkv_h264_open_gop_split", "o.mkv", kOpenH264, kMkvSplit},
        Container{"mkv_hevc_open_gop_split", "p.mkv", kOpenHevc, kMkvSplit},
        Container{"mkv_hevc_open_gop_copy_cut", "q.mkv", kOpenHevc,
                  CopyCut({u"-ss"_s, u"1.1"_s}, {u"-t"_s, u"4"_s})},
        Container{"ts_cut_at_a_byte", "c.ts", kH264, ByteCut(0.37)},
        Container{"mpg_cut_mid_group", "c.mpg", kMpeg2, ByteCut(0.41)},
        Container{"ts_cut_at_two_bytes", "b.ts", kOpenH264, ByteCut(0.23, 0.871)},
        Container{"mpg_cut_at_two_bytes", "d.mpg", kMpeg2, ByteCut(0.19, 0.74)},
        // Cut inside its last key picture: the reference picture decoded before that key, shown once
        // the key is decoded, gives none.
        Container{"mpg_mpeg1_cut_in_its_last_key", "f.mpg", kMpeg1Still, ByteCut(0.0, 0.70929)},
        Container{"mpg_mpeg1_cut_at_two_bytes_in_its_last_key", "g.mpg", kMpeg1Still, ByteCut(0.23, 0.70929)},
        // Opened again, its start tells MPEG-1 video where the whole reading told MPEG-2.
        Container{"mpg_cut_at_two_bytes_told_mpeg1", "e.mpg", kMpeg2, ByteCut(0.19, 0.80)},
        Container{
            "ts_pts_equal_dts_gstreamer", "g.ts", kH264 + QStringList{u"-f"_s, u"h264"_s},
            ToolCut(u"gst-launch-1.0"_s, {u"-q"_s, u"filesrc"_s, u"location=%1"_s, u"!"_s, u"h264parse"_s,
                                          u"!"_s, u"mpegtsmux"_s, u"!"_s, u"filesink"_s, u"location=%2"_s})},
        Container{"ts_pts_equal_dts", "d.ts", kH264, CopyCut({}, {u"-bsf:v"_s, u"setts=pts=DTS"_s})},
        Container{"raw_h264", "r.h264", kH264},
        Container{"raw_264", "r.264", kH264 + QStringList{u"-f"_s, u"h264"_s}},
        Container{"raw_hevc", "r.hevc", kOpenHevc},
        Container{"raw_h265", "r.h265", kOpenHevc + QStringList{u"-f"_s, u"hevc"_s}},
        Container{"ogv_theora", "t.ogv", {u"-c:v"_s, u"libtheora"_s, u"-g"_s, u"25"_s, u"-q:v"_s, u"6"_s}}),
    [](const ::testing::TestParamInfo<Container>& info) { return std::string(info.param.name); });

// A middle packet of the stream damaged so that it gives no picture: its first slice names a
// picture parameter set the stream lacks (its first macroblock stays 0, so the packet stays one).
struct Damaged {
  const char* name;
  const char* file;
  QStringList args;  // ffmpeg's options for the raw H.264 stream
  int packet;        // decode-order number of the damaged packet
  Cut remux = {};    // the damaged stream put into the file
};

void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

// The packets' places and sizes as ffprobe reads them, in decode order.
std::vector<std::pair<qint64, qint64>> PacketPlaces(const QString& path) {
  QProcess p;
  p.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                         u"packet=pos,size"_s, u"-of"_s, u"csv=p=0:nk=1"_s, path});
  std::vector<std::pair<qint64, qint64>> places;
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return places;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.trimmed().split(',');
    if (fields.size() == 2) places.emplace_back(fields[1].toLongLong(), fields[0].toLongLong());
  }
  return places;
}

bool DamagePacket(const QString& path, int packet) {
  const auto places = PacketPlaces(path);
  QFile f(path);
  if (packet >= static_cast<int>(places.size()) || !f.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = f.readAll();
  const auto [pos, size] = places[static_cast<std::size_t>(packet)];
  for (qint64 i = pos; i + 4 < pos + size; ++i) {
    const int type = bytes[i + 3] & 0x1f;
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (type == 1 || type == 5)) {
      bytes[i + 4] = static_cast<char>(0xa4);  // first_mb 0, slice type 1, parameter set 1
      return f.seek(0) && f.write(bytes) == bytes.size();
    }
  }
  return false;
}

class MovieDamaged : public ::testing::TestWithParam<Damaged> {};

// The frames ffmpeg decodes are every frame but the damaged packet's; the reader gives each of them
// as the frame of its own number, and the damaged one's frame is an error, not a neighbour.
TEST_P(MovieDamaged, AMiddlePacketWithoutAPictureFailsItsFrameAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const Damaged& c = GetParam();
  const QString movie = dir.filePath(QString::fromLatin1(c.file));
  const QString raw = c.remux ? dir.filePath(u"src.h264"_s) : movie;
  ASSERT_TRUE(MakeNumbered(raw, c.args));
  const std::vector<int> whole = FfmpegNumbers(raw);
  ASSERT_TRUE(DamagePacket(raw, c.packet));
  if (c.remux) {
    ASSERT_TRUE(c.remux(raw, movie));
  }
  const std::vector<int> ffmpeg = FfmpegNumbers(movie);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(ffmpeg.size() + 1, whole.size()) << "the damaged packet gives no picture";
  int lost = 0;
  while (lost < kFrames - 1 && ffmpeg[static_cast<std::size_t>(lost)] == lost) ++lost;
  ASSERT_GT(lost, 30);
  ASSERT_LT(lost, kFrames - 30);

  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SequenceFrameReader reader({SequenceFile{movie, 0, kFrames, false, {}}}, threads);
    for (const int k : {0, lost - 1, lost + 1, kFrames - 1, 3, lost + 20}) {
      EXPECT_EQ(NumberIn(reader.Frame(k)), k) << "frame " << k;
    }
    EXPECT_EQ(reader.FailedFrame(), 0);
    EXPECT_TRUE(reader.Frame(lost).isNull()) << "frame " << lost;
    EXPECT_EQ(reader.FailedFrame(), lost + 1);
  }
  // A run that reaches it fails there, the frames before it had.
  TLEAD lead;
  EXPECT_EQ(LoadMovieFrames(lead, movie, lost - 4, 10), 0);
  ASSERT_EQ(lead.bitmapListCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(NumberIn(lead.bitmapListItem(i)), lost - 5 + i);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MovieDamaged,
    ::testing::Values(Damaged{"raw_h264_b_frame", "b.h264", kH264, 43},
                      Damaged{"ts_pts_equal_dts", "d.ts", kH264, 43,
                              CopyCut({u"-r"_s, u"25"_s}, {u"-bsf:v"_s, u"setts=pts=DTS"_s})}),
    [](const ::testing::TestParamInfo<Damaged>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The file's frame k (0-based, the first by default) as ffmpeg decodes it to RGB (turned as its
// display matrix says).
QImage FfmpegFrame(const QString& path, QSize size, int k = 0) {
  bool ok = false;
  const QByteArray rgb = test::Ffmpeg({u"-i"_s, path, u"-vf"_s, u"select=eq(n\\,%1)"_s.arg(k), u"-frames:v"_s,
                                       u"1"_s, u"-f"_s, u"rawvideo"_s, u"-pix_fmt"_s, u"rgb24"_s, u"-"_s},
                                      &ok);
  if (!ok || rgb.size() != size.width() * size.height() * 3) return {};
  return QImage(reinterpret_cast<const uchar*>(rgb.constData()), size.width(), size.height(), size.width() * 3,
                QImage::Format_RGB888)
      .copy();
}

// The largest difference of one channel of one dot; 256 for pictures of different sizes.
int LargestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int i = 0; i < x.width() * 3; ++i)
      largest = std::max(largest, std::abs(int{x.constScanLine(row)[i]} - int{y.constScanLine(row)[i]}));
  return largest;
}

class MovieLook : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString make(const QString& name, const QString& source, const QStringList& args) {
    const QString path = dir.filePath(name);
    bool ok = false;
    test::Ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, source, u"-frames:v"_s, u"3"_s} + args + QStringList{path}, &ok);
    return ok ? path : QString();
  }
};

TEST_F(MovieLook, AClipWithADisplayMatrixComesOutAsAPlayerShowsIt) {
  for (const int rotate : {90, 180, 270}) {
    SCOPED_TRACE(rotate);
    // The rotation goes into the display matrix when the stream is copied.
    const QString coded = make(u"c%1.mp4"_s.arg(rotate), kNumberedSource,
                               {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s});
    ASSERT_FALSE(coded.isEmpty());
    const QString clip = dir.filePath(u"r%1.mp4"_s.arg(rotate));
    bool ok = false;
    test::Ffmpeg({u"-i"_s, coded, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s, u"rotate=%1"_s.arg(rotate), clip}, &ok);
    ASSERT_TRUE(ok);
    const QSize shown = rotate == 180 ? QSize(kW, kH) : QSize(kH, kW);
    const QImage player = FfmpegFrame(clip, shown);
    ASSERT_FALSE(player.isNull());
    SequenceFrameReader reader({SequenceFile{clip, 0, 3, false, {}}}, 1);
    EXPECT_EQ(reader.FrameSize(0), shown);
    EXPECT_EQ(LargestDifference(reader.Frame(0), player), 0);
    TFrameControl store;
    store.InsertAfter(clip, 100);
    EXPECT_EQ(LargestDifference(store.SelectFrame(0).bitmap(), player), 0);
  }
}

TEST_F(MovieLook, ColoursAtHardEdgesAreFfmpegsForEveryChromaLayout) {
  const QString bars = u"testsrc=size=64x48:rate=25"_s;
  const struct {
    const char* name;
    QStringList args;
  } cases[] = {
      {"m.avi", {u"-c:v"_s, u"mjpeg"_s, u"-pix_fmt"_s, u"yuvj444p"_s, u"-q:v"_s, u"2"_s}},
      {"h444.mp4", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv444p"_s}},
      {"f422.mkv", {u"-c:v"_s, u"ffv1"_s, u"-pix_fmt"_s, u"yuv422p"_s}},
      {"h420.mp4", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}},
      {"f10.mkv", {u"-c:v"_s, u"ffv1"_s, u"-pix_fmt"_s, u"yuv420p10le"_s}},
      {"h10.mkv", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv444p10le"_s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString clip = make(QString::fromLatin1(c.name), bars, c.args);
    ASSERT_FALSE(clip.isEmpty());
    const QImage ffmpeg = FfmpegFrame(clip, QSize(kW, kH));
    ASSERT_FALSE(ffmpeg.isNull());
    SequenceFrameReader reader({SequenceFile{clip, 0, 3, false, {}}}, 1);
    EXPECT_LE(LargestDifference(reader.Frame(0), ffmpeg), 2);
  }
}

// A frame made only in a region holds there the whole frame's dots, exactly, and is black beyond a
// margin: for every chroma layout and depth, and turned by a display matrix.
TEST_F(MovieLook, AFramesRegionHoldsTheWholeFramesDots) {
  const QString detail = u"testsrc2=size=320x240:rate=25"_s;
  const struct {
    const char* name;
    QStringList args;
    int rotate;
    bool part = true;  // only a part is made
  } cases[] = {
      {"h420.mp4", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 0},
      {"h444.mp4", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv444p"_s}, 0},
      {"f422.mkv", {u"-c:v"_s, u"ffv1"_s, u"-pix_fmt"_s, u"yuv422p"_s}, 0},
      // Of more than 8 bits the whole frame is made: swscale's dithering carries from dot to dot.
      {"f10.mkv", {u"-c:v"_s, u"ffv1"_s, u"-pix_fmt"_s, u"yuv420p10le"_s}, 0, false},
      {"m.avi", {u"-c:v"_s, u"mjpeg"_s, u"-pix_fmt"_s, u"yuvj420p"_s}, 0},
      {"r90.mp4", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 90},
      {"r270.mp4", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 270},
      {"r180.mp4", {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString clip = make(u"c_"_s + QString::fromLatin1(c.name), detail, c.args);
    ASSERT_FALSE(clip.isEmpty());
    if (c.rotate != 0) {
      const QString turned = dir.filePath(QString::fromLatin1(c.name));
      bool ok = false;
      test::Ffmpeg(
          {u"-i"_s, clip, u"-c"_s, u"copy"_s, u"-metadata:s:v:0"_s, u"rotate=%1"_s.arg(c.rotate), turned},
          &ok);
      ASSERT_TRUE(ok);
      clip = turned;
    }
    MovieFrameReader whole(clip, 1);
    const QImage full = whole.frame(2);
    ASSERT_FALSE(full.isNull());
    const int w = full.width();
    const int h = full.height();
    const QRect regions[] = {
        {37, 23, 101, 61},         // odd edges inside
        {w - 70, h - 41, 70, 41},  // against the right and bottom edges
        {0, 0, 1, 1},              // one dot in the corner
        {130, 0, 3, h},            // a narrow band from top to bottom
        {-20, 100, w + 40, 9},     // reaching past both sides
        {100, 100, 0, 0},          // none of it
    };
    for (const QRect& region : regions) {
      SCOPED_TRACE(testing::Message()
                   << region.x() << "," << region.y() << " " << region.width() << "x" << region.height());
      MovieFrameReader part(clip, 1);
      const QImage made = part.frame(2, region);
      ASSERT_EQ(made.size(), full.size());
      ASSERT_EQ(made.format(), full.format());
      // Inside: the whole frame's dot. Outside: black, or the frame's own dot in the margin made.
      int wrong = 0;
      int black = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const QRgb dot = made.pixel(x, y);
          const bool outsideBlack = !region.contains(x, y) && dot == qRgb(0, 0, 0);
          black += outsideBlack;
          wrong += dot != full.pixel(x, y) && !outsideBlack;
        }
      EXPECT_EQ(wrong, 0);
      if (region.width() < w / 2) {
        EXPECT_EQ(black > 0, c.part);
      }
    }
  }
}

// A program stream with timestamps on some frames only is numbered by counting from its start; its
// timestamp seek to the start may land a group of pictures later, so going back to a frame is
// checked by the first packet's place in the file.
TEST_F(MovieLook, AProgramStreamGoesBackToItsFirstFrame) {
  // Frames of a few PES packets each, at ffmpeg's default bit rate: not every one has a timestamp.
  const QString clip = dir.filePath(u"p.mpg"_s);
  bool ok = false;
  test::Ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=640x360:rate=25"_s, u"-frames:v"_s, u"120"_s,
                u"-c:v"_s, u"mpeg2video"_s, u"-bf"_s, u"2"_s, u"-g"_s, u"15"_s, clip},
               &ok);
  ASSERT_TRUE(ok);
  MovieFrameReader reader(clip, 0);
  for (const int k : {100, 5, 119, 0, 107}) {
    SCOPED_TRACE(k);
    const QImage frame = reader.frame(k);
    ASSERT_FALSE(frame.isNull());
    EXPECT_LE(LargestDifference(frame, FfmpegFrame(clip, QSize(640, 360), k)), 2);
  }
}

}  // namespace

namespace {

// GIF bytes: a screen of 8192 x 8192 dots and `frames` frames of one dot each.
QByteArray GifOfOneDotFrames(int frames) {
  QByteArray gif("GIF89a", 6);
  gif += QByteArray::fromHex("00200020" "80" "0000");  // screen 8192 x 8192, a 2-colour table
  gif += QByteArray::fromHex("000000ffffff");
  gif += QByteArray::fromHex("21ff0b") + QByteArray("NETSCAPE2.0") + QByteArray::fromHex("030100" "0000");
  for (int i = 0; i < frames; ++i) {
    gif += QByteArray::fromHex("21f904000a000000");        // 0.1 s
    gif += QByteArray::fromHex("2c000000000100010000");  // one dot at the corner
    gif += QByteArray::fromHex("0202440100");              // its LZW data
  }
  return gif + QByteArray(";", 1);
}

std::uint32_t Crc32(const QByteArray& data) {
  std::uint32_t crc = 0xffffffffu;
  for (const char c : data) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header says width x height, with no picture data worth reading.
QByteArray PngHeaderOnly(quint32 width, quint32 height) {
  const auto be = [](quint32 v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    return QByteArray(b, 4);
  };
  const auto chunk = [&](const char* type, const QByteArray& body) {
    const QByteArray typed = QByteArray(type, 4) + body;
    return be(static_cast<quint32>(body.size())) + typed + be(Crc32(typed));
  };
  return QByteArray::fromHex("89504e470d0a1a0a") +
         chunk("IHDR", be(width) + be(height) + QByteArray::fromHex("0802000000")) +
         chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

class TooLarge : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? path : QString();
  }
};

TEST_F(TooLarge, AGifOfAHugeScreenIsRefusedBeforeItsWindowIsDecoded) {
  const QByteArray bytes = GifOfOneDotFrames(100);
  ASSERT_EQ(bytes.size(), 2339);
  const QString gif = write(u"bomb.gif"_s, bytes);
  const qint64 window = qint64{100} * 8192 * 8192 * 3;
  if (window <= MovieWindowBudget()) GTEST_SKIP() << "this machine holds a window of 20 GB";
  TLEAD probe;
  const Failure failed = TestLoadFile(probe, gif);
  EXPECT_EQ(failed.error, 7);
  EXPECT_EQ(LoadFailureOfKey(failed.reasonKey), LoadFailure::kTooLargeForMemory);
  EXPECT_EQ(FailureReasonText(failed), u"the movie's frames are too large for memory"_s);
  // The store reads it in windows short enough to be held (two frames of 192 MiB).
  TFrameControl store;
  store.InsertAfter(gif, 100);
  EXPECT_EQ(store.TotalFrames(), 100);
  ASSERT_NE(store.Current(), nullptr);
  EXPECT_EQ(store.Current()->WindowFrames, 2);
  store.SelectFrame(0);
  EXPECT_TRUE(store.SelectedFrameLoaded());
  EXPECT_LE(store.Current()->Lead->bitmapListCount(), 2);
}

TEST_F(TooLarge, APictureBeyondTheDotLimitIsTooLargeAndOneBelowItLoads) {
  TLEAD probe;
  const Failure wide = TestLoadFile(probe, write(u"wide.png"_s, PngHeaderOnly(8193, 8192)));
  EXPECT_EQ(wide.error, 7);
  EXPECT_EQ(LoadFailureOfKey(wide.reasonKey), LoadFailure::kTooLarge);
  EXPECT_EQ(FailureReasonText(wide), u"the picture is too large"_s);

  // 40 million dots: beyond Qt's own reader limit, within the program's.
  QImage big(8000, 5000, QImage::Format_RGB32);
  big.fill(qRgb(10, 200, 30));
  const QString tiff = dir.filePath(u"big.tif"_s);
  QImageWriter writer(tiff, "tiff");
  writer.setCompression(1);
  ASSERT_TRUE(writer.write(big));
  big = QImage();
  const Failure loads = TestLoadFile(probe, tiff);
  EXPECT_FALSE(loads.Failed()) << FailureReasonText(loads).toStdString();
  EXPECT_EQ(LoadPicture(probe, tiff, 1, 1), 1);
  EXPECT_EQ(probe.bitmap().size(), QSize(8000, 5000));
}

}  // namespace

namespace {

// The packets a reader sends to its decoder: the frames asked for, and for an inter-coded stream
// those from each one's key frame up to it, unless it lies a little after the last one sent.
TEST(MovieDecoded, PacketsAreTheFramesAskedAndThoseFromTheirKeyFrame) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* file;
    QStringList args;
    std::vector<int> asked;
    std::int64_t packets;
  } cases[] = {
      // Every frame a key frame: only the frames asked for.
      {"m.avi", {u"-c:v"_s, u"mjpeg"_s, u"-q:v"_s, u"3"_s}, {5, 40, 41, 100, 159}, 5},
      // Key frames every 25, no B-frames: 25..30, 31, then 75..80 after a seek.
      {"h.mp4", {u"-c:v"_s, u"libx264"_s, u"-g"_s, u"25"_s, u"-keyint_min"_s, u"25"_s, u"-bf"_s, u"0"_s,
                 u"-sc_threshold"_s, u"0"_s},
       {30, 31, 80}, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString movie = dir.filePath(QString::fromLatin1(c.file));
    bool ok = false;
    test::Ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, kNumberedSource, u"-frames:v"_s, QString::number(kFrames)} +
                     c.args + QStringList{movie},
                 &ok);
    ASSERT_TRUE(ok);
    const std::vector<int> numbers = FfmpegNumbers(movie);
    const std::int64_t sentBefore = MoviePacketsSent();
    SequenceFrameReader reader({SequenceFile{movie, 0, kFrames, false, {}}}, 1);
    for (const int k : c.asked) EXPECT_EQ(NumberIn(reader.Frame(k)), numbers.at(static_cast<std::size_t>(k)));
    EXPECT_EQ(MoviePacketsSent() - sentBefore, c.packets);
  }
}

}  // namespace

namespace {

// Frames that no other refers to are not decoded when the plan passes over them, also when the
// decoder's threads take packets further ahead than the plan's steps. One key frame: every packet up
// to the plan's last frame is sent.
TEST(MovieDecoded, UnplannedFramesThatNoneRefersToAreSkipped) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString movie = dir.filePath(u"b.mp4"_s);
  bool ok = false;
  test::Ffmpeg(
      QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, kNumberedSource, u"-frames:v"_s, QString::number(kFrames)} +
          kH264 + QStringList{u"-bf"_s, u"3"_s, u"-g"_s, u"250"_s, u"-keyint_min"_s, u"250"_s, movie},
      &ok);
  ASSERT_TRUE(ok);
  std::vector<int> referred = FfmpegNumbers(movie, {u"-skip_frame"_s, u"noref"_s});
  std::sort(referred.begin(), referred.end());
  std::vector<int> plan;
  for (int k = 0; k < kFrames; k += 10) plan.push_back(k);
  // Not decoded: at least the unplanned frames that none refers to up to the plan's last step, at
  // most all of them.
  const auto skippable = [&](int below) {
    int n = 0;
    for (int k = 0; k < below; ++k)
      n += k % 10 != 0 && !std::binary_search(referred.begin(), referred.end(), k);
    return n;
  };
  ASSERT_GT(skippable(plan.back() - 10), 20) << "x264 makes frames that none refers to";
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    const std::int64_t sentBefore = MoviePacketsSent();
    const std::int64_t decodedBefore = MoviePicturesDecoded();
    SequenceFrameReader reader({SequenceFile{movie, 0, kFrames, false, {}}}, threads);
    reader.Plan(test::WholeFrames(plan));
    for (const int k : plan) ASSERT_EQ(NumberIn(reader.Frame(k)), k);
    const std::int64_t skipped = (MoviePacketsSent() - sentBefore) - (MoviePicturesDecoded() - decodedBefore);
    EXPECT_GE(skipped, skippable(plan.back() - 10));
    EXPECT_LE(skipped, skippable(kFrames));
  }
}

// With a plan the reader decodes ahead (an intra-only movie's frames side by side); the frames are
// those it gives without one, also when the caller leaves the plan.
TEST(SequencePlan, PlannedFramesAreTheUnplannedOnes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString mjpeg = dir.filePath(u"m.avi"_s);
  const QString h264 = dir.filePath(u"h.mp4"_s);
  const QString still = dir.filePath(u"s.png"_s);
  bool ok = false;
  for (const auto& [file, codec] : {std::pair{mjpeg, QStringList{u"-c:v"_s, u"mjpeg"_s, u"-q:v"_s, u"3"_s}},
                                    std::pair{h264, kH264}}) {
    test::Ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, kNumberedSource, u"-frames:v"_s, QString::number(kFrames)} +
                     codec + QStringList{file},
                 &ok);
    ASSERT_TRUE(ok);
  }
  QImage picture(kW, kH, QImage::Format_RGB32);
  picture.fill(qRgb(255, 255, 255));  // every bit set: 4095
  ASSERT_TRUE(picture.save(still));
  const std::vector<SequenceFile> files{{mjpeg, 0, kFrames, false, {}},
                                        {still, kFrames, 1, true, {}},
                                        {h264, kFrames + 1, kFrames, false, {}}};
  const std::vector<int> plan{0, 3, 4, 5, 6, 7, 8, 9, 90, 91, 160, 161, 200, 200, 250, 320, 159};
  // Asked as planned, then with a frame out of the plan in the middle.
  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave);
    SequenceFrameReader planned(files, 2);
    SequenceFrameReader unplanned(files, 2);
    planned.Plan(test::WholeFrames(plan));
    for (std::size_t i = 0; i < plan.size(); ++i) {
      if (leave && i == 9) {
        EXPECT_EQ(NumberIn(planned.Frame(40)), NumberIn(unplanned.Frame(40)));
      }
      const int n = plan[i];
      const QImage a = planned.Frame(n);
      ASSERT_FALSE(a.isNull()) << n;
      EXPECT_EQ(NumberIn(a), NumberIn(unplanned.Frame(n))) << n;
      EXPECT_EQ(NumberIn(a), n < kFrames ? n : n == kFrames ? 4095 : n - kFrames - 1) << n;
    }
    EXPECT_EQ(planned.FailedFrame(), 0);
  }
}

}  // namespace
