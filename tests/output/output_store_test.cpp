/*
 * Checks that the colour list and its reduced mono twin stay in step while output frames are
 * stored, duplicated, deleted, cleared and inserted from loaded lists. The fixture owns the
 * controls, and the functions under test reach them through one OutputLists value. Solid frames in
 * the panel greys make the order readable from one dot per frame, and ExpectPaired derives each
 * mono frame again from its colour frame after an edit.
 */
#include "output/output_store.h"

#include <gtest/gtest.h>

#include "colour/colour_conversion.h"
#include "support/image_compare.h"

namespace pv {
namespace {

using test::SolidImage;

class OutputStoreTest : public ::testing::Test {
 protected:
  // Stores a solid frame of `colour` with a black overlay at p.
  void StoreSolid(QRgb colour, int p, DitherChoice dither = {}) {
    // The source control is overwritten on each call, so a test that stores several frames also
    // shows that earlier ones do not change with it.
    source.setBitmap(SolidImage(kW, kH, colour));
    StoreOutputFrame(lists, source, overlay, p, dither);
  }

  // Every colour frame has its mono twin at the same index, and both lists stand together.
  void ExpectPaired() {
    // Lists of different lengths end the helper here, before the loop asks the mono list for a
    // frame it lacks. This leaves only the helper; the calling test runs on.
    ASSERT_EQ(colour.bitmapListCount(), mono.bitmapListCount());
    EXPECT_EQ(colour.bitmapListIndex(), mono.bitmapListIndex());
    for (int i = 0; i < colour.bitmapListCount(); ++i) {
      TLEAD expected;
      expected.setBitmap(colour.bitmapListItem(i));
      // The expected frame uses the default dithering, so this check fits frames stored with the
      // default, or in the panel greys, which come out the same under every choice.
      ToMonochrome(expected, DitherChoice{});
      EXPECT_IMAGES_EQ(mono.bitmapListItem(i), expected.bitmap()) << "frame " << i;
      EXPECT_EQ(mono.bitmapListItem(i).colorCount(), 4);
    }
  }

  // Colour frames as their first pixels, for order checks.
  std::vector<QRgb> ColourOrder() const {
    // The first dot stands for the whole frame, which holds only for solid frames. The mask drops
    // alpha so that the values compare with kA to kD.
    std::vector<QRgb> out;
    for (int i = 0; i < colour.bitmapListCount(); ++i)
      out.push_back(colour.bitmapListItem(i).pixel(0, 0) & 0xFFFFFF);
    return out;
  }

  static constexpr int kW = 8;
  static constexpr int kH = 4;
  // The panel greys convert to themselves under every dithering: easy to recognise in the mono list.
  static constexpr QRgb kA = 0x000000, kB = 0x555555, kC = 0xAAAAAA, kD = 0xFFFFFF;

  TLEAD colour, mono, grWk, source, overlay;
  // Declared after the controls it is made from, as members are initialised in the order of
  // declaration.
  OutputLists lists{colour, mono, grWk};

