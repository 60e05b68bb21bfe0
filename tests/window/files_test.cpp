// The save and load commands on a real window: dialogs, file contents, insert positions, the colour
// code, cancelling and failures.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "colour/colour_conversion.h"
#include "convert_options.h"
#include "convert_run.h"
#include "dialogs/errors.h"
#include "files/custum_file_control.h"
#include "output/output_store.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "support/write_faults.h"
#include "widgets/track_bar.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Four 2-bit dots fit in a byte, so a row of 160 takes 40 bytes and 54 rows take 2160; with the 9
// bytes in front a record is 2169 bytes. An animation file has 4 more bytes before its first
// record, so three frames make 4 + 3 * 2169 = 6511.
constexpr int kRecord = 9 + 40 * 54;  // one 2-bit 160 x 54 record

// A panel-sized picture whose dots carry all four levels, in columns shifted by `index`.
QImage LevelsPicture(int index, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Levels change every 7 columns and every 9 rows: with index 0, the dot at x 7, y 9 has
      // level 1 + 1 = 2. A shift of 28 columns adds 4 and gives the same picture again, so
      // pictures whose indices differ by a multiple of 28 cannot be told apart.
      const int level = ((x + index) / 7 + y / 9) % 4;
      // Sets the alpha byte, so that the pixels are opaque whatever the top byte of the grey
      // holds.
      picture.setPixel(x, y, kPanelGreys[static_cast<size_t>(level)] | 0xFF000000u);
    }
  return picture;
}

// A 2-bit mono frame of the greys in `picture` (exact: no dithering needed for panel greys).
QImage MonoOf(const QImage& picture) {
  TLEAD lead;
  lead.setBitmap(picture);
  // Converts the picture inside `lead`, so the bitmap returned next is the indexed frame and no
  // longer the RGB one.
  ToMonochrome(lead, DitherMethod::kNearest);
  return lead.bitmap();
}

// Stores n output frames (frame i from LevelsPicture(i)) and shows frame `current`.
void FillOutputs(TForm1& f, int n, int current = 0) {
  TLEAD source;
  const TLEAD overlay;
  // Puts the frames straight into the document's lists without going through the window's
  // commands. The source holder is emptied each time, so it holds just the picture of frame i when
  // that frame is stored.
  for (int i = 0; i < n; ++i) {
    source.clearBitmapList();
    source.setBitmap(LevelsPicture(i, f.Panel().width, f.Panel().height));
    OutputLists lists = DocumentTestAccess::Outputs(f.Doc());
    StoreOutputFrame(lists, source, overlay, i, DitherMethod::kNearest);
  }
  // The order counts: the bar's range has to cover the new frames before its value is set. The bar
  // counts from 1 and the frame list from 0, so `current` 4 becomes value 5. The handler then
  // shows that frame, and the last call brings the buttons up to date.
  f.UpdateOutputRange();
  f.tbOutPre->setValue(current + 1);
  f.tbOutPreOnChange();
  f.UpdateCommandState(evOutputFrames);
}

// A panel file of the given frames (frame i = LevelsPicture(firstPattern + i)), written by the codec.
void WritePanelFile(const QString& path, int frames, int colour, int firstPattern = 100) {
  // Index -1 appends, so the file keeps the order of the patterns. Starting at pattern 100 keeps
  // the file's frames apart from the first few that FillOutputs stores, which start at 0.
  TLEAD list;
  for (int i = 0; i < frames; ++i)
    list.insertBitmapListItem(-1, MonoOf(LevelsPicture(firstPattern + i, 160, 54)));
  CustumFileControl codec;
  codec.SetFileName(path);
  codec.MonoColor = colour;
  // A failed write ends only this helper and not the test that called it, though the test is still
  // marked as failed.
  ASSERT_EQ(codec.WriteFrames(list), 0);
}

// A file that cannot be opened gives the same empty array as an empty file. That is why
// FailedSaveLeavesTheOldFile first asserts that the old contents are not empty.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dots' levels of a mono frame (palette indices).
std::vector<int> Levels(const QImage& frame) {
  std::vector<int> v;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) v.push_back(frame.pixelIndex(x, y));
  return v;
}

