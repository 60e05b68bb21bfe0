// A movie's index read in parts side by side is the index read in one piece.
#include "input/movie_index.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>
#include <random>

using namespace pv;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Case {
  const char* name;
  const char* file;
  QStringList args;     // ffmpeg's options after the video source
  bool timed;           // whether the frames are numbered by their timestamps (else by counting)
  bool joins;           // whether the parts can be joined (else the file is read in one piece)
  QStringList recut{};  // when given: ffmpeg's input options to copy the movie made into another
};

const QStringList kMpeg2{u"-c:v"_s, u"mpeg2video"_s, u"-bf"_s, u"2"_s, u"-g"_s, u"15"_s, u"-q:v"_s, u"3"_s};
const QStringList kH264{u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-g"_s,
                        u"25"_s,   u"-bf"_s,     u"2"_s,       u"-pix_fmt"_s, u"yuv420p"_s};
// A sound track interleaved with the pictures, whose packets the index passes over.
const QStringList kSound{u"-f"_s,   u"lavfi"_s, u"-i"_s,       u"sine=frequency=440:sample_rate=48000"_s,
                         u"-map"_s, u"0:v"_s,   u"-map"_s,     u"1:a"_s,
                         u"-c:a"_s, u"mp2"_s,   u"-shortest"_s};

// Timestamps in decode order: rising, B-frames, a frame moved far, a shuffle.
TEST(PresentationOrder, IsTheOrderOfTheTimestamps) {
  std::vector<std::int64_t> bFrames;
  for (std::int64_t group = 0; group < 400; ++group)
    for (const std::int64_t k : {0, 3, 1, 2, 6, 4, 5}) bFrames.push_back(group * 7 + k);
  std::vector<std::int64_t> farBack(1000);
  std::iota(farBack.begin(), farBack.end(), 0);
  std::rotate(farBack.begin() + 100, farBack.begin() + 900, farBack.begin() + 901);  // 900 moved to 100
  std::vector<std::int64_t> shuffled(5000);
  std::iota(shuffled.begin(), shuffled.end(), -2500);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (const std::vector<std::int64_t>& pts : {std::vector<std::int64_t>{}, std::vector<std::int64_t>{5},
                                               std::vector<std::int64_t>{9, 3}, bFrames, farBack, shuffled}) {
    const std::vector<std::int32_t> order = PresentationOrder(pts);
    ASSERT_EQ(order.size(), pts.size());
    std::vector<std::int64_t> shown;
    for (const std::int32_t p : order) shown.push_back(pts[static_cast<std::size_t>(p)]);
    std::vector<std::int64_t> sorted = pts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shown, sorted) << pts.size() << " timestamps";
  }
}

class MovieIndexParts : public ::testing::TestWithParam<Case> {};

TEST_P(MovieIndexParts, GiveTheIndexOfTheWholeFile) {
  const Case& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString movie = dir.filePath(QString::fromLatin1(c.file));
  const QString made = c.recut.isEmpty() ? movie : dir.filePath(u"source_"_s + QString::fromLatin1(c.file));
  bool ok = false;
  test::Ffmpeg(QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=64x48:rate=25"_s} + c.args +
                   QStringList{u"-frames:v"_s, u"3000"_s, made},
               &ok);
  ASSERT_TRUE(ok);
  if (!c.recut.isEmpty()) {
    test::Ffmpeg(c.recut + QStringList{u"-i"_s, made, u"-c"_s, u"copy"_s, movie}, &ok);
    ASSERT_TRUE(ok);
  }

  const IndexRead whole = ReadMovieIndex(movie, IndexSplit{1, 1});
  ASSERT_TRUE(whole.index);
  EXPECT_EQ(whole.parts, 1);
  ASSERT_GE(whole.index->frames, 500);
  EXPECT_EQ(whole.index->timed, c.timed);
  const IndexRead parts = ReadMovieIndex(movie, IndexSplit{6, QFileInfo(movie).size() / 6});
  ASSERT_TRUE(parts.index);
  EXPECT_EQ(parts.parts, c.joins ? 6 : 1);

  const StreamIndex& a = *whole.index;
  const StreamIndex& b = *parts.index;
  EXPECT_EQ(b.frames, a.frames);
  EXPECT_EQ(b.timed, a.timed);
  EXPECT_EQ(b.pts, a.pts);
  EXPECT_EQ(b.packetOf, a.packetOf);
  EXPECT_EQ(b.startKey, a.startKey);
  EXPECT_EQ(b.keys, a.keys);
  EXPECT_EQ(b.keyTarget, a.keyTarget);
  EXPECT_EQ(b.keyFrame, a.keyFrame);
  EXPECT_EQ(b.silent, a.silent);
  EXPECT_EQ(b.frameOfPacket, a.frameOfPacket);
}

