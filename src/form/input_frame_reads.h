#pragma once
// The window of an input frame read for the user's moves, on a thread of its own: one read at a
// time, and of the frames asked meanwhile only the last is read next (a read of a frame no longer
// asked is dropped, its pictures' memory going to the next read).
#include <QImage>
#include <QObject>

#include <exception>
#include <future>
#include <memory>
#include <vector>

#include "input/frame_store.h"

namespace pv {

class TForm1;

class InputFrameReads final : public QObject {
 public:
  explicit InputFrameReads(TForm1& form) : form_(form) {}
  ~InputFrameReads() override;
  InputFrameReads(const InputFrameReads&) = delete;
  InputFrameReads& operator=(const InputFrameReads&) = delete;

  // Shows 1-based frame n once its window is read: now, or when the read running has ended.
  void Ask(int n);
  // No frame is asked any more: a move made on the user-interface thread has shown its own.
  void Forget() { asked_ = 0; }
  bool Pending() const { return asked_ != 0 || read_ != nullptr; }
  int Asked() const { return asked_; }

 private:
  void Next();
  void Ended();
  // Frees pictures of a dropped read off this thread (large pictures take a while to give back).
  void Release(std::vector<QImage> pictures);
  void Show(int n);

  struct Read {
    WindowRead window;
    std::exception_ptr error;
  };
  TForm1& form_;
  int asked_ = 0;
  std::shared_ptr<Read> read_;  // the read running, until its end is taken here
  std::vector<QImage> spares_;
  std::future<void> worker_;
  std::future<void> freeing_;
};

}  // namespace pv