class FilesTest : public WindowTest {
 protected:
  TForm1& OpenWithCatalogue() {
    // The catalogue has to be in the folder before the window opens, so that the window starts
    // with its texts.
    UseShippedCatalogue();
    return Open();
  }
};

TEST_F(FilesTest, SaveOfOneFrameOffersTheStillTypeOnly) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 1);
  // Taken before the save, since a successful save moves DirImg to the folder of the chosen file.
  const QString folderBefore = f.DirImg;
  const QString path = Path(u"sub/one.qll"_s);
  ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));
  prompts.queueSaveFile(path);
  f.abbFSaveClick();
  WaitForWork(f);

  const auto calls = prompts.callsOf(PromptCall::kSaveFile);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].setup.defaultExtension, u"qll"_s);
  EXPECT_EQ(calls[0].setup.filter, f.FileTypeText[1] + u"(*.qll)|*.qll"_s);
  EXPECT_FALSE(f.FileTypeText[1].isEmpty());
  EXPECT_TRUE(calls[0].setup.confirmOverwrite);
  EXPECT_EQ(calls[0].setup.folder, folderBefore);
  EXPECT_EQ(calls[0].setup.title, u"パネルファイルの保存"_s);
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
  // Comparing as QFileInfo treats two spellings of the same folder as equal, which comparing the
  // strings would not.
  EXPECT_EQ(QFileInfo(f.DirImg), QFileInfo(Path(u"sub"_s)));
  // A still file is the bare record, without the 4 bytes that start an animation file.
  EXPECT_EQ(Bytes(path).size(), kRecord);
  // The save must leave nothing behind in the grey work holder.
  EXPECT_FALSE(DocumentTestAccess::GreyWork(f.Doc()).hasBitmapList());
}

TEST_F(FilesTest, SaveOfSeveralFramesWritesTheWhitePictureWithTheColourCode) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 3, 1);
  // Mono colour 27 (red 1, green 2, blue 3), set with the bars: the current frame shows in it.
  f.tbRed->setValue(1);
  // The blue bar stays at its starting value 3. Each colour takes two bits of the code, red
  // highest, so 1 * 16 + 2 * 4 + 3 = 27.
  f.tbGreen->setValue(2);
  ASSERT_EQ(f.Doc().MonoColorCode(), 27);
  const QString path = Path(u"three.qla"_s);
  prompts.queueSaveFile(path);
  f.abbFSaveClick();
  WaitForWork(f);

  const auto calls = prompts.callsOf(PromptCall::kSaveFile);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].setup.defaultExtension, u"qla"_s);
  EXPECT_EQ(calls[0].setup.filter, f.FileTypeText[2] + u"(*.qla)|*.qla"_s);
  // Saving goes through all three frames, yet the one on show is still index 1.
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 1);

  // What the codec writes for the same frames in their own greys, with code 27.
  const QString expectedPath = Path(u"expected.qla"_s);
  {
    // The expected file is made from the grey frames and code 27. Equal bytes therefore mean that
    // the colour on screen reached the file only as the code and did not alter the dots.
    TLEAD white;
    for (int i = 0; i < 3; ++i) white.insertBitmapListItem(-1, MonoOf(LevelsPicture(i, 160, 54)));
    CustumFileControl codec;
    codec.SetFileName(expectedPath);
    codec.MonoColor = 27;
    ASSERT_EQ(codec.WriteFrames(white), 0);
  }
  const QByteArray bytes = Bytes(path);
  // This has to hold before the loop below reads single bytes, as the last one it reads is in the
  // third record.
  ASSERT_EQ(bytes.size(), 4 + 3 * kRecord);
  EXPECT_EQ(bytes, Bytes(expectedPath));
  // Every record carries the colour code twice, at its bytes 4 and 8, and not just the first
  // record of the file.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bytes[4 + i * kRecord + 4], 27);
    EXPECT_EQ(bytes[4 + i * kRecord + 8], 27);
  }
  // The stored frames keep their colour; nothing is left in the work holder.
  EXPECT_EQ(f.Doc().Mono().bitmapPalette(3) & 0xFFFFFFu, ColourRamp(27, f.Panel())[3]);
  EXPECT_FALSE(DocumentTestAccess::GreyWork(f.Doc()).hasBitmapList());
}

