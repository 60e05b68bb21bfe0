/*
 * Makes whole animation runs from small synthetic input pictures and checks the stored colour and
 * mono frames, the input frames asked for and the failure reports. The fixture owns the inputs,
 * the output lists and the work pictures; its selector and progress callbacks record their calls,
 * so a test can compare the order of work as well as the result. Most tests add inputs, set the
 * frame numbers of the two cuts, make a run and read the lists back. A run also writes into the
 * cuts and advances the random generator, so tests that compare two runs put these back in
 * between.
 */
#include "cut/animation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/picture_memory.h"
#include "support/image_compare.h"

namespace pv {
namespace {

using test::SolidImage;

constexpr QRgb kRed = 0xFF0000u;
constexpr QRgb kBlue = 0x0000FFu;

// Input numbers are 1-based in FrameNo and 0-based in the selector and in `asked`: FrameNo 10 is
// read as inputs[9]. A method number is twice its family, plus one for the there-and-back form.
class Creation : public ::testing::Test {
 protected:
  // Input frame n (1-based) is solid in a colour that names it.
  static QRgb ColourOf(int n) { return qRgb((n * 20) % 256, 200, 255 - n * 20); }

  void MakeNumberedInputs(int count) {
    for (int n = 1; n <= count; ++n) AddInput(ColourOf(n));
  }
  void AddInput(QRgb colour) {
    // Each picture is held by pointer, so the references handed out by `select` stay valid when
    // the vector grows.
    inputs.push_back(std::make_unique<TLEAD>());
    inputs.back()->setBitmap(SolidImage(203, 55, colour));
  }

  std::optional<int> Run(int n, int method, int insertAt = 0, int w = 160, int h = 54) {
    return Create(n, method, insertAt, w, h).last;
  }
  Created Create(int n, int method, int insertAt = 0, int w = 160, int h = 54) {
    // The request refers to the fixture's own cuts, which is how source sizes found during a run
    // show up in `start` and `end` afterwards.
    const CreationRequest request{start, end, n, method, DitherChoice{}, w, h};
    return CreateAt(request, select, insertAt);
  }
  // The run made in lists of its own and put in at `insertAt` when it is made, as the document
  // commits a run (CommitRun).
  Created CreateAt(const CreationRequest& request, const FrameSelector& from, int insertAt) {
    // The run's colour and mono lists are local and only the grey work picture is shared with
    // `out`, so a failed run leaves nothing behind in the output lists.
    TLEAD runColour, runMono;
    OutputLists made{runColour, runMono, grWk};
    Created created = CreateAnimation(request, from, work, made, random, progress);
    // The last index is turned from a position in the run into one in the output lists: two frames
    // put in at 1 give 2.
    if (created.last) created.last = InsertOutputRun(out, made, insertAt);
    return created;
  }

  // A frame that is not in the output lists yet, stored ahead of a run.
  void StoreExisting(QRgb colour) {
    TLEAD frame;
    frame.setBitmap(SolidImage(160, 54, colour));
    TLEAD black;
    black.setBitmap(SolidImage(160, 54, 0));
    StoreOutputFrame(out, frame, black, colour_.bitmapListCount(), DitherChoice{});
  }

  // Reads a single dot, so it speaks for the whole frame only when the frame is solid. The mask
  // drops alpha, to compare with constants such as kRed.
  QRgb ColourAt(int i) const { return colour_.bitmapListItem(i).pixel(0, 0) & 0xFFFFFFu; }
  int Count() const { return colour_.bitmapListCount(); }

  int CountDots(int i, QRgb colour) const {
    const QImage& img = colour_.bitmapListItem(i);
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) count += (img.pixel(x, y) & 0xFFFFFFu) == colour;
    return count;
  }

