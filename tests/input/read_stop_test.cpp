// A movie decoded one frame after another stops before its next frame once its thread's read is
// asked to stop, gives the frames it has without a failure, and its decoder goes on from there.
#include "input/read_stop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "input/loader.h"
#include "input/movie_decoder.h"
#include "support/fixtures.h"

namespace pv {
namespace {

using namespace Qt::StringLiterals;

TEST(ReadStop, ADecodeStopsBeforeItsNextFrameOnceItsThreadsReadIsAskedToStop) {
  QTemporaryDir dir;
  const QString movie = dir.filePath(u"m.avi"_s);
  ASSERT_TRUE(test::WriteEncodedAvi(
      movie, "mpeg4", 40, [](int i) { return test::NumberedFrame(i, 64, 48); }, 15, 12));
  std::unique_ptr<MovieDecoder> decoder = OpenMovie(movie, 0);
  ASSERT_TRUE(decoder);
  std::atomic<bool> stop{false};
  std::vector<int> frames;
  const auto collect = [&](QImage&& picture) {
    frames.push_back(test::FrameIndexOfColour(picture.pixel(32, 24)));
    if (frames.size() == 3) stop = true;
  };

  // A stop of another thread's read, or one not asked, does not stop this decode.
  std::thread([&stop] {
    const std::atomic<bool> asked{true};
    const ReadStop elsewhere(&asked);
    EXPECT_TRUE(ReadStop::Asked());
  }).join();
  EXPECT_FALSE(ReadStop::Asked());
  {
    const ReadStop read(&stop);
    EXPECT_EQ(decoder->decode(5, 20, collect), 3);
    EXPECT_FALSE(decoder->decodeFailed());
  }
  EXPECT_EQ(frames, (std::vector<int>{5, 6, 7}));

  frames.clear();
  EXPECT_FALSE(ReadStop::Asked()) << "the stop went with its read";
  EXPECT_EQ(decoder->decode(8, 5, collect), 5);
  EXPECT_EQ(frames, (std::vector<int>{8, 9, 10, 11, 12}));
}

}  // namespace
}  // namespace pv