TEST_F(FilesTest, SavedLevelsAreTheMonoFramesOwnWhateverTheBlueLevels) {
  UseShippedCatalogue();
  const QString expectedPath = Path(u"expected.qla"_s);
  // First pattern 0 matches the frames that FillOutputs stores, and 63 is the code of a window
  // whose bars have not been moved. One expected file serves all three blue settings.
  WritePanelFile(expectedPath, 3, 63, 0);
  // Level 3 shown as blue 100 (stored as level 1 when taken from the screen colour), and a blue of
  // two levels (levels 2 and 3 shown black).
  for (const QByteArray& blue :
       {QByteArray(), QByteArray("[Blue]\n3=100\n"), QByteArray("[Blue]\nColors=2\n")}) {
    SCOPED_TRACE(blue.toStdString());
    // The settings are read when the window opens, so the file is written first and each round
    // opens a new window.
    WriteFile(u"picvane.INI"_s, blue);
    TForm1& f = Open();
    FillOutputs(f, 3, 1);
    const QString path = Path(u"saved.qla"_s);
    prompts.queueSaveFile(path);
    f.abbFSaveClick();
    WaitForWork(f);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    EXPECT_EQ(Bytes(path), Bytes(expectedPath));
  }
}

TEST_F(FilesTest, CancelledDialogsChangeNothing) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 2);
  // With one undo snapshot recorded, the count of 1 below shows that a cancelled open dialog
  // leaves the history alone. Once a file is chosen the history is cleared, even if the load then
  // fails.
  DocumentTestAccess::Snapshot(f.Doc(), 0, 2);
  f.Doc().SelectOutputFrame(0);
  const QString folder = f.DirImg;

  f.abbFSaveClick();  // the scripted dialog chooses nothing
  WaitForWork(f);
  f.abbFLoadClick();
  WaitForWork(f);
  EXPECT_EQ(prompts.count(PromptCall::kSaveFile), 1);
  EXPECT_EQ(prompts.count(PromptCall::kOpenFile), 1);
  EXPECT_EQ(prompts.callsOf(PromptCall::kOpenFile)[0].setup.title, u"パネルファイルを開く"_s);
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 1);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 2);
  EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 2);
  EXPECT_EQ(f.DirImg, folder);
  // Looks for any panel file in the folder, whatever its name.
  EXPECT_TRUE(QDir(dir.path()).entryList({u"*.qll"_s, u"*.qla"_s}, QDir::Files).isEmpty());
}