  // The run as labels: S and E for frames equal to the start and end pictures, M1, M2, ... for the
  // other pictures in order of first appearance.
  std::vector<std::string> Labels(const QImage& s, const QImage& e) const {
    // Frames are told apart by their dots alone, so the start, end and middle pictures must
    // differ. Frames coloured A, B, C, B, A, with A as start and C as end, give S, M1, E, M1, S.
    std::vector<std::string> labels;
    std::vector<QImage> middles;
    for (int i = 0; i < Count(); ++i) {
      const QImage& img = colour_.bitmapListItem(i);
      if (img == s) {
        labels.push_back("S");
      } else if (img == e) {
        labels.push_back("E");
      } else {
        size_t k = 0;
        while (k < middles.size() && middles[k] != img) ++k;
        if (k == middles.size()) middles.push_back(img);
        labels.push_back("M" + std::to_string(k + 1));
      }
    }
    return labels;
  }

  // The cuts, the random generator and the grey work picture keep their state; a test that needs
  // them fresh has to set them again.
  void ResetOutput() {
    colour_.clearBitmapList();
    mono.clearBitmapList();
    asked.clear();
    progressCalls.clear();
  }

  // These holders stand before `out` and `work`, which are built from them, because members are
  // initialised in the order they are declared.
  TLEAD colour_, mono, grWk, wk1, wk2, wkCom;
  OutputLists out{colour_, mono, grWk};
  CreationWork work{wk1, wk2, wkCom};
  DissolveRandom random;
  std::vector<std::unique_ptr<TLEAD>> inputs;
  std::vector<int> asked;
  std::vector<std::pair<int, int>> progressCalls;
  FrameRect start = InitialCut(PanelGeometry{}, kStartCut);
  FrameRect end = InitialCut(PanelGeometry{}, kEndCut);
  // The index is recorded before the lookup, so a request beyond the inputs is still in `asked`
  // when at() throws.
  FrameSelector select = [this](int i) -> TLEAD& {
    asked.push_back(i);
    return *inputs.at(static_cast<size_t>(i));
  };
  CreationProgress progress = [this](int done, int total) { progressCalls.emplace_back(done, total); };
};

// The plan has to match the real requests in order and with repeats, not just as a set of frames.
TEST_F(Creation, TheFramesAskedAreKnownBeforehand) {
  MakeNumberedInputs(40);
  for (int method = 0; method < 9; ++method) {
    for (const int n : {1, 2, 3, 4, 5, 6, 9, 30}) {
      for (const bool sized : {false, true}) {
        SCOPED_TRACE(testing::Message() << "method " << method << ", " << n << " frames, sized " << sized);
        // The cuts are made anew each round because a run fills in missing source sizes, which
        // would turn the unsized case into a sized one.
        start = InitialCut(PanelGeometry{}, kStartCut);
        end = InitialCut(PanelGeometry{}, kEndCut);
        start.FrameNo = 7;
        end.FrameNo = 31;
        if (sized) start.SourceWidth = start.SourceHeight = end.SourceWidth = end.SourceHeight = 100;
        const CreationRequest request{start, end, n, method, DitherChoice{}, 160, 54};
        std::vector<int> planned;
        // The plan is taken before the run, while the cuts are still as the request found them.
        for (const FramePart& p : InputFramesAsked(request)) planned.push_back(p.frame);
        ResetOutput();
        ASSERT_TRUE(Run(n, method).has_value());
        EXPECT_EQ(planned, asked);
      }
    }
  }
}

TEST_F(Creation, ReadsOnlyThePartsItAsksFor) {
  // Noise, so that a dot read outside the parts asked for changes the output.
  const auto noise = [](int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The multiplication wraps at 32 bits. The colour is taken from the upper 24, as the low
        // bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        img.setPixel(x, y, 0xFF000000u | (seed >> 8));
      }
    return img;
  };
  for (int n = 0; n < 12; ++n) {
    inputs.push_back(std::make_unique<TLEAD>());
    inputs.back()->setBitmap(noise(n % 3 == 0 ? 640 : 400, n % 3 == 0 ? 360 : 150, 31u * n + 1));
  }
  const auto cut = [](int l, int t, int r, int b, int frame, int zoom, int sw, int sh) {
    FrameRect c;
    c.Left = l, c.Top = t, c.Right = r, c.Bottom = b, c.FrameNo = frame, c.Zoom = zoom;
    c.SourceWidth = sw, c.SourceHeight = sh;
    return c;
  };
  const struct {
    FrameRect start, end;
  } cases[] = {
      {cut(0, 0, 202, 54, 1, 100, 400, 150), cut(150, 60, 352, 114, 12, 100, 400, 150)},  // moving
      {cut(21, 9, 301, 89, 2, 200, 400, 150), cut(31, 14, 452, 133, 11, 300, 640, 360)},  // zoomed
      {cut(300, 100, 503, 155, 1, 100, 400, 150), cut(0, 0, 80, 30, 12, 100, 400, 150)},  // beyond the edge
      {cut(10, 10, 60, 30, 3, 100, 0, 0), cut(100, 40, 300, 100, 10, 100, 0, 0)},         // no sizes recorded
  };
  for (const auto& c : cases) {
    for (const int method : {0, 1, 2, 5, 6}) {
      for (const int frames : {1, 3, 30}) {
        SCOPED_TRACE(testing::Message() << "start " << c.start.Left << "," << c.start.Top << " method "
                                        << method << ", " << frames << " frames");
        start = c.start;
        end = c.end;
        const CreationRequest request{start, end, frames, method, DitherChoice{}, 160, 54};
        // Worked out before the run, because the cuts may gain source sizes during it and then ask
        // for different parts.
        const std::vector<FramePart> parts = InputFramesAsked(request);
        ResetOutput();
        start = c.start;
        end = c.end;
        const DissolveRandom seed = random;  // the dissolve's picks are made again the same
        ASSERT_TRUE(Run(frames, method).has_value());
        std::vector<QImage> whole;
        for (int i = 0; i < Count(); ++i) whole.push_back(colour_.bitmapListItem(i));

        // The same run from pictures black outside the parts asked for.
        std::vector<TLEAD> blacked(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          const QImage full = inputs[i]->bitmap();
          // An input with no part asked for gives an empty rectangle and stays wholly black, so
          // reading it at all would show up in the output.
          const QRect keep = PixelsOf(parts, static_cast<int>(i), full.size());
          QImage part(full.size(), full.format());
          part.fill(0);
          for (int y = keep.top(); y <= keep.bottom() && !keep.isEmpty(); ++y)
            for (int x = keep.left(); x <= keep.right(); ++x) part.setPixel(x, y, full.pixel(x, y));
          blacked[i].setBitmap(part);
        }
        ResetOutput();
        start = c.start;
        end = c.end;
        // The dissolve must pick the same dots as in the first run; otherwise the frames would
        // differ for a reason that has nothing to do with the parts read.
        random = seed;
        const CreationRequest partial{start, end, frames, method, DitherChoice{}, 160, 54};
        // This run is written straight into `out`, which has just been cleared, so no separate
        // insertion is needed.
        ASSERT_TRUE(CreateAnimation(
                        partial, [&](int i) -> TLEAD& { return blacked.at(static_cast<std::size_t>(i)); },
                        work, out, random)
                        .last.has_value());
        // Asserted because the loop below uses the same index for both sets of frames.
        ASSERT_EQ(Count(), static_cast<int>(whole.size()));
        for (int i = 0; i < Count(); ++i)
          EXPECT_IMAGES_EQ(colour_.bitmapListItem(i), whole[static_cast<std::size_t>(i)]);
      }
    }
  }
}

