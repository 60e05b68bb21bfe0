/*
 * Checks a bounded undo history over two parallel picture lists, one in colour and one of 2-bit
 * frames. The fixture fills both lists with ten distinguishable pictures, and the tests take a
 * snapshot before each edit, change the lists, undo, and compare them pixel by pixel with copies
 * taken along the way. The order matters: a snapshot records the state at its call, so it has to
 * come before the edit it is meant to reverse. The tests also pin down which list index a snapshot
 * or an undo leaves current, and how ranges and lists that do not match are handled.
 */
#include "undo/undo_control.h"
#include "support/image_compare.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

using pv::TLEAD;
using pv::TUndoControl;
using pv::test::SolidImage;

constexpr int kFrames = 10;

// A 2-bit frame whose first row spells `value` in base 4, so that different values differ.
QImage MonoFrame(int value) {
  // Pixel x of row 0 holds base-4 digit x, lowest first: 27 is 123 in base 4, so the row starts 3,
  // 2, 1, 0. The other rows repeat the lowest digit. Eight digits keep values below 65536
  // distinct.
  QImage frame(8, 4, QImage::Format_Indexed8);
  frame.setColorTable({qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)});
  frame.fill(static_cast<uint>(value & 3));
  for (int x = 0; x < 8; ++x) frame.setPixel(x, 0, static_cast<uint>((value >> (2 * x)) & 3));
  return frame;
}

// The pictures of a list, in order.
std::vector<QImage> Frames(const TLEAD& list) {
  std::vector<QImage> frames;
  // copy() gives each stored picture its own pixels, so later writes into the list cannot change
  // the expected values.
  for (int i = 0; i < list.bitmapListCount(); ++i) frames.push_back(list.bitmapListItem(i).copy());
  return frames;
}

// The count is asserted first because the loop indexes expected by list position; a mismatch
// leaves this helper before any access out of range.
void ExpectFrames(const TLEAD& list, const std::vector<QImage>& expected) {
  ASSERT_EQ(list.bitmapListCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.bitmapListCount(); ++i) EXPECT_IMAGES_EQ(list.bitmapListItem(i), expected[i]) << i;
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kFrames; ++i) {
      // Index -1 appends, so list index i holds the picture made from i.
      colour.insertBitmapListItem(-1, SolidImage(8, 4, qRgb(i, 0, 0)));
      mono.insertBitmapListItem(-1, MonoFrame(i));
    }
  }

  // An edit of frames [first, first + count) in both lists, each given a new picture from `mark`.
  void Edit(int first, int count, int mark, bool colourToo = true) {
    // Each setBitmap replaces the item selected just before it, so the edited lists end up on the
    // last frame of the range.
    for (int i = first; i < first + count; ++i) {
      if (colourToo) {
        colour.setBitmapListIndex(i);
        colour.setBitmap(SolidImage(8, 4, qRgb(i, mark, 0)));
      }
      mono.setBitmapListIndex(i);
      mono.setBitmap(MonoFrame(mark + i));
    }
  }

  TLEAD colour;
  TLEAD mono;
  TUndoControl history;
};

