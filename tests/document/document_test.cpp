// The document's commands in halves (made apart, committed after) against the same commands done in
// place, and its panel file load and save.
#include "document/document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <limits>

#include "effects/effects.h"
#include "imaging/picture_memory.h"
#include "output/output_store.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/image_compare.h"

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

// A picture whose red rises and blue falls from left to right, while green is shifted by the index
// and the row so that frames differ from each other. At width 160, x = 80 gives v = 80 * 255 / 159
// = 128, and with index 1 and row 0 green is 165. The width has to be at least 2, or the division
// by width - 1 fails.
QImage Ramp(int index, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = x * 255 / (width - 1);
      picture.setPixel(x, y, qRgb(v, (v + index * 37 + y) % 256, 255 - v));
    }
  return picture;
}

// n output frames made from ramps, as the creation stores them.
void Fill(Document& doc, int n, DitherChoice dither = {}) {
  TLEAD source;
  const TLEAD overlay;
  for (int i = 0; i < n; ++i) {
    source.clearBitmapList();
    source.setBitmap(Ramp(i, doc.Panel().width, doc.Panel().height));
    OutputLists lists = DocumentTestAccess::Outputs(doc);
    // The current output count is passed as the position, so each frame goes behind those already
    // stored. The overlay holds no picture.
    StoreOutputFrame(lists, source, overlay, doc.OutputCount(), dither);
  }
}

// Takes the pictures out of the holder. QImage copies on write, so a vector taken before a command
// still shows the old frames after it.
std::vector<QImage> Frames(const TLEAD& list) { return HolderPictures::Of(list).pictures; }

void ExpectSameFrames(const TLEAD& actual, const TLEAD& expected) {
  // A failed ASSERT leaves this helper but not the test that called it. Comparing the counts first
  // keeps the loop inside both lists.
  ASSERT_EQ(actual.bitmapListCount(), expected.bitmapListCount());
  for (int i = 0; i < expected.bitmapListCount(); ++i)
    EXPECT_IMAGES_EQ(actual.bitmapListItem(i), expected.bitmapListItem(i)) << "frame " << i;
  EXPECT_EQ(actual.bitmapListIndex(), expected.bitmapListIndex());
}

// Runs each effect on two equal documents: on reference straight in the lists, on doc through
// input, build and commit. Both have to end with the same colour and mono frames, and undoing has
// to bring doc's old frames back.
TEST(DocumentEffect, MadeApartAndCommittedEqualsTheEffectInPlaceAndCanBeUndone) {
  struct Case {
    int effect, strength;
    DitherMethod dither;
  };
  // Effects 1 and 2 are given a strength, one raising and one lowering; the others get 0. Each
  // case has its own dither method, so a method lost on the way to the commit would show in the
  // mono frames.
  for (const Case c : {Case{1, 400, DitherMethod::kBurkes}, Case{2, -300, DitherMethod::kOrdered},
                       Case{4, 0, DitherMethod::kJarvis}, Case{6, 0, DitherMethod::kAtkinson},
                       Case{0, 0, DitherMethod::kNearest}}) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect << ", dither " << static_cast<int>(c.dither));
    Document doc, reference;
    Fill(doc, 4);
    Fill(reference, 4);
    doc.SelectOutputFrame(1);
    const std::vector<QImage> before = Frames(doc.Colour());

    // The in-place route: snapshot, then every frame changed in the lists themselves.
    DocumentTestAccess::Snapshot(reference, 0, 4);
    OutputLists lists = DocumentTestAccess::Outputs(reference);
    TLEAD wk1;
    ApplyEffectToAllFrames(lists, wk1, c.effect, c.strength, c.dither, {});

    const EffectInput input = doc.EffectInputOf(c.effect, c.strength, c.dither);
    // The build works from the input alone. The document still has its old frames until
    // CommitEffect, which the next two checks confirm.
    const std::unique_ptr<EffectRun> run = BuildEffectRun(input);
    EXPECT_EQ(Frames(doc.Colour()).size(), before.size()) << "the build changes nothing of the document";
    EXPECT_IMAGES_EQ(doc.Colour().bitmapListItem(0), before[0]);
    ASSERT_TRUE(doc.CommitEffect(*run));
    ExpectSameFrames(doc.Colour(), reference.Colour());
    ExpectSameFrames(doc.Mono(), reference.Mono());
    // Snapshot was called on reference but not on doc, so the one counted here was taken by the
    // commit itself.
    EXPECT_EQ(doc.Undo().SnapshotCount(), 1);

    EXPECT_TRUE(doc.UndoLast());
    for (int i = 0; i < 4; ++i)
      EXPECT_IMAGES_EQ(doc.Colour().bitmapListItem(i), before[static_cast<std::size_t>(i)]);
  }
}