TEST_F(Creation, ZoomPanCutsMiddleFramesFromTheFramesBetween) {
  MakeNumberedInputs(10);
  start.FrameNo = 1;
  end.FrameNo = 10;
  EXPECT_EQ(Run(5, 0), 4);
  // Start, frame 1 for the unrecorded source sizes, the middle frames 3, 6 and 8, then the end: in
  // the order of the input.
  EXPECT_EQ(asked, (std::vector<int>{0, 0, 2, 5, 7, 9}));
  ASSERT_EQ(Count(), 5);
  ASSERT_EQ(mono.bitmapListCount(), 5);
  // These are 1-based frame numbers. Five steps from 1 to 10 lie 2.25 apart, at 1, 3.25, 5.5, 7.75
  // and 10, which the run takes as 1, 3, 6, 8 and 10.
  const std::vector<int> expected{1, 3, 6, 8, 10};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ColourAt(i), ColourOf(expected[i]) & 0xFFFFFFu) << i;
  // InitialCut left the source sizes unrecorded; the run has filled them in from the 203 x 55
  // inputs.
  EXPECT_EQ(start.SourceWidth, 203);
  EXPECT_EQ(end.SourceHeight, 55);
  // Both lists end up positioned on the last frame of the run.
  EXPECT_EQ(mono.bitmapListIndex(), 4);
  EXPECT_EQ(colour_.bitmapListIndex(), 4);
}