// Parts are worth their contexts on large files only: a small one is read in one piece.
TEST(MovieIndexParts, SmallFileIsReadInOnePiece) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString movie = dir.filePath(u"small.mp4"_s);
  ASSERT_TRUE(test::MakeFfmpegMovie(movie, 600, kH264));
  const IndexRead read = ReadMovieIndex(movie, IndexSplit{6});
  ASSERT_TRUE(read.index);
  EXPECT_EQ(read.parts, 1);
  EXPECT_EQ(read.index->frames, 600);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, MovieIndexParts,
    ::testing::Values(
        Case{"ts_mpeg2", "a.ts", kMpeg2, true, true},
        Case{"ts_h264_with_sound", "b.ts", kSound + kH264, true, true},
        Case{"m2ts_h264", "b.m2ts", kH264, true, true},  // 192-byte packets
        // The 33-bit timestamps wrap round in the middle of the file.
        Case{"ts_wrapping", "c.ts", kMpeg2 + QStringList{u"-output_ts_offset"_s, u"95400"_s}, true, true},
        Case{"ts_jump", "d.ts", kMpeg2 + QStringList{u"-vf"_s, u"setpts='PTS+gte(N\\,1400)*40/TB'"_s}, true,
             true},
        // Program streams: packs of several small frames, timestamps on some only.
        Case{"ps_mpeg2_with_sound", "e.mpg", kSound + kMpeg2, false, true},
        Case{"ps_mpeg1",
             "f.mpg",
             {u"-c:v"_s, u"mpeg1video"_s, u"-g"_s, u"15"_s, u"-q:v"_s, u"20"_s},
             false,
             true},
        // Pictures only at the start of a long sound track: no part but the first has any.
        Case{"ts_pictures_only_at_the_start",
             "g.ts",
             {u"-f"_s,   u"lavfi"_s, u"-i"_s,   u"sine=frequency=440:sample_rate=48000:duration=120"_s,
              u"-map"_s, u"0:v"_s,   u"-map"_s, u"1:a"_s,
              u"-c:a"_s, u"mp2"_s,   u"-b:a"_s, u"384k"_s,
              u"-t"_s,   u"120"_s,   u"-c:v"_s, u"mpeg2video"_s,
              u"-g"_s,   u"15"_s,    u"-vf"_s,  u"trim=end_frame=500"_s},
             true,
             false},
        // MP4 and QuickTime: read in runs of the sample table, each from a key sample.
        Case{"mp4_h264_with_sound", "h.mp4", kSound + kH264 + QStringList{u"-c:a"_s, u"aac"_s}, true, true},
        Case{"mov_mjpeg", "i.mov", {u"-c:v"_s, u"mjpeg"_s, u"-q:v"_s, u"20"_s}, true, true},
        // Cut without decoding: an edit list drops the frames before the cut from the first key frame.
        Case{"mp4_edit_list", "j.mp4", kH264, true, true, {u"-ss"_s, u"33.3"_s}},
        // Starts 30 s late: an empty edit first.
        Case{"mp4_late_start", "k.mp4", kH264 + QStringList{u"-output_ts_offset"_s, u"30"_s}, true, true},
        // Frames of uneven durations.
        Case{"mp4_vfr", "l.mp4",
             kH264 + QStringList{u"-vf"_s, u"settb=1/1000,setpts='(N*40+mod(N\\,7)*5)/1000/TB'"_s,
                                 u"-fps_mode"_s, u"vfr"_s, u"-enc_time_base"_s, u"1:1000"_s,
                                 u"-video_track_timescale"_s, u"1000"_s},
             true, true},
        Case{"mp4_hevc",
             "n.mp4",
             {u"-c:v"_s, u"libx265"_s, u"-preset"_s, u"ultrafast"_s, u"-x265-params"_s,
              u"keyint=25:bframes=3:log-level=error"_s, u"-pix_fmt"_s, u"yuv420p"_s},
             true,
             true},
        // Fragments: the demuxer gathers their sample tables at open.
        Case{"mp4_fragmented", "m.mp4", kH264 + QStringList{u"-movflags"_s, u"frag_keyframe+empty_moov"_s},
             true, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
