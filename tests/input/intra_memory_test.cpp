// An intra-only movie's frames are decoded side by side on threads; a thread that runs out of
// memory ends, and its frames are decoded by the caller: the same frames as with memory enough.
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "input/movie_decoder.h"
#include "support/fixtures.h"
#include "support/new_faults.h"

namespace pv {
namespace {

using namespace Qt::StringLiterals;

TEST(IntraMemory, FramesOfADecoderThreadOutOfMemoryAreDecodedByTheCaller) {
  if (!test::NewFaultOffThread::Available()) GTEST_SKIP() << "the sanitizer's heap keeps operator new";
  QTemporaryDir dir;
  const QString movie = dir.filePath(u"m.avi"_s);
  constexpr int kFrames = 12;
  ASSERT_TRUE(test::WriteEncodedAvi(
      movie, "mjpeg", kFrames, [](int i) { return test::NumberedFrame(i, 64, 48); }, 25, 1));
  struct Case {
    const char* name;
    std::function<std::vector<QImage>(MovieDecoder&)> read;
  };
  const Case cases[] = {
      {"a run",
       [](MovieDecoder& d) {
         std::vector<QImage> frames;
         d.decode(0, kFrames, [&](QImage&& f) { frames.push_back(std::move(f)); });
         return frames;
       }},
      {"frames apart",
       [](MovieDecoder& d) {
         return d.framesAt({0, 2, 3, 5, 8, 11});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = [&](bool fault) {
      MovieDecoder decoder;
      EXPECT_TRUE(decoder.openBest(movie, 4));
      std::optional<test::NewFaultOffThread> failing;
      if (fault) failing.emplace();
      std::vector<QImage> frames = c.read(decoder);
      failing.reset();
      return frames;
    };
    const std::vector<QImage> expected = read(false);
    const std::vector<QImage> made = read(true);
    ASSERT_GT(expected.size(), 1u);
    ASSERT_EQ(made.size(), expected.size());
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i], expected[i]) << i;
  }
}

}  // namespace
}  // namespace pv