TEST_F(Creation, RunsFollowTheOneWayAndThereAndBackTables) {
  MakeNumberedInputs(10);
  start.FrameNo = 1;
  end.FrameNo = 10;
  // Keyed by the number of frames, with the one-way run first and there and back second. From
  // three frames on, the way back mirrors the way out: an odd count shows the end once, an even
  // count twice, as in S, M1, E, E, M1, S for six.
  const std::map<int, std::pair<std::vector<std::string>, std::vector<std::string>>> table = {
      {1, {{"S"}, {"S"}}},
      {2, {{"S", "E"}, {"S", "E"}}},
      {3, {{"S", "M1", "E"}, {"S", "E", "S"}}},
      {4, {{"S", "M1", "M2", "E"}, {"S", "E", "E", "S"}}},
      {5, {{"S", "M1", "M2", "M3", "E"}, {"S", "M1", "E", "M1", "S"}}},
      {6, {{"S", "M1", "M2", "M3", "M4", "E"}, {"S", "M1", "E", "E", "M1", "S"}}},
      {7, {{"S", "M1", "M2", "M3", "M4", "M5", "E"}, {"S", "M1", "M2", "E", "M2", "M1", "S"}}},
      {8, {{"S", "M1", "M2", "M3", "M4", "M5", "M6", "E"}, {"S", "M1", "M2", "E", "E", "M2", "M1", "S"}}},
  };
  const QImage s = SolidImage(160, 54, ColourOf(1));
  const QImage e = SolidImage(160, 54, ColourOf(10));
  for (const auto& [n, runs] : table) {
    for (int method : {0, 1}) {
      ResetOutput();
      const auto& expected = method == 0 ? runs.first : runs.second;
      EXPECT_EQ(Run(n, method), n - 1) << "N " << n << " method " << method;
      EXPECT_EQ(Labels(s, e), expected) << "N " << n << " method " << method;
      ASSERT_EQ(mono.bitmapListCount(), n);
      // Copies in the mono list are the mono frames of their originals.
      if (method == 1 && n >= 3) {
        EXPECT_TRUE(mono.bitmapListItem(n - 1) == mono.bitmapListItem(0)) << "N " << n;
      }
      if (method == 1 && n >= 5) {
        EXPECT_TRUE(mono.bitmapListItem(n - 2) == mono.bitmapListItem(1)) << "N " << n;
      }
      // Progress after each stored frame.
      ASSERT_EQ(static_cast<int>(progressCalls.size()), n);
      for (int i = 0; i < n; ++i) EXPECT_EQ(progressCalls[static_cast<size_t>(i)], std::make_pair(i + 1, n));
    }
  }
}

TEST_F(Creation, WipeDownAddsBandsOfRows) {
  AddInput(qRgb(255, 0, 0));
  AddInput(qRgb(0, 0, 255));
  end.FrameNo = 2;
  Run(4, 4);  // step 54 / 3 = 18
  ASSERT_EQ(Count(), 4);
  // Frames 2 and 3 have 18 and 36 rows of the end picture over the start picture; the last 18 rows
  // arrive with the end frame.
  for (int i : {1, 2}) {
    QImage expected = SolidImage(160, 54, qRgb(255, 0, 0));
    for (int y = 0; y < 18 * i; ++y)
      for (int x = 0; x < 160; ++x) expected.setPixel(x, y, qRgb(0, 0, 255));
    EXPECT_IMAGES_EQ(colour_.bitmapListItem(i), expected) << "frame " << i + 1;
  }
  EXPECT_IMAGES_EQ(colour_.bitmapListItem(3), SolidImage(160, 54, qRgb(0, 0, 255)));
}