TEST_F(FilesTest, LoadIntoAnEmptyListTakesTheFileAndItsColourCode) {
  TForm1& f = OpenWithCatalogue();
  const QString path = Path(u"in.qla"_s);
  WritePanelFile(path, 3, 27);
  prompts.queueOpenFile(path);
  f.abbFLoadClick();
  WaitForWork(f);

  const auto calls = prompts.callsOf(PromptCall::kOpenFile);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].setup.defaultExtension, u"qll"_s);
  EXPECT_EQ(calls[0].setup.filter, f.FileTypeText[0] + u"(*.qll,*.qla)|*.qll;*.qla|"_s + f.FileTypeText[1] +
                                       u"(*.qll)|*.qll|"_s + f.FileTypeText[2] + u"(*.qla)|*.qla"_s);
  // With no frames there is no position to choose, so the insert question is left out.
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
  EXPECT_EQ(QFileInfo(f.DirImg), QFileInfo(dir.path()));

  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 3);
  ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QImage mono = f.Doc().Mono().bitmapListItem(i);
    // The levels and the palette are checked separately: the levels must be those of the file,
    // while the palette must be the ramp of the file's colour code.
    EXPECT_EQ(Levels(mono), Levels(MonoOf(LevelsPicture(100 + i, 160, 54))));
    ASSERT_EQ(mono.colorCount(), 4);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(mono.color(k) & 0xFFFFFFu, ColourRamp(27, f.Panel())[static_cast<size_t>(k)]);
    // The colour frame is the file's grey picture.
    const QImage colour = f.Doc().Colour().bitmapListItem(i);
    EXPECT_EQ(colour.format(), QImage::Format_RGB32);
    EXPECT_IMAGES_EQ(colour, LevelsPicture(100 + i, 160, 54));
  }
  // The colour code and the bars take the file's code; the last frame is shown.
  EXPECT_EQ(f.Doc().MonoColorCode(), 27);
  // Code 27 is split back into the bars: 27 / 16 = 1 for red, the remaining 11 / 4 = 2 for green,
  // and 3 is left for blue.
  EXPECT_EQ(f.tbRed->value(), 1);
  EXPECT_EQ(f.tbGreen->value(), 2);
  EXPECT_EQ(f.tbBlue->value(), 3);
  EXPECT_EQ(f.tbOutPre->value(), 3);
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 2);
}

TEST_F(FilesTest, LoadAfterTheCurrentFrameShowsTheLastInserted) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 6, 4);
  // Kept to show that the frame after the insertion is moved and not overwritten: it has to turn
  // up at index 8.
  const QImage before5 = f.Doc().Mono().bitmapListItem(5);
  const QString path = Path(u"three.qla"_s);
  WritePanelFile(path, 3, 63);
  prompts.queueOpenFile(path);
  // Answer 2 inserts after the current frame, 1 before it, and 0 stands for a question closed
  // without an answer. With index 4 current, the three frames land at 5, 6 and 7, and the last of
  // them is shown, which is bar value 8.
  prompts.queueInsertPosition(2);
  f.abbFLoadClick();
  WaitForWork(f);

  const auto asked = prompts.callsOf(PromptCall::kInsertPosition);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].frameCount, 3);
  EXPECT_EQ(asked[0].insertTexts, f.InsertPosText);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 9);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Levels(f.Doc().Mono().bitmapListItem(5 + i)), Levels(MonoOf(LevelsPicture(100 + i, 160, 54))))
        << i;
  EXPECT_EQ(Levels(f.Doc().Mono().bitmapListItem(8)), Levels(before5));
  EXPECT_EQ(f.tbOutPre->value(), 8);
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 7);
  EXPECT_EQ(f.Doc().Colour().bitmapListIndex(), 7);

  // Before the current frame (index 7 now): the still frame lands at 7, and 7 is shown.
  const QString still = Path(u"one.qll"_s);
  WritePanelFile(still, 1, 48, 200);
  prompts.queueOpenFile(still);
  prompts.queueInsertPosition(1);
  f.abbFLoadClick();
  WaitForWork(f);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 10);
  EXPECT_EQ(Levels(f.Doc().Mono().bitmapListItem(7)), Levels(MonoOf(LevelsPicture(200, 160, 54))));
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 7);
  EXPECT_EQ(f.tbOutPre->value(), 8);
  // The file's code replaces the window's even when the list already had frames: 48 is 3 * 16, so
  // red is 3 and green and blue are 0.
  EXPECT_EQ(f.Doc().MonoColorCode(), 48);
  EXPECT_EQ(f.tbRed->value(), 3);
  EXPECT_EQ(f.tbGreen->value(), 0);
}

