#pragma once
// The undo history of in-place edits of the output frames: a bounded stack of snapshots, newest
// first. Before an edit the command adds a snapshot of the frames it is about to change; UndoLast
// puts the newest snapshot's frames back into the lists and drops it. When more snapshots than the
// depth are added, the oldest is dropped.
#include <QtGlobal>

#include <memory>

#include "imaging/lead.h"

namespace pv {

// One snapshot: copies of the colour and/or monochrome output frames
// [StartIndex, StartIndex + FrameCount), in order. Owns its copies.
class TUndoData {
 public:
  TUndoData(int startIndex, int frameCount) : StartIndex(startIndex), FrameCount(frameCount) {}
  TUndoData(const TUndoData&) = delete;
  TUndoData& operator=(const TUndoData&) = delete;

  TUndoData* Next = nullptr;  // next older snapshot
  TUndoData* Prev = nullptr;  // next newer snapshot
  int StartIndex = 0;
  int FrameCount = 0;
  std::unique_ptr<TLEAD> ColorCopy;  // nullptr when the colour frames were not recorded
  std::unique_ptr<TLEAD> MonoCopy;   // nullptr when the monochrome frames were not recorded

  // Bytes of pixel data held by the copies.
  qint64 ByteCount() const;
};

class TUndoControl {
 public:
  static constexpr int kDefaultDepth = 10;

  explicit TUndoControl(int depth = kDefaultDepth);  // a negative depth counts as 0
  TUndoControl(const TUndoControl&) = delete;
  TUndoControl& operator=(const TUndoControl&) = delete;
  ~TUndoControl();  // ClearHistory()

  // Records frames [startIndex, startIndex + frameCount) of each list given (nullptr = not
  // recorded) as the newest snapshot. Each list is left with its last recorded index selected.
  // The range is cut to the frames that exist in every given list (a range outside them records a
  // snapshot of no frames). Depth 0: nothing happens.
  void AddSnapshot(int startIndex, int frameCount, TLEAD* colourList, TLEAD* monoList);

  // Puts the newest snapshot's frames back at their indices (only into lists given and recorded,
  // and only at indices the list still has) and drops the snapshot. Each list is left with the
  // last restored index selected. Nothing happens on an empty history.
  void UndoLast(TLEAD* colourList, TLEAD* monoList);

  void ClearHistory();

  int SnapshotCount() const { return snapshotCount_; }
  int Depth() const { return depth_; }
  TUndoData* Head() const { return head_; }  // newest
  TUndoData* Tail() const { return tail_; }  // oldest

  // Bytes of pixel data held by all snapshots.
  qint64 ByteCount() const;

 private:
  TUndoData* head_ = nullptr;
  TUndoData* tail_ = nullptr;
  int snapshotCount_ = 0;
  int depth_ = kDefaultDepth;
};

}  // namespace pv