// With no output frames a commit is refused, while applying an effect to all of none is no
// failure. Neither may leave a snapshot, or an undo would have nothing to put back.
TEST(DocumentEffect, WithoutOutputFramesNothingIsCommitted) {
  Document doc;
  EffectRun run;
  EXPECT_FALSE(doc.CommitEffect(run));
  EXPECT_FALSE(doc.ApplyEffectToAll(1, 100, DitherChoice{}).Failed());
  EXPECT_EQ(doc.Undo().SnapshotCount(), 0);
}

TEST(DocumentEffect, APictureThatCannotBeMadeIsTheFailureWithItsSize) {
  Document doc;
  Fill(doc, 2);
  Failure failed;
  {
    // The fault makes pictures of this size, 160 * 54 = 8640 dots, fail while the object lives.
    // The inner block ends it, so the last call of the test runs without it.
    const PictureAllocationFault fault(qint64{160} * 54);
    failed = doc.ApplyEffectToAll(1, 300, DitherChoice{});
  }
  EXPECT_EQ(failed.reasonKey, u"NoMemory"_s);
  EXPECT_EQ(failed.picture, QSize(160, 54));
  EXPECT_FALSE(doc.ApplyEffectToAll(1, 300, DitherChoice{}).Failed()) << "without the fault";
}

// The creation job's one failure names what stopped the work: a picture of the run, or a still the
// reader could not decode, worded as its test load words it.
TEST(DocumentCreation, TheJobsFailureNamesTheCauseThatStoppedTheWork) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The sizes lie on both sides of the panel's 160 x 54 = 8640 dots: small has 4000 and large
  // 16000. A fault at 8640 therefore spares the small still and hits the run's own picture, while
  // a fault at 16000 spares the panel and hits the large still.
  const QString small = dir.filePath(u"small.png"_s), large = dir.filePath(u"large.png"_s),
                broken = dir.filePath(u"broken.png"_s);
  ASSERT_TRUE(Ramp(0, 100, 40).save(small));
  ASSERT_TRUE(Ramp(1, 200, 80).save(large));
  QFile bad(broken);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The bytes begin like a PNG file but no picture follows, so the file exists and can be opened
  // yet does not decode.
  bad.write("\x89PNG not a picture");
  bad.close();
  const QString movie = dir.filePath(u"movie.avi"_s);
  // One stream of three 200 x 80 frames, which reaches the same 16000 dots as the large still.
  test::AviLayout layout;
  layout.streams.push_back({});
  for (int i = 0; i < 3; ++i)
    layout.streams.back().frames.push_back(Ramp(i, 200, 80).convertToFormat(QImage::Format_RGB888));
  ASSERT_TRUE(test::WriteAvi(movie, layout));
  const QSize panel(160, 54);
  // In the rows for a still the failure carries the file and input frame 0; in the movie's row it
  // carries no file but input frame 1. The run's own picture has neither.
  const struct Case {
    const char* name;
    QString file;
    qint64 faultDots;  // 0: none
    int error;
    const char16_t* reason;
    QString failedFile;
    QSize picture;
    int inputFrame;
  } cases[] = {
      {"the run's own picture", small, qint64{160} * 54, 7, u"NoMemory", {}, panel, 0},
      {"the still's picture", large, qint64{200} * 80, 7, u"NoMemory", large, QSize(200, 80), 0},
      {"a still that does not decode", broken, 0, 7, u"Damaged", broken, {}, 0},
      {"a movie's picture", movie, qint64{200} * 80, 7, u"NoMemory", {}, QSize(200, 80), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    ASSERT_FALSE(doc.ImportFileUnread(c.file, 100, true).Failed());
    // Both cuts cover the same 100 x 40 area of frame 1; end is a copy that differs in its Kind
    // alone.
    FrameRect start{0, 0, 100, 40, 1, false, kStartCut}, end = start;
    end.Kind = kEndCut;
    const std::unique_ptr<CreationJob> job = doc.CreationJobOf();
    // The job is used in a fixed order: Plan, then Run, then Outcome for the failure. The run it
    // returns goes to CommitRun, which has to refuse it and leave the document without output
    // frames.
    job->Plan({start, end, 3, 0, 0, DitherChoice{}});
    Failure failed;
    std::unique_ptr<CreationRun> run;
    {
      // A row with 0 dots gets the largest qint64 as its limit, which no picture reaches, so the
      // same code serves the case without a fault.
      const PictureAllocationFault fault(c.faultDots > 0 ? c.faultDots : std::numeric_limits<qint64>::max());
      run = job->Run();
      failed = job->Outcome();
    }
    EXPECT_FALSE(doc.CommitRun(*run));
    EXPECT_EQ(doc.OutputCount(), 0);
    EXPECT_EQ(failed.error, c.error);
    EXPECT_EQ(failed.reasonKey, QString::fromUtf16(c.reason));
    EXPECT_EQ(failed.file, c.failedFile);
    // The size is compared by its dots and as a lower bound, since the picture that failed may be
    // larger than the one named in the row. The still that does not decode has an invalid QSize
    // and skips the check.
    if (c.picture.isValid()) {
      // The products are made in qint64 so that large sizes cannot overflow an int.
      EXPECT_GE(qint64{failed.picture.width()} * failed.picture.height(), qint64{c.picture.width()} * c.picture.height());
    }
    EXPECT_EQ(failed.inputFrame, c.inputFrame)
        << "a still is named by its file, a movie's frame by its number";
  }
}