TEST_F(FilesTest, LoadStopsWhenTheInsertQuestionIsClosedWithoutAnAnswer) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 4, 2);
  f.abbDesideEfAClick();  // an undo snapshot, so that clearing the history shows
  WaitForWork(f);
  ASSERT_GT(f.Doc().Undo().SnapshotCount(), 0);
  std::vector<std::vector<int>> before;
  // The levels are copied now, so that the comparison after the load is with what the frames held
  // before it.
  for (int i = 0; i < 4; ++i) before.push_back(Levels(f.Doc().Mono().bitmapListItem(i)));
  const QString path = Path(u"three.qla"_s);
  WritePanelFile(path, 3, 27);
  prompts.queueOpenFile(path);
  prompts.queueInsertPosition(0);
  f.abbFLoadClick();
  WaitForWork(f);

  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 1);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 4);
  ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Levels(f.Doc().Mono().bitmapListItem(i)), before[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(f.tbOutPre->value(), 3);
  // The file has code 27, but the window keeps 63: an unanswered question leaves the colour code
  // as it was.
  EXPECT_EQ(f.Doc().MonoColorCode(), 63);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);  // cleared before the question, as before
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
}

TEST_F(FilesTest, LoadIsCutToTheNinetyFrameLimit) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 80, 79);
  const QString path = Path(u"thirty.qla"_s);
  WritePanelFile(path, 30, 63);
  prompts.queueOpenFile(path);
  prompts.queueInsertPosition(2);
  f.abbFLoadClick();
  WaitForWork(f);

  const auto asked = prompts.callsOf(PromptCall::kInsertPosition);
  ASSERT_EQ(asked.size(), 1u);
  // 80 frames are stored and 90 is the limit, so 10 of the file's 30 can go in. The cut is made
  // before the question, which already gives 10 as the count.
  EXPECT_EQ(asked[0].frameCount, 10);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 90);
  ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 90);
  // The first ten frames of the file are kept and the rest dropped. With the last frame current,
  // they start at index 80.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(Levels(f.Doc().Mono().bitmapListItem(80 + i)), Levels(MonoOf(LevelsPicture(100 + i, 160, 54))))
        << i;
  EXPECT_EQ(f.tbOutPre->value(), 90);
  EXPECT_EQ(f.tbOutPre->maximum(), 90);
}

TEST_F(FilesTest, MissingFileClearsTheHistoryAndShowsErrorSeven) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 2, 1);
  // Gives the history something to lose, as the check below is that choosing a file clears it even
  // when the file is missing.
  DocumentTestAccess::Snapshot(f.Doc(), 0, 2);
  const QString folder = f.DirImg;
  prompts.queueOpenFile(Path(u"gone.qla"_s));
  f.abbFLoadClick();
  WaitForWork(f);

  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);
  const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, ErrorBoxText(7, f.ErrorText) + u'\n' +
                               QDir::toNativeSeparators(Path(u"gone.qla"_s)) + u": ファイルがありません"_s)
      << "the box names the file and why";
  EXPECT_FALSE(ErrorBoxText(7, f.ErrorText).isEmpty());
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 2);
  EXPECT_EQ(f.DirImg, folder);
  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);
  EXPECT_EQ(f.tbOutPre->value(), 2) << "a failed load keeps the current frame on show";
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 1);

  // A damaged file: the codec's number, nothing inserted.
  const QString damaged = Path(u"bad.qll"_s);
  WritePanelFile(damaged, 1, 63);
  QByteArray bytes = Bytes(damaged);
  // Flips one bit in the dot data, which begins after the 9 bytes at the front. The file keeps its
  // length and its first bytes, so the load has to notice the damage from the contents.
  bytes[20] = static_cast<char>(bytes[20] ^ 0x10);
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  prompts.clearCalls();
  prompts.queueOpenFile(damaged);
  f.abbFLoadClick();
  WaitForWork(f);
  const auto second = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(second.size(), 1u);
  // Error 3 gives the file's name with no reason after it, unlike error 7 above.
  EXPECT_EQ(second[0].text, ErrorBoxText(3, f.ErrorText) + u'\n' + QDir::toNativeSeparators(damaged));
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 2);
  EXPECT_EQ(f.Doc().Colour().bitmapListCount(), 2);
  EXPECT_EQ(f.tbOutPre->value(), 2);

  // An animation file without its header: error 7, and the box says the file is damaged or empty.
  WriteFile(u"short.qla"_s, "la");
  prompts.clearCalls();
  prompts.queueOpenFile(Path(u"short.qla"_s));
  f.abbFLoadClick();
  WaitForWork(f);
  const auto third = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_EQ(third[0].text, ErrorBoxText(7, f.ErrorText) + u'\n' +
                               QDir::toNativeSeparators(Path(u"short.qla"_s)) +
                               u": ファイルが壊れているか、空です"_s);
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), 2);
}