TEST_F(Creation, WipeRightAddsBandsOfColumns) {
  AddInput(qRgb(255, 0, 0));
  AddInput(qRgb(0, 0, 255));
  end.FrameNo = 2;
  Run(6, 6);  // step 160 / 5 = 32
  ASSERT_EQ(Count(), 6);
  // The fourth middle frame reaches column 128, which leaves the last 32 columns to the end frame.
  for (int i = 1; i <= 4; ++i) {
    QImage expected = SolidImage(160, 54, qRgb(255, 0, 0));
    for (int y = 0; y < 54; ++y)
      for (int x = 0; x < 32 * i; ++x) expected.setPixel(x, y, qRgb(0, 0, 255));
    EXPECT_IMAGES_EQ(colour_.bitmapListItem(i), expected) << "frame " << i + 1;
  }
}

TEST_F(Creation, DissolveChangesItsShareOfDotsPerFrame) {
  AddInput(qRgb(255, 0, 0));
  AddInput(qRgb(0, 0, 255));
  end.FrameNo = 2;
  Run(3, 2);
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(CountDots(1, kBlue), 4320);  // (1 + 8640) div 2
  EXPECT_EQ(CountDots(1, kRed), 8640 - 4320);
  EXPECT_EQ(CountDots(0, kRed), 8640);
  EXPECT_EQ(CountDots(2, kBlue), 8640);

  // 90 frames: k = (88 + 8640) div 89 = 98 more dots in every middle frame; none is changed twice.
  ResetOutput();
  Run(90, 2);
  ASSERT_EQ(Count(), 90);
  // 8640 / 89 is a little over 97 and is rounded up to 98. The 88 middle frames then change 8624
  // dots, still within the panel, and the end frame brings the remaining 16. A dot picked twice
  // would make a count fall short.
  for (int j = 1; j <= 88; ++j) EXPECT_EQ(CountDots(j, kBlue), 98 * j) << "middle frame " << j;
  EXPECT_EQ(CountDots(89, kBlue), 8640);
}

TEST_F(Creation, DissolveOnATinyPanelEnds) {
  AddInput(qRgb(255, 0, 0));
  AddInput(qRgb(0, 0, 255));
  end.FrameNo = 2;
  // The panel has eight dots, fewer than the run has middle frames, so the unchanged dots run out
  // early. The run must still finish and store all 90 frames instead of searching on for a free
  // dot.
  EXPECT_EQ(Run(90, 3, 0, 4, 2), 89);
  EXPECT_EQ(Count(), 90);
  EXPECT_EQ(mono.bitmapListCount(), 90);
}

TEST_F(Creation, StillPictureStoresTheStartCutOnly) {
  AddInput(qRgb(255, 0, 0));
  AddInput(qRgb(0, 0, 255));
  end.FrameNo = 2;
  EXPECT_EQ(Run(1, 4), 0);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(ColourAt(0), kRed);
  // The end picture is asked for as well, although no frame of it is stored.
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));
}