TEST(DocumentPanelFile, SavedFramesLoadBackWithTheColourCode) {
  QTemporaryDir dir;
  Document saved;
  Fill(saved, 3, DitherMethod::kNearest);
  saved.SetColourCode(27);
  const QString path = dir.filePath(QStringLiteral("three.qla"));
  ASSERT_EQ(test::SaveDocument(saved, path), 0);
  EXPECT_EQ(saved.FileControl().FileName, path);

  Document loaded;
  Fill(loaded, 1);
  // Gives the document a history, so that the count of 0 after the load shows that loading drops
  // it.
  DocumentTestAccess::Snapshot(loaded, 0, 1);
  int next = 0;
  // The three frames are inserted at position 1, behind the one already there, so next becomes 1 +
  // 3 = 4.
  ASSERT_EQ(test::LoadDocument(loaded, path, 1, &next), 0);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(loaded.Undo().SnapshotCount(), 0);
  EXPECT_EQ(loaded.MonoColorCode(), 27);
  ASSERT_EQ(loaded.OutputCount(), 4);
  EXPECT_EQ(loaded.Colour().bitmapListCount(), 4);
  // The mono frames come back as they were saved (levels), shown in the file's colour.
  TLEAD expected;
  HolderPictures::Of(saved.Mono()).Into(expected);
  for (int i = 0; i < 3; ++i) {
    // The loaded frame i stands at i + 1 because the document's own first frame stays in front.
    const QImage back = loaded.Mono().bitmapListItem(i + 1);
    const QImage original = expected.bitmapListItem(i);
    ASSERT_EQ(back.size(), original.size());
    for (int y = 0; y < back.height(); y += 7)
      for (int x = 0; x < back.width(); x += 5)
        EXPECT_EQ(back.pixelIndex(x, y), original.pixelIndex(x, y)) << i << " at " << x << "," << y;
  }
}

TEST(DocumentPanelFile, AFailedWriteOrReadGivesItsNumberAndTheFile) {
  QTemporaryDir dir;
  Document doc;
  Fill(doc, 3);
  const QString unwritable = dir.filePath(QStringLiteral("no/such/folder.qla"));
  // Saving goes in three steps: the input is taken from the document, WritePanelFile does the
  // writing, and CommitSave turns the outcome into a Failure. The folder does not exist, so the
  // write fails, but the test learns of it at the commit.
  PanelFileWrite write = doc.SaveInputOf(unwritable);
  WritePanelFile(write);
  const Failure saved = doc.CommitSave(write);
  EXPECT_EQ(saved.error, kErrorOpen);
  EXPECT_EQ(saved.file, unwritable);

  // A file cut short after its header: the count opens, the read fails and inserts nothing.
  const QString path = dir.filePath(QStringLiteral("three.qla"));
  ASSERT_EQ(test::SaveDocument(doc, path), 0);
  {
    QFile file(path);
    // Half the file still holds the header, so OpenPanelFile succeeds and gives a count, and the
    // damage is met when ReadPanelFile reaches the frames.
    ASSERT_TRUE(file.resize(file.size() / 2));
  }
  int frames = 0;
  ASSERT_FALSE(doc.OpenPanelFile(path, &frames).Failed());
  const std::unique_ptr<PanelFileRead> read = ReadPanelFile(doc.FileControl());
  // Starts at -1, so the 1 expected below has to be written by CommitLoad: after a failure it is
  // the position asked for, as nothing was inserted.
  int next = -1;
  const Failure loaded = doc.CommitLoad(*read, 1, frames, &next);
  EXPECT_TRUE(loaded.Failed());
  EXPECT_EQ(loaded.error, read->result);
  EXPECT_EQ(loaded.file, path);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(doc.OutputCount(), 3);
}

