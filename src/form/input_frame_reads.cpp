/*
 * Reads windows of input frames on a worker thread and shows the frame asked for last. Ask() notes
 * the frame and, when no read is running, Next() starts one; the worker fills the shared Read and
 * queues Ended(), which either hands the window to the document or goes round through Next()
 * again. read_ stays set from Next() until Ended() takes it, which keeps the reads to one at a
 * time.
 */
#include "form/input_frame_reads.h"

#include <optional>
#include <system_error>
#include <utility>

#include "form/form1.h"
#include "form/form_work.h"
#include "widgets/track_bar.h"

namespace pv {

InputFrameReads::~InputFrameReads() {
  // The worker uses this object and the document's input source until it ends.
  if (worker_.valid()) worker_.wait();
}

void InputFrameReads::Ask(int n) {
  asked_ = n;
  if (!read_) Next();
}

void InputFrameReads::Next() {
  const int n = asked_;
  std::optional<WindowRead> read = form_.Doc().StartInputWindowRead(n - 1);
  if (!read) {
    Show(n);
    return;
  }
  for (QImage& spare : spares_) read->spares.push_back(std::move(spare));
  spares_.clear();
  read_ = std::make_shared<Read>();
  read_->window = std::move(*read);
  try {
    worker_ = std::async(std::launch::async, [this, read = read_, source = &form_.Doc().InputSource()] {
      try {
        ReadWindow(*source, read->window);
      } catch (...) {
        read->error = std::current_exception();
      }
      QMetaObject::invokeMethod(
          this, [this] { form_.RunGuarded(&form_, [this] { Ended(); }); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    // No thread to be had (memory is short): read here.
    ReadWindow(form_.Doc().InputSource(), read_->window);
    Ended();
  }
}

void InputFrameReads::Ended() {
  // Long work started meanwhile has the window until it ends.
  if (form_.Work->Busy()) {
    form_.Work->WhenIdle([this] { Ended(); });
    return;
  }
  // Emptied before the rethrow below, else Ask() would take the read as still running and start no
  // other.
  const std::shared_ptr<Read> read = std::exchange(read_, nullptr);
  if (read->error) std::rethrow_exception(read->error);
  WindowRead& window = read->window;
  if (asked_ == 0) {
    Release(std::move(window.pictures));
    return;
  }
  const std::optional<WindowRead> wanted = form_.Doc().Inputs().WindowToRead(asked_ - 1);
  // The asked frame may have changed during the read: a read begun for frame 5 also serves frame 6
  // when both want the same window.
  if (wanted && wanted->file == window.file && wanted->windowStart == window.windowStart &&
      wanted->revision == window.revision) {
    window.frame = asked_ - 1;
    const int n = std::exchange(asked_, 0);
    if (form_.Doc().TakeInputWindow(std::move(window))) Show(n);
    return;
  }
  spares_ = std::move(window.pictures);
  Next();
}

void InputFrameReads::Release(std::vector<QImage> pictures) {
  if (pictures.empty()) return;
  try {
    freeing_ = std::async(std::launch::async, [dropped = std::move(pictures)]() mutable { dropped.clear(); });
  } catch (const std::system_error&) {
    // No thread to be had: they are freed here.
  }
}

void InputFrameReads::Show(int n) {
  asked_ = 0;
  // The track bar may have moved on since n was asked.
  if (form_.tbInFrame->value() == n) form_.ShowNamedFrame();
}

}  // namespace pv