TEST_F(Creation, InsertsBeforeOrAfterExistingFrames) {
  AddInput(qRgb(255, 0, 0));
  AddInput(qRgb(0, 0, 255));
  end.FrameNo = 2;
  constexpr QRgb kGreen = 0x00FF00u;
  struct Case {
    // `last` is the insertion point plus the frames really stored, less one: method 8 asked for
    // four frames stores two, so at 0 it gives 1.
    int method, n, insertAt, last;
    std::vector<QRgb> run;
  };
  const std::vector<Case> cases = {
      {0, 2, 0, 1, {kRed, kBlue, kGreen}},  // before the current frame: it moves behind the run
      {0, 2, 1, 2, {kGreen, kRed, kBlue}},  // after it
      {1, 4, 0, 3, {kRed, kBlue, kBlue, kRed, kGreen}},
      // A method without middle frames leaves no gap: the end frame follows the start frame.
      {8, 4, 0, 1, {kRed, kBlue, kGreen}},
      {9, 6, 0, 3, {kRed, kBlue, kBlue, kRed, kGreen}},
  };
  for (const Case& c : cases) {
    ResetOutput();
    StoreExisting(qRgb(0, 255, 0));
    EXPECT_EQ(Run(c.n, c.method, c.insertAt), c.last) << "method " << c.method << " N " << c.n;
    ASSERT_EQ(Count(), static_cast<int>(c.run.size()));
    ASSERT_EQ(mono.bitmapListCount(), Count());
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(ColourAt(i), c.run[static_cast<size_t>(i)]) << i;
  }
}

TEST_F(Creation, AnInputFrameWithoutAPictureFailsTheRunAndInsertsNothing) {
  MakeNumberedInputs(10);
  start.FrameNo = 1;
  end.FrameNo = 10;
  // A holder that never receives a picture stands in for an input frame that could not be decoded.
  TLEAD missing;
  constexpr QRgb kGreen = 0x00FF00u;
  struct Case {
    int method, n, missingFrame;  // 0-based input frame that has no picture
  };
  // Zoom-pan N = 5 selects 0, 9, 0, then 2, 5 and 7; there and back N = 7 selects 0, 9, 0, 3, 6.
  const Case cases[] = {{0, 5, 0}, {0, 5, 9}, {0, 5, 5}, {0, 5, 7}, {1, 7, 6}, {2, 5, 9}, {4, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " N " << c.n << " missing " << c.missingFrame);
    ResetOutput();
    StoreExisting(qRgb(0, 255, 0));
    StoreExisting(qRgb(255, 0, 0));
    // Both lists are moved to their first frame so that the checks at the end can tell an
    // untouched position from one moved to the last frame.
    colour_.setBitmapListIndex(0);
    mono.setBitmapListIndex(0);
    const QImage monoBefore = mono.bitmapListItem(1);
    const FrameSelector failing = [&](int i) -> TLEAD& {
      asked.push_back(i);
      return i == c.missingFrame ? missing : *inputs.at(static_cast<size_t>(i));
    };
    const CreationRequest request{start, end, c.n, c.method, DitherChoice{}, 160, 54};
    // Inserting at 1 aims between the two existing frames, so a partly inserted run would change
    // the count or push the red frame back.
    const Created made = CreateAt(request, failing, 1);
    EXPECT_EQ(made.last, std::nullopt);
    // The failure counts input frames from 1, while the selector counts from 0.
    EXPECT_EQ(made.failure.inputFrame, c.missingFrame + 1) << "the failure names the frame";
    EXPECT_EQ(made.failure.reasonKey, QStringLiteral("FrameNotDecoded"));
    EXPECT_EQ(asked.back(), c.missingFrame) << "the run stops at the frame";
    ASSERT_EQ(Count(), 2);
    ASSERT_EQ(mono.bitmapListCount(), 2);
    EXPECT_EQ(ColourAt(0), kGreen);
    EXPECT_EQ(ColourAt(1), kRed);
    EXPECT_EQ(mono.bitmapListItem(1), monoBefore);
    EXPECT_EQ(colour_.bitmapListIndex(), 0);
    EXPECT_EQ(mono.bitmapListIndex(), 0);
  }
}

