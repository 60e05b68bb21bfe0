// The reader's decoding ahead runs on a thread of its own, which decodes stills side by side on
// more; when memory runs out on either, the frames are read where they are asked for, not lost with
// the program.
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "input/sequence_reader.h"
#include "support/fixtures.h"
#include "support/frame_plan.h"
#include "support/new_faults.h"

namespace pv {
namespace {

using namespace Qt::StringLiterals;

TEST(ReadAheadMemory, FramesAheadThatRunOutOfMemoryAreReadWhereAsked) {
  if (!test::NewFaultOffThread::Available()) GTEST_SKIP() << "the sanitizer's heap keeps operator new";
  QTemporaryDir dir;
  std::vector<SequenceFile> files;
  constexpr int kStills = 6;
  for (int i = 0; i < kStills; ++i) {
    const QString name = dir.filePath(u"s%1.png"_s.arg(i));
    ASSERT_TRUE(test::WritePng(name, test::NumberedFrame(i, 64, 48), false));
    files.push_back(SequenceFile{name, i, 1, true, {}});
  }
  std::vector<int> plan;
  for (int i = 0; i < kStills; ++i) plan.push_back(i);

  struct Case {
    const char* name;
    bool spareAhead;  // the thread ahead keeps its memory; the ones it decodes stills on fail
  };
  for (const Case& c : {Case{"the thread ahead", false}, Case{"its stills side by side", true}}) {
    SCOPED_TRACE(c.name);
    std::vector<int> seen;
    {
      SequenceFrameReader reader(files, 1);
      {
        const test::NewFaultOffThread fault(c.spareAhead);
        reader.Plan(test::WholeFrames(plan));
        for (const int k : plan) {
          const QImage frame = reader.Frame(k);
          seen.push_back(frame.isNull() ? -1 : test::FrameIndexOfColour(frame.pixel(32, 24)));
        }
      }
      EXPECT_EQ(reader.FailedFrame(), 0);
    }
    EXPECT_EQ(seen, plan);
  }
}

}  // namespace
}  // namespace pv
