// A window's long work or handler that runs out of memory (bad_alloc, a thread that cannot be had):
// the Error box, and the window goes on; any other exception still takes the fatal path.
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include "form/form_work.h"
#include "imaging/error_numbers.h"
#include "widgets/paint_threads.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class MemoryWork : public WindowTest {
 protected:
  // The texts of the boxes shown since the last look.
  std::vector<QString> Boxes() {
    std::vector<QString> texts;
    for (const PromptCall& call : prompts.callsOf(PromptCall::kMessageBox)) texts.push_back(call.text);
    prompts.clearCalls();
    return texts;
  }
};

TEST_F(MemoryWork, AJobOutOfMemoryEndsAsACancelledOneWithTheErrorBox) {
  struct Case {
    const char* name;
    std::function<void()> work;
    LongWork::Cancelling cancelling;
    std::vector<bool> done;  // the calls of the job's `done`
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, LongWork::kCancellable, {false}},
      {"no thread",
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
       LongWork::kCancellable,
       {false}},
      // A file being written commits nothing: its `done` would put it in place.
      {"bad_alloc, not cancellable", [] { throw std::bad_alloc(); }, LongWork::kNotCancellable, {}},
  };
  UseShippedCatalogue();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm1& f = Open();
    std::vector<bool> done;
    LongWork::Job job;
    job.cancelling = c.cancelling;
    job.work = [work = c.work](const WorkProgress&) { work(); };
    job.done = [&done](bool finished) { done.push_back(finished); };
    f.Work->Start(std::move(job));
    WaitForWork(f);
    EXPECT_EQ(done, c.done);
    ASSERT_FALSE(f.ErrorText.text[kErrorNoMemory].isEmpty());
    EXPECT_EQ(Boxes(), std::vector<QString>{f.ErrorText.text[kErrorNoMemory]});
    EXPECT_FALSE(f.Terminated());

    // The next job runs.
    LongWork::Job next;
    next.done = [&done](bool finished) { done.push_back(finished); };
    f.Work->Start(std::move(next));
    WaitForWork(f);
    EXPECT_EQ(done.back(), true);
    EXPECT_TRUE(Boxes().empty());
    form.reset();
  }
}

TEST_F(MemoryWork, AHandlerOutOfMemoryShowsTheErrorBoxAndOtherFaultsStayFatal) {
  UseShippedCatalogue();
  TForm1& f = Open();
  f.RunGuarded(&f, [] { throw std::bad_alloc(); });
  EXPECT_EQ(Boxes(), std::vector<QString>{f.ErrorText.text[kErrorNoMemory]});
  EXPECT_FALSE(f.Terminated());

  // Not every system_error is memory, nor any other exception.
  f.RunGuarded(&f, [] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); });
  EXPECT_TRUE(f.Terminated());
  const std::vector<QString> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes.front().startsWith(f.ErrorText.text[kErrorFatal])) << boxes.front().toStdString();
}

TEST_F(MemoryWork, QtsPaintingThreadsAreKeptOnceTheWindowIsMade) {
  Open();
  QThreadPool* pool = QThreadPool::globalInstance();
  EXPECT_EQ(pool->expiryTimeout(), -1);
  EXPECT_GT(KeepPaintThreads(), 0);
  EXPECT_EQ(pool->maxThreadCount(), KeepPaintThreads());
  EXPECT_EQ(pool->stackSize(), static_cast<uint>(kPaintThreadStackBytes));
}

}  // namespace
}  // namespace pv::test