TEST_F(Creation, APictureThatCannotBeMadeFailsTheRunAndInsertsNothing) {
  MakeNumberedInputs(10);
  start.FrameNo = 1;
  end.FrameNo = 10;
  // Every family, one way and there and back, failing on the panel-sized pictures every run makes.
  constexpr qint64 kPanelDots = 160 * 54;
  for (const int method : {0, 1, 2, 4, 6}) {
    SCOPED_TRACE(testing::Message() << "method " << method);
    ResetOutput();
    StoreExisting(qRgb(0, 255, 0));
    Created made;
    {
      // The fault lives only in this block, so the checks and the closing run without it can make
      // pictures again.
      const PictureAllocationFault fault(kPanelDots);
      made = Create(5, method, 1);
    }
    EXPECT_EQ(made.last, std::nullopt);
    EXPECT_EQ(made.failure.reasonKey, QStringLiteral("NoMemory"));
    // Input frames are numbered from 1, so 0 says that no input frame is to blame.
    EXPECT_EQ(made.failure.inputFrame, 0);
    // Widened before multiplying, so that the product of two int sizes cannot overflow.
    EXPECT_GE(qint64{made.failure.picture.width()} * made.failure.picture.height(), kPanelDots);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(mono.bitmapListCount(), 1);
    EXPECT_EQ(ColourAt(0), 0x00FF00u);
  }
  ResetOutput();
  EXPECT_EQ(Run(5, 0), 4) << "the same run without the fault";
}

// Without a stable choice the mono frames are made on several threads: every number of threads
// gives the frames ToMonochrome makes of the colour frames one by one, the work holder as one
// thread leaves it, and a there-and-back run's repeated frames too.
TEST_F(Creation, MonoFramesAreTheSameOnOneAndManyThreads) {
  inputs.push_back(std::make_unique<TLEAD>());
  // Gradients give the dithering many levels to work on, so the mono frames depend on the method
  // far more than solid pictures would.
  inputs.back()->setBitmap(test::GradientImage(203, 55, 1));
  inputs.push_back(std::make_unique<TLEAD>());
  inputs.back()->setBitmap(test::GradientImage(203, 55, 2));
  end.FrameNo = 2;
  for (const DitherChoice dither :
       {DitherChoice{DitherMethod::kOptimised}, DitherChoice{DitherMethod::kBurkes, true}}) {
    SCOPED_TRACE(static_cast<int>(dither.method));
    std::vector<QImage> reference;
    QImage referenceWork;
    // One thread has to come first: that round fills the reference frames and work picture the
    // other rounds are compared with.
    for (int threads : {1, 4, 0}) {
      SCOPED_TRACE(threads);
      ResetOutput();
      // A fresh generator starts from the same seed, so each round dissolves the same dots and any
      // difference comes from the threads.
      random = DissolveRandom{};
      const CreationRequest request{start, end, 9, kDissolve * 2 + 1, dither, 160, 54, threads};
      ASSERT_TRUE(CreateAnimation(request, select, work, out, random).last.has_value());
      ASSERT_EQ(mono.bitmapListCount(), 9);
      if (threads == 1) {
        for (int i = 0; i < 9; ++i) {
          TLEAD one;
          one.setBitmap(colour_.bitmapListItem(i));
          // Each colour frame is converted again on its own, which ties the reference to
          // ToMonochrome and not merely to an earlier run.
          ToMonochrome(one, dither);
          EXPECT_IMAGES_EQ(mono.bitmapListItem(i), one.bitmap()) << "frame " << i;
          reference.push_back(mono.bitmapListItem(i));
        }
        referenceWork = grWk.bitmap();
        continue;
      }
      for (int i = 0; i < 9; ++i)
        EXPECT_IMAGES_EQ(mono.bitmapListItem(i), reference[static_cast<size_t>(i)]) << i;
      EXPECT_IMAGES_EQ(grWk.bitmap(), referenceWork);
      EXPECT_EQ(grWk.bitmapBits(), 2);
    }
  }
}

// The limit applies to the sum of both numbers: 84 + 6 = 90 still fits, 85 + 6 = 91 does not.
TEST(CreationLimit, NinetyFramesAtMost) {
  EXPECT_FALSE(TooManyFrames(0, 90));
  EXPECT_FALSE(TooManyFrames(84, 6));
  EXPECT_TRUE(TooManyFrames(85, 6));
  EXPECT_TRUE(TooManyFrames(90, 1));
}

// The thread test above relies on this when it assigns a new generator before each round.
TEST(DissolveRandomTest, FixedSeedRepeats) {
  DissolveRandom a;
  DissolveRandom b;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next(), b.next());
}

}  // namespace
}  // namespace pv