  // A black overlay adds nothing, so a stored frame equals its source unless a test sets another
  // overlay.
  void SetUp() override { overlay.setBitmap(SolidImage(kW, kH, 0x000000)); }
};

TEST_F(OutputStoreTest, StoringIntoEmptyListsMakesListsOfOne) {
  const QImage picture = SolidImage(kW, kH, qRgb(12, 200, 99));
  source.setBitmap(picture);
  StoreOutputFrame(lists, source, overlay, 0, DitherChoice{});
  EXPECT_EQ(colour.bitmapListCount(), 1);
  EXPECT_EQ(mono.bitmapListCount(), 1);
  EXPECT_EQ(colour.bitmapListIndex(), 0);
  EXPECT_EQ(mono.bitmapListIndex(), 0);
  EXPECT_IMAGES_EQ(colour.bitmap(), picture);  // black overlay: unchanged
  EXPECT_EQ(mono.bitmapBits(), 2);
  EXPECT_IMAGES_EQ(source.bitmap(), picture);  // the source keeps its own picture
  ExpectPaired();

  StoreOutputFrame(lists, source, overlay, 1, DitherChoice{});  // later stores add to the lists
  EXPECT_EQ(colour.bitmapListCount(), 2);
  ExpectPaired();
}

TEST_F(OutputStoreTest, OverlayIsAddedSaturating) {
  source.setBitmap(SolidImage(kW, kH, qRgb(100, 50, 200)));
  overlay.setBitmap(SolidImage(kW, kH, qRgb(200, 10, 100)));
  // Each channel is added by itself and stops at 255: 100 + 200 and 200 + 100 both give 255, while
  // 50 + 10 gives 60.
  StoreOutputFrame(lists, source, overlay, 0, DitherChoice{});
  EXPECT_IMAGES_EQ(colour.bitmap(), SolidImage(kW, kH, qRgb(255, 60, 255)));
  ExpectPaired();
}

TEST_F(OutputStoreTest, OverlayCoversOnlyTheSourceSize) {
  // A larger overlay adds within the source's own size; the stored frame keeps that size.
  source.setBitmap(SolidImage(4, 2, qRgb(10, 10, 10)));
  overlay.setBitmap(SolidImage(10, 10, qRgb(5, 6, 7)));
  StoreOutputFrame(lists, source, overlay, 0, DitherChoice{});
  EXPECT_IMAGES_EQ(colour.bitmap(), SolidImage(4, 2, qRgb(15, 16, 17)));
}

TEST_F(OutputStoreTest, MissingOverlayOrSource) {
  overlay.clearBitmapList();
  const QImage picture = SolidImage(kW, kH, qRgb(1, 2, 3));
  source.setBitmap(picture);
  StoreOutputFrame(lists, source, overlay, 0, DitherChoice{});
  EXPECT_IMAGES_EQ(colour.bitmap(), picture);

  // A source without a picture stores nothing, so the count stays at the one frame from above.
  TLEAD nothing;
  StoreOutputFrame(lists, nothing, overlay, 0, DitherChoice{});
  EXPECT_EQ(colour.bitmapListCount(), 1);
  ExpectPaired();
}

TEST_F(OutputStoreTest, InsertsAtPositionAndSelectsIt) {
  StoreSolid(kA, 0);
  StoreSolid(kB, 1);
  EXPECT_EQ(colour.bitmapListIndex(), 1);
  // Storing inserts and does not replace: [A, B] becomes [C, A, B], and D at 2 then gives [C, A,
  // D, B].
  StoreSolid(kC, 0);
  EXPECT_EQ(colour.bitmapListIndex(), 0);
  StoreSolid(kD, 2);
  EXPECT_EQ(colour.bitmapListIndex(), 2);
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kC, kA, kD, kB}));
  ExpectPaired();

  // Positions beyond the list append, and the appended frame is current.
  StoreSolid(kB, 99);
  EXPECT_EQ(colour.bitmapListCount(), 5);
  EXPECT_EQ(colour.bitmapListIndex(), 4);
  // A negative position appends as well, and the index follows to the new last frame.
  StoreSolid(kA, -1);
  EXPECT_EQ(colour.bitmapListIndex(), 5);
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kC, kA, kD, kB, kB, kA}));
  ExpectPaired();
}

TEST_F(OutputStoreTest, MonoFramesTakeTheDitheringChoice) {
  QImage gradient(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) gradient.setPixel(x, y, qRgb(x * 30 + y * 3, 0, 0));
  source.setBitmap(gradient);
  // Most reds of the gradient lie off the panel levels, so the result depends on the method. The
  // expected frame is made with the same method, which ExpectPaired would not use.
  StoreOutputFrame(lists, source, overlay, 0, DitherMethod::kNearest);
  TLEAD expected;
  expected.setBitmap(gradient);
  ToMonochrome(expected, DitherMethod::kNearest);
  EXPECT_IMAGES_EQ(mono.bitmap(), expected.bitmap());
}

TEST_F(OutputStoreTest, DuplicateCopiesIntoBothListsAndSelectsTheCopy) {
  StoreSolid(kA, 0);
  StoreSolid(kB, 1);
  StoreSolid(kC, 2);
  // The arguments are the frame to copy and the position for the copy, counted before it is
  // inserted: in [A, B, C], frame 0 goes in front of C.
  DuplicateOutputFrame(lists, 0, 2);
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kA, kB, kA, kC}));
  EXPECT_EQ(colour.bitmapListIndex(), 2);
  ExpectPaired();

  DuplicateOutputFrame(lists, 3, 0);  // copy of the last before the first
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kC, kA, kB, kA, kC}));
  EXPECT_EQ(colour.bitmapListIndex(), 0);
  ExpectPaired();

  DuplicateOutputFrame(lists, 2, 5);  // at the end
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kC, kA, kB, kA, kC, kB}));
  EXPECT_EQ(colour.bitmapListIndex(), 5);
  ExpectPaired();

  DuplicateOutputFrame(lists, 6, 0);  // no frame 6: nothing
  DuplicateOutputFrame(lists, -1, 0);
  EXPECT_EQ(colour.bitmapListCount(), 6);
  ExpectPaired();
}

TEST_F(OutputStoreTest, DuplicateOnEmptyListsDoesNothing) {
  DuplicateOutputFrame(lists, 0, 0);
  EXPECT_FALSE(colour.hasBitmapList());
  EXPECT_FALSE(mono.hasBitmapList());
}