TEST_F(FilesTest, FailedSaveLeavesTheOldFile) {
  TForm1& f = OpenWithCatalogue();
  FillOutputs(f, 2);
  const QString path = Path(u"keep.qla"_s);
  // One frame with code 5 differs from what saving the window's frames would write, so a replaced
  // file cannot pass for the old one.
  WritePanelFile(path, 1, 5);
  const QByteArray old = Bytes(path);
  ASSERT_FALSE(old.isEmpty());

  // A frame the format cannot hold (wider than 256 dots) fails the write part-way, and the box says
  // why rather than "malformed".
  TLEAD wide;
  wide.setBitmap(LevelsPicture(0, 300, 54));
  ToMonochrome(wide, DitherMethod::kNearest);
  // Only the mono list gets the wide frame. It is appended at index 2, behind two good frames, so
  // the write fails after it has begun.
  DocumentTestAccess::Mono(f.Doc()).insertBitmapListItem(-1, wide.bitmap());
  prompts.queueSaveFile(path);
  f.abbFSaveClick();
  WaitForWork(f);
  auto boxes = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains(u"256"_s)) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].caption, u"Error"_s);
  EXPECT_EQ(boxes[0].style, kBoxOk | kBoxIconWarning);
  EXPECT_EQ(Bytes(path), old);

  // A disk that fails to sync the new file: error 5, the old file stays.
  DocumentTestAccess::Mono(f.Doc()).setBitmapListIndex(2);
  // clearBitmap takes out the current item, so index 2 has to be selected first. The count of 2
  // afterwards confirms that the wide frame is gone, which the next two saves depend on.
  DocumentTestAccess::Mono(f.Doc()).clearBitmap();  // the wide frame
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 2);
  prompts.clearCalls();
  prompts.queueSaveFile(path);
  {
    // The wait is inside the block, so that the fault is in force for the whole save and is lifted
    // before the next one.
    const WriteFaultScope failingSync({WriteStep::kSync, 1, EIO});
    f.abbFSaveClick();
    WaitForWork(f);
  }
  boxes = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, FileErrorText(5, f.ErrorText, path, f.WriteFailureReason(u"InputOutput"_s, {})));
  // Guards the comparison above: if the catalogue had no such sentence, both sides would lack the
  // reason and still be equal.
  EXPECT_FALSE(f.WriteFailureReason(u"InputOutput"_s, {}).isEmpty());
  EXPECT_EQ(Bytes(path), old);

  // A folder that vanished: error 1, nothing written.
  prompts.clearCalls();
  prompts.queueSaveFile(Path(u"vanished/x.qla"_s));
  f.abbFSaveClick();
  WaitForWork(f);
  boxes = prompts.callsOf(PromptCall::kMessageBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, FileErrorText(1, f.ErrorText, Path(u"vanished/x.qla"_s),
                                         f.WriteFailureReason(u"NoFolder"_s, {})));
  // The save must not create the missing folder in order to write into it.
  EXPECT_FALSE(QFileInfo::exists(Path(u"vanished"_s)));
  EXPECT_EQ(Bytes(path), old);
  EXPECT_FALSE(DocumentTestAccess::GreyWork(f.Doc()).hasBitmapList());
}

