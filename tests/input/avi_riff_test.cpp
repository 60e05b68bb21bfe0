/*
 * Checks the reading of AVI headers and the choice of a video stream among them. Most tests let
 * WriteAvi lay out a small file, take its bytes and give them to ReadAviHeaders, some after
 * damaging them; a refused header gives an empty result. ChooseVideoStream takes the parsed
 * headers, or ones built by hand, and returns an index that counts the audio streams too, or -1.
 * The last test reads from a file on disk instead.
 */
#include "input/avi_riff.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

using namespace pv;
using pv::test::AviLayout;
using pv::test::AudioStream;
using pv::test::AviStream;

namespace {

AviStream Video(int frames, std::uint16_t priority = 0, QRgb colour = 0xFF102030) {
  AviStream s;
  s.priority = priority;
  for (int i = 0; i < frames; ++i) {
    QImage f(4, 2, QImage::Format_RGB32);
    f.fill(colour);
    s.frames.push_back(f);
  }
  return s;
}

QByteArray AviBytes(const AviLayout& layout) {
  // The directory goes away with dir on return, so the whole file is read into memory first. A
  // file that cannot be written or opened gives an empty array.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.avi"));
  if (!pv::test::WriteAvi(path, layout)) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void PutU32(QByteArray& b, qsizetype at, std::uint32_t v) {
  // RIFF stores numbers with the lowest byte first: 0x7FFFFFFF is written as FF FF FF 7F.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

TEST(AviRiff, ReadsMainAndStreamHeadersInFileOrder) {
  AviLayout layout;
  // The audio stream comes first so that the video stream's index in the file, 1, differs from its
  // position among video streams, 0.
  layout.streams.push_back(AudioStream(3));
  AviStream v = Video(3, 7);
  v.scale = 2;
  v.rate = 30;
  v.start = 4;
  v.length = 9;
  layout.streams.push_back(v);
  const auto h = ReadAviHeaders(AviBytes(layout));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->main.streams, 2u);
  EXPECT_EQ(h->main.width, 4u);
  EXPECT_EQ(h->main.height, 2u);
  EXPECT_EQ(h->main.totalFrames, 3u);
  // 2 / 30 of a second is 66666.67 microseconds, cut to a whole number.
  EXPECT_EQ(h->main.microSecPerFrame, 66666u);
  ASSERT_EQ(h->streams.size(), 2u);
  EXPECT_FALSE(h->streams[0].isVideo());
  EXPECT_EQ(std::string(h->streams[0].fccType.data(), 4), "auds");
  const AviStreamHeader& s = h->streams[1];
  EXPECT_TRUE(s.isVideo());
  EXPECT_EQ(s.priority, 7);
  EXPECT_EQ(s.scale, 2u);
  EXPECT_EQ(s.rate, 30u);
  EXPECT_EQ(s.start, 4u);
  EXPECT_EQ(s.length, 9u);
  // The frame rectangle is stored as left, top, right, bottom, so the 4 x 2 size shows in entries
  // 2 and 3.
  EXPECT_EQ(s.frame[2], 4);
  EXPECT_EQ(s.frame[3], 2);
  EXPECT_EQ(ChooseVideoStream(*h), 1);
}

TEST(AviRiff, ChoosesTheVideoStreamOfLowestPriorityEarlierOnTie) {
  struct Case {
    std::vector<int> streams;  // priority of a video stream, or -1 for audio
    int expected;
  };
  // In {-1, 3, -1, 3, 2} the lowest priority is the 2 at index 4, with audio counted. In {5, 4, 4}
  // the earlier of the two fours wins.
  const Case cases[] = {
      {{0, 0}, 0},    {{2, 1}, 1}, {{1, 2}, 0},    {{-1, 0}, 1}, {{-1, 3, -1, 3, 2}, 4},
      {{-1, -1}, -1}, {{}, -1},    {{5, 4, 4}, 1},
  };
  for (const Case& c : cases) {
    AviHeaders h;
    for (int p : c.streams) {
      AviStreamHeader s;
      // The type is four characters without a closing zero, so exactly 4 bytes are copied.
      std::memcpy(s.fccType.data(), p < 0 ? "auds" : "vids", 4);
      // Audio gets priority 0, which no video stream can beat, so a choice that ignored the type
      // would pick it. Without max, -1 would wrap to 65535 and hide that.
      s.priority = static_cast<std::uint16_t>(std::max(p, 0));
      h.streams.push_back(s);
    }
    EXPECT_EQ(ChooseVideoStream(h), c.expected) << "case of " << c.streams.size() << " streams";
  }
}

TEST(AviRiff, RefusesWhatIsNotAnAviHeader) {
  EXPECT_FALSE(ReadAviHeaders(QByteArray()));
  EXPECT_FALSE(ReadAviHeaders(QByteArrayLiteral("RIFF\x04\x00\x00\x00WAVE")));
  QByteArray data = AviBytes([] {
    AviLayout s;
    s.streams.push_back(Video(1));
    return s;
  }());
  // The intact bytes must parse, or the refusal below would prove nothing.
  ASSERT_TRUE(ReadAviHeaders(data));
  QByteArray noStrh = data;
  const qsizetype strh = noStrh.indexOf("strh");
  ASSERT_GT(strh, 0);
  std::memcpy(noStrh.data() + strh, "xxxx", 4);
  EXPECT_FALSE(ReadAviHeaders(noStrh)) << "a stream list without its header";
}

TEST(AviRiff, NoStreamsGivesNoChoice) {
  const auto h = ReadAviHeaders(AviBytes(AviLayout{}));
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->streams.empty());
  EXPECT_EQ(ChooseVideoStream(*h), -1);
}

TEST(AviRiff, LyingSizesNeverReadOutsideTheData) {
  AviLayout layout;
  layout.streams.push_back(AudioStream(2));
  layout.streams.push_back(Video(2));
  const QByteArray data = AviBytes(layout);
  ASSERT_FALSE(data.isEmpty());
  // Every prefix: the reader must stay inside it (AddressSanitizer watches) and never invent streams.
  for (qsizetype n = 0; n <= data.size(); ++n) {
    const QByteArray prefix = data.left(n);
    QByteArray copy(prefix.constData(), prefix.size());  // exact allocation, so overreads are caught
    const auto h = ReadAviHeaders(copy);
    if (h) {
      EXPECT_LE(h->streams.size(), 2u);
    }
  }
  // Sizes that claim far more than there is, at every chunk header of the header list.
  const qsizetype movi = data.indexOf("movi");
  // Starts at the size field of RIFF itself. Chunks begin at even offsets, so steps of 2 reach
  // each size field before movi, along with the names and values in between.
  for (qsizetype at = 4; at + 4 <= movi; at += 2) {
    // 0xFFFFFFFF turns into -1 when read as signed, 0x7FFFFFFF can overflow a signed sum, 0 could
    // stall a loop that advances by size, and 1 is odd and calls for a padding byte.
    for (std::uint32_t size : {0xFFFFFFFFu, 0x7FFFFFFFu, 0u, 1u}) {
      QByteArray bad = data;
      PutU32(bad, at, size);
      const auto h = ReadAviHeaders(bad);
      if (h) {
        EXPECT_LE(h->streams.size(), 2u);
      }
    }
  }
}

TEST(AviRiff, TooManyStreamListsAreRefused) {
  AviLayout layout;
  // One list above the limit refuses the whole header; the list is not cut down to the limit.
  // After pop_back exactly kMaxAviStreams remain, and those are accepted.
  for (int i = 0; i < kMaxAviStreams + 1; ++i) layout.streams.push_back(AudioStream(0));
  EXPECT_FALSE(ReadAviHeaders(AviBytes(layout)));
  layout.streams.pop_back();
  const auto h = ReadAviHeaders(AviBytes(layout));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->streams.size(), static_cast<std::size_t>(kMaxAviStreams));
}

TEST(AviRiff, FileReaderStopsAtTheMovieList) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("v.avi"));
  AviLayout layout;
  layout.streams.push_back(Video(3, 1));
  ASSERT_TRUE(pv::test::WriteAvi(path, layout));
  // Damage everything after the header list: the headers must still read.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray data = f.readAll();
  const qsizetype movi = data.indexOf("movi");
  ASSERT_GT(movi, 0);
  // The word movi stays, since it marks where reading stops. The chunk names and sizes after it
  // become nonsense.
  for (qsizetype i = movi + 4; i < data.size(); ++i) data[i] = '\xFF';
  ASSERT_TRUE(f.seek(0));
  // The length has not changed, so writing from the start leaves no old bytes behind.
  ASSERT_EQ(f.write(data), data.size());
  f.close();
  const auto h = ReadAviHeadersFromFile(path);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->streams.size(), 1u);
  EXPECT_EQ(h->streams[0].priority, 1);
  EXPECT_FALSE(ReadAviHeadersFromFile(dir.filePath(QStringLiteral("missing.avi"))));
}