TEST(DocumentPanelFile, FramesLargerThanAPanelFileHoldsGiveTheNumberAndTheFile) {
  Document doc;
  PanelGeometry panel;
  panel.width = 300;
  // The panel has to be set before Fill, which makes its ramps in the panel's size.
  doc.SetPanel(panel);
  Fill(doc, 1);
  CustumFileControl control;
  control.SetFileName(QStringLiteral("wide.qla"));
  QByteArray bytes;
  // The bytes are built in memory, so the file name in the failure comes from the control and not
  // from a file on disk.
  const Failure failed = doc.PanelFileBytes(control, bytes);
  EXPECT_EQ(failed.error, kErrorFrameTooLarge);
  EXPECT_EQ(failed.file, QStringLiteral("wide.qla"));
}

TEST(DocumentPanelFile, OpeningGivesTheFramesThatFitAndClearsTheHistory) {
  QTemporaryDir dir;
  Document saved;
  Fill(saved, 5);
  const QString path = dir.filePath(QStringLiteral("five.qla"));
  ASSERT_EQ(test::SaveDocument(saved, path), 0);

  struct Case {
    const char* name;
    QString file;
    int outputFrames;
    int error, frames;
    LoadFailure why;
  };
  const QString empty = dir.filePath(QStringLiteral("empty.qla"));
  {
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("la");  // no frame count
  }
  // The second row fills all but two places, so of the five frames in the file 2 are reported. In
  // the last two rows the file cannot be used and the count is 0.
  const Case cases[] = {
      {"room for all", path, 0, 0, 5, LoadFailure::kNone},
      {"room for two", path, kMaxOutputFrames - 2, 0, 2, LoadFailure::kNone},
      {"missing", dir.filePath(QStringLiteral("none.qla")), 1, kErrorNotLoaded, 0, LoadFailure::kMissing},
      {"without frames", empty, 1, kErrorNotLoaded, 0, LoadFailure::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    Fill(doc, c.outputFrames);
    // A snapshot needs a frame to hold, so the row without output frames starts with no history.
    if (c.outputFrames > 0) DocumentTestAccess::Snapshot(doc, 0, 1);
    // Starts at -1 so that a reported 0 is known to have been written by the call.
    int frames = -1;
    const Failure opened = doc.OpenPanelFile(c.file, &frames);
    EXPECT_EQ(opened.Failed() ? opened.error : 0, c.error);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(opened.reasonKey, LoadFailureKey(c.why));
    EXPECT_EQ(opened.file, opened.Failed() ? c.file : QString());
    EXPECT_EQ(doc.Undo().SnapshotCount(), 0);
    // Opening counts the frames but inserts none, so the outputs stay as they were, after a
    // success and after a failure alike.
    EXPECT_EQ(doc.OutputCount(), c.outputFrames);
  }
}

// Every intent method against the rules it keeps: what it tells the views, whether the undo
// history survives it, and the output frames it leaves.
TEST(DocumentCommands, EachTellsWhatItChangedAndKeepsTheUndoRule) {
  using Change = DocumentChange;
  struct Case {
    const char* name;
    std::function<void(Document&)> run;
    DocumentChanges told;
    int undoAfter;     // snapshots after the command (one before)
    int outputsAfter;  // of three
  };
  // The lambdas below hold this stamp by reference, so it has to live as long as the table.
  const TextStamp text{{QStringLiteral("A")}, TextStyle{}, 0, 2, 2};
  // Deleting or clearing frames, declining a creation and lacking room drop the history, even when
  // no frame goes, as in the delete past the end. A stamp adds a snapshot, 1 to 2. Selections,
  // cuts, colour and inputs leave it alone. With three frames present a run of 87 fits, making 90,
  // and one of 88 does not.
  const Case cases[] = {
      {"delete a frame", [](Document& d) { d.DeleteOutputFrame(1); }, Change::kOutputs | Change::kUndo, 0, 2},
      {"delete past the end", [](Document& d) { d.DeleteOutputFrame(7); }, Change::kUndo, 0, 3},
      {"clear the frames", [](Document& d) { d.ClearOutputFrames(); }, Change::kOutputs | Change::kUndo, 0,
       0},
      {"undo", [](Document& d) { EXPECT_TRUE(d.UndoLast()); }, Change::kOutputs | Change::kUndo, 0, 3},
      {"creation declined", [](Document& d) { d.CreationDeclined(); }, Change::kUndo, 0, 3},
      {"no room for 88", [](Document& d) { EXPECT_FALSE(d.RoomForRun(88)); }, Change::kUndo, 0, 3},
      {"room for 87", [](Document& d) { EXPECT_TRUE(d.RoomForRun(87)); }, {}, 1, 3},
      {"stamp one frame", [&text](Document& d) { EXPECT_TRUE(d.StampTextOnFrame(text)); },
       Change::kOutputs | Change::kUndo, 2, 3},
      {"stamp a range", [&text](Document& d) { EXPECT_TRUE(d.StampText(text, 1, 2)); },
       Change::kOutputs | Change::kUndo, 2, 3},
      {"colour code", [](Document& d) { d.SetColourCode(12); }, Change::kColourCode, 1, 3},
      {"select a frame", [](Document& d) { d.SelectOutputFrame(2); }, Change::kSelection, 1, 3},
      {"select no frame", [](Document& d) { d.SelectOutputFrame(3); }, {}, 1, 3},
      {"a cut", [](Document& d) { d.SetEndCut(FrameRect{}); }, Change::kCuts, 1, 3},
      {"the text frame", [](Document& d) { d.SetTextFrame(FrameRect{}); }, Change::kTextFrame, 1, 3},
      {"clear the inputs", [](Document& d) { d.ClearInputs(); }, Change::kInputs | Change::kCuts, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    Fill(doc, 3);
    DocumentTestAccess::Snapshot(doc, 0, 1);
    DocumentChanges told;
    int notices = 0;
    // Connected after Fill and Snapshot, so that what the setup reports is not counted as the
    // command's.
    QObject::connect(&doc, &Document::changed, [&](DocumentChanges what) {
      told |= what;
      ++notices;
    });
    c.run(doc);
    EXPECT_EQ(told, c.told);
    // At most one and not exactly one, because a command that changes nothing, such as selecting a
    // missing frame, sends no notice.
    EXPECT_LE(notices, 1) << "one notification a command";
    EXPECT_EQ(doc.Undo().SnapshotCount(), c.undoAfter);
    EXPECT_EQ(doc.OutputCount(), c.outputsAfter);
    EXPECT_EQ(doc.Colour().bitmapListCount(), doc.Mono().bitmapListCount()) << "the lists keep equal counts";
  }
}

TEST(DocumentCommands, SetCutsKeepTheirKindAndDeletedInputsKeepTheCutsOnExistingFrames) {
  Document doc;
  FrameRect cut;
  cut.Kind = kTextFrame;  // the setter decides the kind
  cut.FrameNo = 9;
  doc.SetStartCut(cut);
  doc.SetEndCut(cut);
  EXPECT_EQ(doc.StartCut().Kind, kStartCut);
  EXPECT_EQ(doc.EndCut().Kind, kEndCut);
  // Writes the end cut back through the general setter; the rectangle carries kEndCut, and its
  // frame number has to come through unchanged.
  doc.SetFrameRect(doc.Cut(kEndCut));
  EXPECT_EQ(doc.EndCut().FrameNo, 9);
  // No input left: both cuts go back to frame 1.
  doc.DeleteCurrentInput();
  EXPECT_EQ(doc.StartCut().FrameNo, 1);
  EXPECT_EQ(doc.EndCut().FrameNo, 1);
}

TEST(DocumentCommands, StampingOneFrameChangesOnlyItAndUndoPutsItBack) {
  Document doc;
  Fill(doc, 3, DitherMethod::kNearest);
  // StampTextOnFrame takes no frame number and works on the selected frame, so this choice decides
  // that frame 1 changes and frames 0 and 2 do not.
  doc.SelectOutputFrame(1);
  const std::vector<QImage> before = Frames(doc.Mono());
  TextStyle style;
  style.pointSize = 20;
  ASSERT_TRUE(doc.StampTextOnFrame({{QStringLiteral("WW")}, style, 0, 0, 0}));
  EXPECT_IMAGES_EQ(doc.Mono().bitmapListItem(0), before[0]);
  EXPECT_FALSE(test::ImagesMatch(doc.Mono().bitmapListItem(1), before[1]));
  EXPECT_IMAGES_EQ(doc.Mono().bitmapListItem(2), before[2]);
  ASSERT_TRUE(doc.UndoLast());
  for (int i = 0; i < 3; ++i)
    EXPECT_IMAGES_EQ(doc.Mono().bitmapListItem(i), before[static_cast<std::size_t>(i)]);
  // The stamp left a single snapshot and the first undo used it up, so a second one has nothing to
  // do and returns false.
  EXPECT_FALSE(doc.UndoLast());
}

}  // namespace
}  // namespace pv