TEST_F(OutputStoreTest, DeleteRemovesFromBothLists) {
  StoreSolid(kA, 0);
  StoreSolid(kB, 1);
  StoreSolid(kC, 2);
  StoreSolid(kD, 3);
  // Both lists start from the same known index, as the stores above left the last frame current.
  colour.setBitmapListIndex(0);
  mono.setBitmapListIndex(0);

  DeleteOutputFrame(lists, 1);
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kA, kC, kD}));
  ExpectPaired();

  DeleteOutputFrame(lists, 2);  // the last
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kA, kC}));
  // The deleted frame was the last, so the index falls back to the new last one and does not point
  // past the end.
  EXPECT_EQ(colour.bitmapListIndex(), 1);
  ExpectPaired();

  DeleteOutputFrame(lists, 2);  // not a frame: nothing
  DeleteOutputFrame(lists, -1);
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kA, kC}));

  DeleteOutputFrame(lists, 0);
  // After the first deletion the remaining frame has moved to 0, so the same call removes it and
  // empties both lists.
  DeleteOutputFrame(lists, 0);
  EXPECT_FALSE(colour.hasBitmapList());
  EXPECT_FALSE(mono.hasBitmapList());

  StoreSolid(kB, 0);  // the emptied lists take frames again
  EXPECT_EQ(colour.bitmapListCount(), 1);
  ExpectPaired();
}

TEST_F(OutputStoreTest, MixedEditsKeepTheListsPaired) {
  const QRgb greys[] = {kA, kB, kC, kD};
  for (int step = 0; step < 30; ++step) {
    const int count = colour.bitmapListCount();
    // Each round of five steps stores twice, duplicates, deletes and stores at the end, a gain of
    // three frames, so 30 steps end with 18. The remainders by count + 1 let new frames go
    // anywhere up to the end, and those by count pick existing frames only.
    switch (step % 5) {
      case 0:
      case 1:
        StoreSolid(greys[step % 4], count == 0 ? 0 : (step * 7) % (count + 1));
        break;
      case 2:
        DuplicateOutputFrame(lists, count == 0 ? 0 : step % count, (step * 3) % (count + 1));
        break;
      case 3:
        DeleteOutputFrame(lists, count == 0 ? 0 : (step * 5) % count);
        break;
      default:
        StoreSolid(greys[(step + 1) % 4], count);
        break;
    }
    ExpectPaired();
    // A failed check inside ExpectPaired does not end this loop, so it is stopped here at the
    // first step that broke the pairing.
    ASSERT_FALSE(HasFailure()) << "after step " << step;
  }
  EXPECT_GT(colour.bitmapListCount(), 0);
}

TEST_F(OutputStoreTest, ClearDropsBothLists) {
  StoreSolid(kA, 0);
  StoreSolid(kB, 1);
  ClearOutputFrames(lists);
  EXPECT_FALSE(colour.hasBitmapList());
  EXPECT_FALSE(mono.hasBitmapList());
  EXPECT_EQ(mono.bitmapListCount(), 0);
}

}  // namespace
}  // namespace pv

namespace pv {
namespace {

// A 2-bit frame whose dots are all at one level.
QImage LevelFrame(int w, int h, int level) {
  // In an indexed image the fill value is the index itself, so level 3 shows white and level 1
  // shows 0x555555 through the panel's colour table.
  QImage frame(w, h, QImage::Format_Indexed8);
  frame.setColorTable({kPanelGreys.begin(), kPanelGreys.end()});
  frame.fill(static_cast<uint>(level));
  return frame;
}

TEST_F(OutputStoreTest, LoadedFramesAreInsertedInTheirColourAndTakeOnlyWhatWasRead) {
  StoreSolid(kA, 0);
  StoreSolid(kD, 1);
  TLEAD read;
  read.setBitmap(LevelFrame(kW, kH, 3));
  read.insertBitmapListItem(1, LevelFrame(kW, kH, 1));
  read.insertBitmapListItem(2, SolidImage(kW, kH, kC));  // not a 2-bit frame: reduced to the greys

  PanelGeometry panel;
  // Five frames are asked for at position 1 but only three were read, so the returned position is
  // 1 + 3 = 4, and the last inserted frame, 3, is current. 0x40 | 48 is 112, whose low 6 bits are
  // 48 again.
  const int next = InsertLoadedFrames(lists, read, 1, 5, 0x40 | 48, panel);  // only 6 bits count: red
  EXPECT_EQ(next, 4);                                                        // three frames were there
  EXPECT_EQ(colour.bitmapListCount(), 5);
  EXPECT_EQ(mono.bitmapListCount(), 5);
  EXPECT_EQ(mono.bitmapListIndex(), 3);
  EXPECT_EQ(colour.bitmapListIndex(), 3);
  // The colour list takes the loaded frames in plain greys; only the mono list shows them in red.
  // ExpectPaired would therefore not fit here, and the mono frames are checked one by one.
  EXPECT_EQ(ColourOrder(), (std::vector<QRgb>{kA, 0xFFFFFF, 0x555555, 0xAAAAAA, kD}));
  const std::vector<QRgb> shownRed{0xFF0000, 0x550000, 0xAA0000};  // levels 3, 1, 2 in red
  for (int i = 0; i < 3; ++i) {
    const QImage& m = mono.bitmapListItem(1 + i);
    EXPECT_EQ(m.colorCount(), 4) << i;
    EXPECT_EQ(m.pixel(0, 0) & 0xFFFFFF, shownRed[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(read.bitmapListCount(), 3);  // the read frames stay
  EXPECT_FALSE(grWk.hasBitmap());
}

}  // namespace
}  // namespace pv
