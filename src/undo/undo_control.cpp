/*
 * Keeps copies of output frames in a doubly linked list, newest at the head, so that edits can be
 * taken back in reverse order. AddSnapshot must run before the edit, as it copies the frames as
 * they are at that moment; it drops the tail once the depth is exceeded. UndoLast unlinks the
 * head, writes its copies back and deletes it, so an undone step cannot be repeated from here. The
 * control owns the snapshots, and each snapshot owns its copies.
 */
#include "undo/undo_control.h"

#include <algorithm>

namespace pv {

namespace {

qint64 BytesOf(const TLEAD* lead) {
  if (!lead) return 0;
  qint64 bytes = 0;
  for (int i = 0; i < lead->bitmapListCount(); ++i) bytes += lead->bitmapListItem(i).sizeInBytes();
  return bytes;
}

// Copy item i holds list frame startIndex + i. The caller must have cut the range to existing
// frames. A count of zero gives an empty holder, not a null pointer.
std::unique_ptr<TLEAD> CopyFrames(TLEAD& list, int startIndex, int frameCount) {
  auto copy = std::make_unique<TLEAD>();
  for (int i = 0; i < frameCount; ++i) {
    list.setBitmapListIndex(startIndex + i);
    if (i == 0)
      copy->setBitmap(list.bitmap());
    else
      copy->insertBitmapListItem(i, list.bitmap());
  }
  return copy;
}

void RestoreFrames(TLEAD& list, const TLEAD& copy, int startIndex, int frameCount) {
  for (int i = 0; i < frameCount; ++i) {
    const int index = startIndex + i;
    // The list may have become shorter since the snapshot; indices only rise from here, so the
    // first one missing ends the loop.
    if (index >= list.bitmapListCount() || i >= copy.bitmapListCount()) break;
    list.setBitmapListIndex(index);
    list.setBitmap(copy.bitmapListItem(i));
  }
}

}  // namespace

qint64 TUndoData::ByteCount() const { return BytesOf(ColorCopy.get()) + BytesOf(MonoCopy.get()); }

TUndoControl::TUndoControl(int depth) : depth_(std::max(0, depth)) {}

TUndoControl::~TUndoControl() { ClearHistory(); }

void TUndoControl::AddSnapshot(int startIndex, int frameCount, TLEAD* colourList, TLEAD* monoList) {
  if (depth_ == 0) return;

  // Only frames that exist in every recorded list are covered, so that copy item i always stands
  // for list index startIndex + i.
  int count = startIndex < 0 ? 0 : std::max(0, frameCount);
  for (const TLEAD* list : {colourList, monoList})
    if (list) count = std::clamp(list->bitmapListCount() - startIndex, 0, count);

  auto* snapshot = new TUndoData(startIndex, count);
  if (colourList) snapshot->ColorCopy = CopyFrames(*colourList, startIndex, count);
  if (monoList) snapshot->MonoCopy = CopyFrames(*monoList, startIndex, count);

  snapshot->Next = head_;
  if (head_) head_->Prev = snapshot;
  head_ = snapshot;
  if (!tail_) tail_ = snapshot;

  if (++snapshotCount_ > depth_) {
    TUndoData* oldest = tail_;
    // Here the depth is at least 1 and the list holds at least two snapshots, so the oldest has a
    // newer neighbour to become the tail.
    tail_ = oldest->Prev;
    tail_->Next = nullptr;
    delete oldest;
    snapshotCount_ = depth_;
  }
}

void TUndoControl::UndoLast(TLEAD* colourList, TLEAD* monoList) {
  if (!head_) return;
  TUndoData* snapshot = head_;
  head_ = snapshot->Next;
  if (head_)
    head_->Prev = nullptr;
  else
    tail_ = nullptr;

  // A list that is not passed in is skipped, yet its copy is dropped with the snapshot below.
  if (colourList && snapshot->ColorCopy)
    RestoreFrames(*colourList, *snapshot->ColorCopy, snapshot->StartIndex, snapshot->FrameCount);
  if (monoList && snapshot->MonoCopy)
    RestoreFrames(*monoList, *snapshot->MonoCopy, snapshot->StartIndex, snapshot->FrameCount);

  --snapshotCount_;
  delete snapshot;
}

void TUndoControl::ClearHistory() {
  TUndoData* s = head_;
  while (s) {
    // The link is read before the delete, which frees the node that holds it.
    TUndoData* next = s->Next;
    delete s;
    s = next;
  }
  head_ = tail_ = nullptr;
  snapshotCount_ = 0;
}

qint64 TUndoControl::ByteCount() const {
  qint64 bytes = 0;
  for (const TUndoData* s = head_; s; s = s->Next) bytes += s->ByteCount();
  return bytes;
}

}  // namespace pv