// The default history holds ten snapshots. The eleventh pushes out the oldest, the one that held
// the fixture's original pictures, so ten undos lead back to the state after edit 1 and no
// further.
TEST_F(UndoTest, ElevenEditsLeaveTenUndoable) {
  std::vector<std::vector<QImage>> colourAfter, monoAfter;  // state after edit k (index k - 1)
  for (int k = 1; k <= 11; ++k) {
    history.AddSnapshot(0, kFrames, &colour, &mono);
    // With marks 10, 20 and so on, edit k writes mono values 10k to 10k + 9, so no two edits share
    // a picture and a wrong restore shows up.
    Edit(0, kFrames, 10 * k);
    colourAfter.push_back(Frames(colour));
    monoAfter.push_back(Frames(mono));
  }
  EXPECT_EQ(history.SnapshotCount(), 10);
  EXPECT_EQ(history.Tail()->Next, nullptr);
  EXPECT_EQ(history.Head()->Prev, nullptr);

  for (int undone = 1; undone <= 10; ++undone) {
    history.UndoLast(&colour, &mono);
    EXPECT_EQ(history.SnapshotCount(), 10 - undone);
    // After the first undo the state is that of edit 10, at index 9; after the tenth it is that of
    // edit 1, at index 0.
    ExpectFrames(colour, colourAfter[static_cast<size_t>(10 - undone)]);
    ExpectFrames(mono, monoAfter[static_cast<size_t>(10 - undone)]);
  }
  EXPECT_EQ(history.Head(), nullptr);
  EXPECT_EQ(history.Tail(), nullptr);

  // The first edit can no longer be undone.
  history.UndoLast(&colour, &mono);
  ExpectFrames(colour, colourAfter[0]);
  ExpectFrames(mono, monoAfter[0]);
}

TEST_F(UndoTest, UndoOnAnEmptyHistoryChangesNothing) {
  colour.setBitmapListIndex(4);
  const auto before = Frames(colour);
  history.UndoLast(&colour, &mono);
  ExpectFrames(colour, before);
  EXPECT_EQ(colour.bitmapListIndex(), 4);
  EXPECT_EQ(history.SnapshotCount(), 0);
}

TEST_F(UndoTest, SnapshotKeepsTheOldPixelsWhateverHappensToTheList) {
  const auto colourBefore = Frames(colour);
  const auto monoBefore = Frames(mono);
  // Taking a snapshot moves the current index of both lists to the last frame it covers, here 9.
  history.AddSnapshot(0, kFrames, &colour, &mono);
  EXPECT_EQ(colour.bitmapListIndex(), kFrames - 1) << "the lists keep their last covered index";
  EXPECT_EQ(mono.bitmapListIndex(), kFrames - 1);

  Edit(0, 3, 50);  // replaced items
  colour.setBitmapListIndex(5);
  colour.setPixel(1, 1, qRgb(1, 2, 3));  // written in place
  // The painter can be null, so the fill is conditional. It is released before the undo, which
  // then works on a picture nobody is painting on.
  if (QPainter* dc = colour.getBitmapDC()) dc->fillRect(0, 0, 2, 2, Qt::white);
  colour.releaseBitmapDC();
  mono.setBitmapListIndex(6);
  mono.setBitmapPalette(3, qRgb(255, 0, 0));  // palette changed in place

  history.UndoLast(&colour, &mono);
  ExpectFrames(colour, colourBefore);
  ExpectFrames(mono, monoBefore);
  // Entry 3 was white in the fixture's colour table; the undo has to bring back the table as well
  // as the pixels.
  EXPECT_EQ(mono.bitmapListItem(6).color(3), qRgb(255, 255, 255));
  // The undo also ends on the last covered frame, although index 5 was current before it.
  EXPECT_EQ(colour.bitmapListIndex(), kFrames - 1);
}

TEST_F(UndoTest, AMonoOnlySnapshotRestoresOnlyMonoFrames) {
  history.AddSnapshot(2, 1, nullptr, &mono);
  EXPECT_EQ(mono.bitmapListIndex(), 2);
  EXPECT_EQ(history.Head()->ColorCopy, nullptr);
  const auto monoBefore = Frames(mono);
  // This edits the colour frame too, so the undo has something in the colour list that it must
  // leave alone.
  Edit(2, 1, 70);
  const auto colourEdited = Frames(colour);

  history.UndoLast(&colour, &mono);
  ExpectFrames(mono, monoBefore);
  ExpectFrames(colour, colourEdited);
}

TEST_F(UndoTest, ASnapshotOfAllFramesRestoresFramesOutsideTheStampedRange) {
  const auto monoBefore = Frames(mono);
  history.AddSnapshot(0, kFrames, nullptr, &mono);
  // Indices 2 to 4 are frames 3 to 5 when counted from one.
  Edit(2, 3, 90, false);  // the stamped range 3..5
  Edit(7, 1, 91, false);  // and a frame outside it
  history.UndoLast(nullptr, &mono);
  ExpectFrames(mono, monoBefore);
}