TEST_F(FilesTest, APanelBeyondTheFileFormatIsLimitedWhenTheSettingsAreRead) {
  struct Case {
    QByteArray panel;
    int width, height;
  };
  // The limits are 1 and 256 for both sides: 20000 becomes 256, and 0 and -3 become 1. Each side
  // is tried at both ends.
  for (const Case& c : {Case{"Width=20000\nHeight=0\n", 256, 1}, Case{"Width=-3\nHeight=300\n", 1, 256}}) {
    SCOPED_TRACE(c.panel.toStdString());
    WriteFile(u"picvane.INI"_s, "[Panel]\n" + c.panel);
    TForm1& f = OpenWithCatalogue();
    ASSERT_EQ(f.Panel().width, c.width);
    ASSERT_EQ(f.Panel().height, c.height);
    FillOutputs(f, 2);
    const QString path = Path(u"limited.qla"_s);
    prompts.queueSaveFile(path);
    f.abbFSaveClick();
    WaitForWork(f);
    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    const QByteArray bytes = Bytes(path);
    // The highest index read below is 4 + 6 = 10.
    ASSERT_GT(bytes.size(), 10);
    // A record stores its width and height less one, at its bytes 5 and 6, so 256 fits in a byte
    // as 255 and 1 is stored as 0. The cast is needed because char may be signed, and 255 would
    // then read as -1.
    EXPECT_EQ(static_cast<uint8_t>(bytes[4 + 5]) + 1, c.width);
    EXPECT_EQ(static_cast<uint8_t>(bytes[4 + 6]) + 1, c.height);
    // The next round puts the catalogue in place again and has to write its own limited.qla, so
    // both are removed first.
    QFile::remove(path);
    QFile::remove(Path(u"picvane.MSG"_s));
    prompts.clearCalls();
  }
}

TEST_F(FilesTest, LoadsTheConvertersOutput) {
  TForm1& f = OpenWithCatalogue();
  // Plain white and plain black keep their levels at any size, so the dots below depend only on
  // the wipe.
  ASSERT_TRUE(WritePng(Path(u"a.png"_s), SolidImage(320, 110, qRgb(255, 255, 255)), false));
  ASSERT_TRUE(WritePng(Path(u"b.png"_s), SolidImage(320, 110, qRgb(0, 0, 0)), false));
  const convert::ParseResult parsed = convert::ParseConvertArguments(
      {Path(u"a.png"_s), Path(u"b.png"_s), u"--frames"_s, u"4"_s, u"--method"_s, u"wipe-down"_s,
       u"--dither"_s, u"none"_s, u"--colour"_s, u"0,3,1"_s, u"-o"_s, Path(u"conv.qla"_s)});
  ASSERT_TRUE(parsed.ok) << parsed.error.toStdString();
  QString errors;
  QTextStream err(&errors);
  convert::ConvertContext context;
  context.executablePath = Path(u"picvane-convert"_s);
  // The converter's messages go into `errors`, so that a failed run can be reported with its
  // reason.
  context.err = &err;
  ASSERT_EQ(convert::RunConvert(parsed.options, context), 0) << errors.toStdString();

  prompts.queueOpenFile(Path(u"conv.qla"_s));
  f.abbFLoadClick();
  WaitForWork(f);
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 4);
  // The colour 0,3,1 gives 0 * 16 + 3 * 4 + 1 = 13.
  EXPECT_EQ(f.Doc().MonoColorCode(), 13);
  // Wipe down: the first frame white, the last black, the second black in its top 18 rows.
  const std::vector<int> first = Levels(f.Doc().Mono().bitmapListItem(0));
  const std::vector<int> last = Levels(f.Doc().Mono().bitmapListItem(3));
  EXPECT_EQ(std::count(first.begin(), first.end(), 3), 160 * 54);
  EXPECT_EQ(std::count(last.begin(), last.end(), 0), 160 * 54);
  const QImage second = f.Doc().Mono().bitmapListItem(1);
  // The four frames include both ends, so each of the three steps between them covers 54 / 3 = 18
  // rows. In the second frame row 17 is the last black one and row 18 the first that is still
  // white.
  EXPECT_EQ(second.pixelIndex(0, 17), 0);
  EXPECT_EQ(second.pixelIndex(0, 18), 3);
  EXPECT_EQ(f.tbOutPre->value(), 4);
}

}  // namespace
}  // namespace pv::test