TEST_F(UndoTest, DepthBoundsTheHistory) {
  // With a depth of 0 a snapshot is dropped at once and the history stays empty.
  TUndoControl none(0);
  none.AddSnapshot(0, kFrames, &colour, &mono);
  EXPECT_EQ(none.SnapshotCount(), 0);
  EXPECT_EQ(none.Head(), nullptr);

  TUndoControl one(1);
  one.AddSnapshot(0, 1, nullptr, &mono);
  Edit(0, 1, 1, false);
  const auto afterFirst = Frames(mono);
  // At depth 1 this second snapshot replaces the first, so one undo returns to the state after the
  // first edit and not to the fixture's pictures.
  one.AddSnapshot(0, 1, nullptr, &mono);
  Edit(0, 1, 2, false);
  EXPECT_EQ(one.SnapshotCount(), 1);
  EXPECT_EQ(one.Head(), one.Tail());
  one.UndoLast(nullptr, &mono);
  ExpectFrames(mono, afterFirst);
  EXPECT_EQ(one.SnapshotCount(), 0);

  history.AddSnapshot(0, kFrames, &colour, &mono);
  history.AddSnapshot(0, kFrames, &colour, &mono);
  history.ClearHistory();
  EXPECT_EQ(history.SnapshotCount(), 0);
  EXPECT_EQ(history.Head(), nullptr);
}

TEST_F(UndoTest, ARangeBeyondTheListCoversOnlyExistingFrames) {
  const auto before = Frames(mono);
  // Frames 8 to 12 are asked for and the list ends at 9, so two are covered.
  history.AddSnapshot(8, 5, &colour, &mono);
  EXPECT_EQ(history.Head()->FrameCount, 2);
  Edit(0, kFrames, 40);
  auto expected = Frames(mono);
  expected[8] = before[8];
  expected[9] = before[9];
  history.UndoLast(&colour, &mono);
  ExpectFrames(mono, expected);

  // A negative start is not cut to 0: the snapshot covers no frame, yet it is stored, and undoing
  // it changes nothing.
  history.AddSnapshot(-1, 3, &colour, &mono);
  EXPECT_EQ(history.Head()->FrameCount, 0);
  history.UndoLast(&colour, &mono);
  ExpectFrames(mono, expected);
}

TEST_F(UndoTest, UndoSkipsFramesTheListNoLongerHas) {
  history.AddSnapshot(0, kFrames, nullptr, &mono);
  Edit(0, kFrames, 20, false);
  for (int i = 0; i < 5; ++i) {
    // Clearing the last item removes it from the list. Working from the end leaves the other
    // frames at the indices the snapshot knows them by.
    mono.setBitmapListIndex(mono.bitmapListCount() - 1);
    mono.clearBitmap();
  }
  const QImage monoFrame0Before = MonoFrame(0);
  history.UndoLast(nullptr, &mono);
  EXPECT_EQ(mono.bitmapListCount(), 5);
  EXPECT_IMAGES_EQ(mono.bitmapListItem(0), monoFrame0Before);
  EXPECT_IMAGES_EQ(mono.bitmapListItem(4), MonoFrame(4));
}

TEST_F(UndoTest, ByteCountSumsTheCopies) {
  history.AddSnapshot(0, 2, &colour, &mono);
  const qint64 perFrame = SolidImage(8, 4, 0).sizeInBytes() + MonoFrame(0).sizeInBytes();
  EXPECT_EQ(history.ByteCount(), 2 * perFrame);
  history.AddSnapshot(0, 3, nullptr, &mono);
  // The sum runs over both snapshots: two colour and two mono copies from the first, three mono
  // copies from the second.
  EXPECT_EQ(history.ByteCount(), 2 * perFrame + 3 * MonoFrame(0).sizeInBytes());
}

}  // namespace
