// Import, input navigation and playback, and the input view's zoom and placement, on a real window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "dialogs/picture_dialog.h"
#include "form/form_work.h"
#include "imaging/picture_memory.h"
#include "input/frame_store.h"
#include "input/loader.h"
#include "support/document_access.h"
#include "support/fixtures.h"
#include "support/image_compare.h"
#include "support/wait_for_work.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/panel.h"
#include "widgets/track_bar.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Any two of these differ by 170 in two channels, so Near's tolerance of 12 absorbs JPEG and video
// loss without taking one for another. qRgb sets the alpha byte to 255, which is why exact
// comparisons mask with 0xFFFFFF.
constexpr QRgb kRed = qRgb(200, 30, 30);
constexpr QRgb kGreen = qRgb(30, 200, 30);
constexpr QRgb kBlue = qRgb(30, 30, 200);

// Frame i of the stream is painted with the number offset + i, which FrameIndexOfColour reads back
// from a pixel. Giving streams different offsets therefore shows which stream, as well as which
// frame, is in the view.
AviStream VideoStream(int frames, int offset, std::uint16_t priority = 0, int w = 16, int h = 12) {
  AviStream s;
  s.priority = priority;
  // At 15 frames a second the playback interval is 1000 / 15 = 66.67 ms, which the interval test
  // expects cut to 66.
  s.rate = 15;
  for (int i = 0; i < frames; ++i) s.frames.push_back(NumberedFrame(offset + i, w, h));
  return s;
}

// Every test on this fixture starts with an open window and an empty store. Tests that need
// another catalogue at the first opening derive from WindowTest directly instead.
class InputWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The catalogue has to be in place before Open, because the window takes its texts from it
    // while opening and not again later.
    UseShippedCatalogue();
    Open();
  }

  // The extension picks the writer, compared in lower case so that "B.JPG" is written as a JPEG.
  // An extension other than these three leaves ok false and fails the test, though the path is
  // still returned.
  QString Still(const QString& name, QRgb colour, int w = 20, int h = 10) const {
    const QString path = Path(name);
    const QImage picture = SolidImage(w, h, colour);
    const QString ext = name.section(u'.', -1).toLower();
    bool ok = false;
    if (ext == u"png"_s) ok = WritePng(path, picture, false);
    if (ext == u"jpg"_s) ok = WriteJpeg(path, picture, 95);
    if (ext == u"bmp"_s) ok = WriteBmp(path, picture);
    EXPECT_TRUE(ok) << name.toStdString();
    return path;
  }

  QString Movie(const QString& name, std::vector<AviStream> streams) const {
    AviLayout layout;
    layout.streams = std::move(streams);
    const QString path = Path(name);
    EXPECT_TRUE(WriteAvi(path, layout));
    return path;
  }

  // The answer is queued before the click because the click opens the file dialog, which takes it.
  // Waiting for the work afterwards lets callers look at the store and the prompts at once. With
  // files already in the store the insert position is asked as well, so a test that cares queues
  // that answer before calling this.
  void Import(const QStringList& files) {
    prompts.queueOpenFiles(files);
    form->abbIPClick();
    WaitForWork(*form);
  }

  // Follows the store's linked list from its head, so the result is the playing order. Only the
  // file name is kept, which leaves the test's temporary folder out of the expectations.
  std::vector<QString> ChainNames() const {
    std::vector<QString> names;
    for (const TFrameData* f = form->Doc().Inputs().Head(); f != nullptr; f = f->Next)
      names.push_back(QFileInfo(f->FileName).fileName());
    return names;
  }

  // The colour in the middle of the input view's picture.
  QRgb ShownColour() const {
    // Alpha is masked off, so exact comparisons need the same mask on the expected colour. An
    // empty view gives 0, the same value as a black pixel; tests that need to tell them apart ask
    // hasBitmap instead.
    const QImage p = form->LeadIn.bitmap();
    return p.isNull() ? 0 : p.pixel(p.width() / 2, p.height() / 2) & 0xFFFFFFu;
  }

};

// Compares channel by channel and ignores alpha, so a masked ShownColour can be compared with an
// unmasked constant.
bool Near(QRgb a, QRgb b, int tol = 12) {
  return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
         std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// ---- Import ------------------------------------------------------------------------------------------

TEST_F(InputWindow, ImportIntoAnEmptyStoreAsksNothingAndKeepsSortedOrder) {
  TForm1& f = *form;
  // PNG with and without alpha, an upper-case JPEG, a 1 x 1 BMP, an AVI whose audio stream comes
  // first, an AVI with two video streams of priorities 2 and 1.
  QImage alpha = SolidImage(8, 8, kGreen).convertToFormat(QImage::Format_ARGB32);
  ASSERT_TRUE(WritePng(Path(u"c_alpha.png"_s), alpha, true));
  // The files are handed over out of order and with mixed case. Sorting by character code would
  // put B.JPG and C_plain.png first; the order expected below ignores case, with c_alpha before
  // C_plain because a comes before p.
  const QStringList files = {Movie(u"e_two_video.avi"_s, {VideoStream(4, 100, 2), VideoStream(4, 200, 1)}),
                             Still(u"B.JPG"_s, kBlue),
                             Path(u"c_alpha.png"_s),
                             Still(u"a_one.bmp"_s, kRed, 1, 1),
                             Still(u"C_plain.png"_s, kRed),
                             Movie(u"d_audio.avi"_s, {AudioStream(3), VideoStream(3, 10)})};
  Import(files);

  EXPECT_EQ(prompts.count(PromptCall::kInsertPosition), 0);
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
  const auto dialog = prompts.callsOf(PromptCall::kOpenPictureFiles).at(0).setup;
  EXPECT_EQ(
      dialog.filter,
      u"全ての対応ファイル(*.jpg,*.png,*.bmp,*.avi,*.jpeg,*.jpe,*.jfif,*.tif,*.tiff,*.heic,*.heif,*.avif,"
      u"*.webp,*.gif,*.mp4,*.m4v,*.mov,*.mkv,*.webm,*.mpg,*.mpeg,*.ts,*.wmv,*.flv,*.3gp,*.apng,*.ogv,*.h264,"
      u"*.264,*.h265,*.hevc)|*.jpg;*.png;*.bmp;*.avi;*.jpeg;*.jpe;*.jfif;*.tif;*.tiff;*.heic;*.heif;*.avif;"
      u"*.webp;*.gif;*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.mpg;*.mpeg;*.ts;*.wmv;*.flv;*.3gp;*.apng;*.ogv;*.h264;"
      u"*.264;*.h265;*.hevc|静止画(*.jpg,*.png,*.bmp)|*.jpg;*.png;*.bmp|動画/アニメーション(*.avi)|*.avi|"
      u"その他の静止画(*.jpeg,*.jpe,*.jfif,*.tif,*.tiff,*.heic,*.heif,*.avif,*.webp,*.gif)|*.jpeg;*.jpe;*.jfif;"
      u"*.tif;*.tiff;*.heic;*.heif;*.avif;*.webp;*.gif|"
      u"その他の動画/アニメーション(*.mp4,*.m4v,*.mov,*.mkv,*.webm,*.mpg,*.mpeg,*.ts,*.wmv,*.flv,*.3gp,*.apng,"
      u"*.ogv,*.h264,*.264,*.h265,*.hevc,*.webp,*.gif)|*.mp4;*.m4v;*.mov;*.mkv;*.webm;*.mpg;*.mpeg;*.ts;*.wmv;"
      u"*.flv;*.3gp;*.apng;*.ogv;*.h264;*.264;*.h265;*.hevc;*.webp;*.gif"_s);
  EXPECT_TRUE(dialog.multiSelect);
  EXPECT_EQ(dialog.title, u"画像ファイルを開く"_s);
  EXPECT_EQ(dialog.previewCaption, u"プレビュー(&V)"_s);

  EXPECT_EQ(ChainNames(), (std::vector<QString>{u"a_one.bmp"_s, u"B.JPG"_s, u"c_alpha.png"_s,
                                                u"C_plain.png"_s, u"d_audio.avi"_s, u"e_two_video.avi"_s}));
  // The movie with two video streams adds 4 frames and not 8, since one stream is taken from a
  // file, and the audio chunks of d_audio.avi add none. The total is 11.
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 1 + 1 + 1 + 1 + 3 + 4);
  EXPECT_EQ(f.tbInFrame->maximum(), 11);
  // The last file imported is current, its first frame shown: the stream of priority 1.
  EXPECT_EQ(f.FrmNo->text(), u"8"_s);
  // The chosen stream is the second in the file, numbered from 200, so the lower priority number
  // decides and not the position in the file.
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 200);
  EXPECT_EQ(QDir::fromNativeSeparators(f.DirPicIn), QDir(dir.path()).absolutePath());
  EXPECT_TRUE(f.abbDelPic->isEnabled());
  EXPECT_TRUE(f.abbInFramePlay->isEnabled());

  // Frame numbers given to GoToInputFrame count from 1 across the whole chain. Near is used
  // because the second file is a lossy JPEG.
  const std::pair<int, QRgb> frames[] = {{1, kRed}, {2, kBlue}, {3, kGreen}, {4, kRed}};
  for (const auto& [number, colour] : frames) {
    f.GoToInputFrame(number);
    EXPECT_TRUE(Near(ShownColour(), colour)) << number;
  }
  // Frames 5 to 7 belong to d_audio.avi, whose pictures are numbered from 10, so frame 6 shows
  // number 11.
  f.GoToInputFrame(6);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 11) << "the video stream after the audio stream";
}

// Answer 1 puts the files before the current one and 2 after it, while 0 and 3 import nothing. The
// files are picked as b, a and still arrive in sorted order.
TEST_F(InputWindow, TheInsertPositionDialogPlacesTheFilesBeforeOrAfterTheCurrentFile) {
  const QString c = Still(u"C.png"_s, kRed);
  const QString a = Still(u"a.jpg"_s, kGreen);
  const QString b = Still(u"b.jpg"_s, kBlue);
  struct Case {
    int answer;
    std::vector<QString> chain;
  };
  const Case cases[] = {{1, {u"a.jpg"_s, u"b.jpg"_s, u"C.png"_s}},
                        {2, {u"C.png"_s, u"a.jpg"_s, u"b.jpg"_s}},
                        {0, {u"C.png"_s}},
                        {3, {u"C.png"_s}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    // An empty store makes the import of C.png ask nothing, so the queued answer below goes to the
    // second import.
    form->abbInClrClick();
    Import({c});
    // Drops the calls of the first import, so that the counts below are those of the second alone.
    prompts.clearCalls();
    prompts.queueInsertPosition(k.answer);
    Import({b, a});
    const auto asked = prompts.callsOf(PromptCall::kInsertPosition);
    ASSERT_EQ(asked.size(), 1u);
    // The number passed to the dialog is how many files were picked, here b.jpg and a.jpg.
    EXPECT_EQ(asked[0].frameCount, 2);
    EXPECT_EQ(asked[0].insertTexts, form->InsertPosText);
    EXPECT_EQ(ChainNames(), k.chain);
  }
}

TEST_F(InputWindow, AFailingFileGetsItsOwnErrorBoxAndTheOthersAreImported) {
  TForm1& f = *form;
  // A file already in the store makes the next import ask for the position, which lets the test
  // see the count the dialog is given.
  Import({Still(u"first.png"_s, kRed)});
  const QString broken = Path(u"b_broken.png"_s);
  WriteFile(u"b_broken.png"_s, "not a picture at all");
  prompts.clearCalls();
  // In sorted order the broken file falls between a.png and c.png, so c.png arriving shows that
  // the import went on after the failure.
  Import({Still(u"c.png"_s, kBlue), broken, Still(u"a.png"_s, kGreen)});
  EXPECT_EQ(prompts.callsOf(PromptCall::kInsertPosition).at(0).frameCount, 3) << "failing files count too";
  ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1);
  EXPECT_EQ(prompts.callsOf(PromptCall::kMessageBox)[0].caption, u"Error"_s);
  EXPECT_EQ(
      prompts.callsOf(PromptCall::kMessageBox)[0].text,
      f.ErrorText.text[7] + u'\n' + QDir::toNativeSeparators(broken) + u": ファイルが壊れているか、空です"_s)
      << "the box names the file and why";
  EXPECT_EQ(ChainNames(), (std::vector<QString>{u"first.png"_s, u"a.png"_s, u"c.png"_s}));
  EXPECT_EQ(f.tbInFrame->maximum(), 3);
}

TEST_F(InputWindow, TheFirstFilterEntryShowsEveryTypeTheLoaderReads) {
  // An empty answer stands for a dialog closed without a choice: nothing is imported, but the
  // setup the dialog was given is still recorded.
  prompts.queueOpenFiles({});
  form->abbIPClick();
  WaitForWork(*form);
  const QStringList entries = prompts.callsOf(PromptCall::kOpenPictureFiles).at(0).setup.filter.split(u'|');
  // The filter alternates a label and its patterns, split by a bar, so five entries give ten parts
  // with the pattern lists at the odd indexes.
  ASSERT_EQ(entries.size(), 10);
  EXPECT_TRUE(entries[0].startsWith(u"全ての対応ファイル("_s)) << "its catalogue text is kept";
  const QStringList first = entries[1].split(u';');
  for (const char* pattern : {"*.mp4", "*.m4v", "*.mov", "*.mkv", "*.jpeg", "*.gif"})
    EXPECT_TRUE(first.contains(QLatin1String(pattern))) << pattern;
  // Starts at 3 because index 1 is the first entry's own list. Each later list has to be contained
  // in it.
  for (int i = 3; i < entries.size(); i += 2)
    for (const QString& pattern : entries[i].split(u';'))
      EXPECT_TRUE(first.contains(pattern)) << pattern.toStdString() << " of entry " << i / 2;
  // Dropping the asterisk turns "*.mp4" into the file name "x.mp4", so every pattern offered is
  // also checked against the loader's own judgement of extensions.
  for (const QString& pattern : first)
    EXPECT_NE(InputKindOf(u"x"_s + pattern.mid(1)), InputKind::kUnsupported) << pattern.toStdString();
  // A set folds duplicates together, so equal sizes mean there are none. The risk is real for
  // *.gif and *.webp, which stand in both the still and the movie list.
  EXPECT_EQ(first.size(), QSet<QString>(first.begin(), first.end()).size()) << "each pattern once";

  // A folder of a movie of each kind and a picture shows all three under the first entry.
  for (const char* name : {"m.avi", "x.png", "clip.mp4"}) WriteFile(QLatin1String(name), "-");
  // The files hold a single dash and are no real pictures; only their names are matched against
  // the patterns.
  EXPECT_EQ(QDir(dir.path()).entryList(first, QDir::Files, QDir::Name),
            (QStringList{u"clip.mp4"_s, u"m.avi"_s, u"x.png"_s}));
}

// In the English window the reasons read as the converter's.
TEST_F(WindowTest, ImportErrorBoxesNameTheFileAndTheReason) {
  // Copied before Open so that the window comes up in English. InputWindow would already have
  // opened with the shipped catalogue, hence the plain WindowTest fixture.
  ASSERT_TRUE(QFile::copy(QStringLiteral(PV_TEST_DATA_DIR "/lang/en/picvane.MSG"), Path(u"picvane.MSG"_s)));
  TForm1& f = Open();
  // A folder with a picture's extension gets past any check of the name and has to be refused for
  // what it is.
  ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.png"_s));
  WriteFile(u"notes.png"_s, "shopping: milk, eggs");
  WriteFile(u"notes.txt"_s, "shopping: milk, eggs");
  AviLayout silent;
  silent.streams = {AudioStream(3)};
  ASSERT_TRUE(WriteAvi(Path(u"silent.avi"_s), silent));
  struct Case {
    const char* name;
    int number;
    LoadFailure why;
  };
  // The two notes files have the same text: .txt fails on its extension, .png on its contents. The
  // folder is the one case that uses error text 1 instead of 7. gone.png is never created.
  const Case cases[] = {{"gone.png", 7, LoadFailure::kMissing},
                        {"folder.png", 1, LoadFailure::kNotRegularFile},
                        {"notes.txt", 7, LoadFailure::kNotSupported},
                        {"notes.png", 7, LoadFailure::kDamaged},
                        {"silent.avi", 7, LoadFailure::kNoVideoStream}};
  // None of the imports succeeds, so the store stays empty and no insert position is asked between
  // the cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts.clearCalls();
    const QString path = Path(QLatin1String(c.name));
    prompts.queueOpenFiles({path});
    f.abbIPClick();
    WaitForWork(f);
    const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ErrorBoxText(c.number, f.ErrorText) + u'\n' + QDir::toNativeSeparators(path) +
                                 u": "_s + LoadFailureText(c.why));
  }
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 0);
}

// Needs no window, only the two catalogues. The Japanese text just has to exist, while the English
// one must equal LoadFailureText word for word, so changing either side alone fails here. The list
// is written by hand and does not grow with the enum.
TEST(FailureSentences, EveryLoadFailureHasASentenceInBothCatalogues) {
  const MessageCatalogue japanese(QStringLiteral(PV_TEST_DATA_DIR "/picvane.MSG"));
  const MessageCatalogue english(QStringLiteral(PV_TEST_DATA_DIR "/lang/en/picvane.MSG"));
  // kNone is no failure, and its empty key says that there is no sentence to look up.
  EXPECT_TRUE(LoadFailureKey(LoadFailure::kNone).isEmpty());
  for (const LoadFailure why :
       {LoadFailure::kMissing, LoadFailure::kNotRegularFile, LoadFailure::kNoPermission,
        LoadFailure::kNotSupported, LoadFailure::kDamaged, LoadFailure::kNoVideoStream,
        LoadFailure::kFrameNotDecoded, LoadFailure::kCancelled}) {
    const QString key = LoadFailureKey(why);
    SCOPED_TRACE(key.toStdString());
    EXPECT_FALSE(japanese.text(u"LoadFailure"_s, key).isEmpty());
    EXPECT_EQ(english.text(u"LoadFailure"_s, key), LoadFailureText(why)) << "the converter's words";
  }
}

TEST_F(InputWindow, APictureThatCannotBeHeldIsReportedWithItsSize) {
  TForm1& f = *form;
  const QString big = Still(u"big.png"_s, kRed, 400, 300);
  const QString small = Still(u"small.png"_s, kBlue);
  prompts.clearCalls();
  {
    // The fault is set for 400 * 300 = 120000 pixels, the size of big.png; small.png has 20 * 10 =
    // 200. It lasts until the closing brace, so it covers the import and not the checks after it.
    const PictureAllocationFault fault(400 * 300);
    Import({big, small});
  }
  ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1);
  const PromptCall box = prompts.callsOf(PromptCall::kMessageBox)[0];
  EXPECT_EQ(box.caption, u"Error"_s);
  EXPECT_EQ(box.text, FileErrorText(7, f.ErrorText, big, f.LoadFailureReason(LoadFailure::kNoMemory, {400, 300})));
  // The line above builds its expectation with the same helpers as the window. This one fixes the
  // literal wording and the size, so a mistake shared by the helpers would still show.
  EXPECT_TRUE(box.text.endsWith(u"400 x 300 の画像を作るためのメモリが足りません"_s)) << box.text.toStdString();
  EXPECT_EQ(ChainNames(), (std::vector<QString>{u"small.png"_s}));
}

// Phone photos open as the other stills do.
TEST_F(InputWindow, HeicAndAvifStillsImportAndShow) {
  TForm1& f = *form;
  const QString png = Still(u"source.png"_s, kGreen, 64, 48);
  for (const QString& name : {u"a.heic"_s, u"b.avif"_s}) {
    QProcess encoder;
    // Encoding needs the heif-enc program on the machine. If it cannot be started, waitForFinished
    // returns false and the test fails at the assertion rather than being skipped.
    encoder.start(u"heif-enc"_s, {png, u"-o"_s, Path(name)});
    ASSERT_TRUE(encoder.waitForFinished(60000) && encoder.exitCode() == 0)
        << encoder.readAllStandardError().toStdString();
  }
  prompts.clearCalls();
  Import({Path(u"a.heic"_s), Path(u"b.avif"_s)});
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
  EXPECT_EQ(ChainNames(), (std::vector<QString>{u"a.heic"_s, u"b.avif"_s}));
  for (const int frame : {1, 2}) {
    f.GoToInputFrame(frame);
    // Both formats are encoded with loss here, so the colour is compared with a tolerance.
    EXPECT_TRUE(Near(ShownColour(), kGreen)) << frame << ": " << std::hex << ShownColour();
    EXPECT_EQ(f.LeadIn.bitmap().size(), QSize(64, 48));
  }
}

// A still is checked by its header at import; one damaged further on is imported, and when it is
// first shown its error box names it, once.
TEST_F(InputWindow, AStillDamagedAfterItsHeaderIsReportedWhenFirstShown) {
  TForm1& f = *form;
  const QString whole = Path(u"whole.jpg"_s);
  // A textured picture takes many bytes to encode, so cutting the file in half leaves the header
  // whole and loses picture data.
  ASSERT_TRUE(WriteJpeg(whole, TexturedFrame(1, 200, 150), 90));
  QFile in(whole);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  WriteFile(u"a_cut.jpg"_s, in.readAll().left(in.size() / 2));
  const QString cut = Path(u"a_cut.jpg"_s);
  prompts.clearCalls();
  // The names put the damaged file first and b.png last. The last file imported becomes current,
  // so the damaged one is not shown, and not reported, until the test goes to frame 1.
  Import({cut, Still(u"b.png"_s, kBlue)});
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0) << "its header reads";
  EXPECT_EQ(ChainNames(), (std::vector<QString>{u"a_cut.jpg"_s, u"b.png"_s}));
  // The second round shows the damaged file again, and the single box counted after the loop
  // proves that the report is not repeated.
  for (const int round : {1, 2}) {
    SCOPED_TRACE(round);
    f.GoToInputFrame(1);
    f.GoToInputFrame(2);
    // A PNG keeps its colours exactly, so no tolerance is needed. Seeing blue also proves that the
    // failure left navigation working.
    EXPECT_EQ(ShownColour(), kBlue & 0xFFFFFFu);
  }
  ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1) << "told once";
  EXPECT_EQ(prompts.callsOf(PromptCall::kMessageBox)[0].text,
            FileErrorText(7, f.ErrorText, cut, f.LoadFailureReason(LoadFailure::kDamaged, {})));
}

TEST_F(InputWindow, OtherContainersAnimationsAndJpegImportAndMislabelledFilesAreRefused) {
  TForm1& f = *form;
  const QString mp4 = Path(u"a.mp4"_s);
  // B frames are stored in another order than they are shown, and key frames may be 12 frames
  // apart, so reaching a frame in the middle takes real seeking and reordering.
  ASSERT_TRUE(MakeFfmpegMovie(mp4, 30, {u"-c:v"_s, u"libx264"_s, u"-bf"_s, u"3"_s, u"-g"_s, u"12"_s}));
  ASSERT_TRUE(MakeFfmpegMovie(Path(u"b.webm"_s), 12, {u"-c:v"_s, u"libvpx"_s}));
  ASSERT_TRUE(MakeFfmpegMovie(Path(u"c.gif"_s), 6, {}, 10));
  ASSERT_TRUE(WriteJpeg(Path(u"d.jpeg"_s), SolidImage(20, 10, kRed), 95));
  // JPEG data under a .png name: the extension is supported, but the contents do not match it.
  ASSERT_TRUE(WriteJpeg(Path(u"e_jpeg.png"_s), SolidImage(20, 10, kRed), 95));
  WriteFile(u"f_empty.mp4"_s, QByteArray());
  Import({mp4, Path(u"b.webm"_s), Path(u"c.gif"_s), Path(u"d.jpeg"_s), Path(u"e_jpeg.png"_s),
          Path(u"f_empty.mp4"_s)});
  const auto boxes = prompts.callsOf(PromptCall::kMessageBox);
  // One box for the JPEG named .png and one for the empty MP4. The other four files are imported
  // without a word.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, u"Error"_s);
  EXPECT_EQ(ChainNames(), (std::vector<QString>{u"a.mp4"_s, u"b.webm"_s, u"c.gif"_s, u"d.jpeg"_s}));
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 30 + 12 + 6 + 1);
  EXPECT_EQ(f.TimerIn->interval(), 100) << "the GIF's 10 frames a second, the last movie imported";

  // Frame 20 of the MP4 in the store is the loader's frame 20.
  TLEAD single;
  // The loader counts frames from 1 and SelectInputFrame from 0, so 20 here and 19 below are the
  // same frame. The store's index equals the file's own because a.mp4 comes first in the chain.
  ASSERT_EQ(LoadPicture(single, mp4, 20, 1), 1);
  EXPECT_IMAGES_EQ(f.Doc().SelectInputFrame(19).bitmap(), single.bitmapListItem(0));
}

TEST_F(InputWindow, AMovieSetsThePlaybackIntervalAndALaterStillKeepsIt) {
  TForm1& f = *form;
  // The interval before any movie has been imported.
  EXPECT_EQ(f.TimerIn->interval(), 100);
  Import({Movie(u"m.avi"_s, {VideoStream(30, 0)})});
  EXPECT_EQ(f.TimerIn->interval(), 66);
  Import({Still(u"s.png"_s, kRed)});
  EXPECT_EQ(f.TimerIn->interval(), 66);
}

// The frame-number box's hint comes from the catalogue the window read, not from the file again on
// every frame shown (playback changes the box on every frame).
TEST_F(InputWindow, FramesShownDoNotReadTheCatalogueAgain) {
  TForm1& f = *form;
  Import({Still(u"a.png"_s, kRed), Still(u"b.png"_s, kGreen)});
  const QString hint = f.abbDelPic->toolTip();
  ASSERT_TRUE(hint.contains(Path(u"b.png"_s)));
  // Replaces the catalogue on disk behind the open window. If a frame change read it again, the
  // hint would begin with "changed".
  WriteFile(u"picvane.MSG"_s, "[Hint]\nabbDelPic=changed %f\n");
  f.GoToInputFrame(1);
  // The expected hint is the old one with only the path exchanged, so the check does not depend on
  // the catalogue's wording.
  EXPECT_EQ(f.abbDelPic->toolTip(), QString(hint).replace(Path(u"b.png"_s), Path(u"a.png"_s)));
}

TEST_F(InputWindow, DeletingAndClearingFixTheRangeTheCutsAndTheView) {
  TForm1& f = *form;
  Import({Still(u"a.png"_s, kRed), Still(u"b.png"_s, kGreen), Still(u"c.png"_s, kBlue)});
  ASSERT_EQ(f.FrmNo->text(), u"3"_s);
  // The cuts are written straight into the document, past the form, to set up values that the
  // deletion has to correct. Cut frame numbers count from 1.
  test::SetCutField(f.Doc(), kStartCut, &FrameRect::FrameNo, 3);
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::FrameNo, 2);

  f.abbDelPicClick();  // c.png
  EXPECT_EQ(f.tbInFrame->maximum(), 2);
  EXPECT_EQ(f.FrmNo->text(), u"2"_s);
  // With two frames left, the start cut is brought down from 3 to 2, while the end cut at 2 is
  // still in range and stays.
  EXPECT_EQ(f.Doc().StartCut().FrameNo, 2);
  EXPECT_EQ(f.Doc().EndCut().FrameNo, 2);
  EXPECT_TRUE(Near(ShownColour(), kGreen));
  EXPECT_EQ(f.abbDelPic->toolTip(), u"入力画像の現在のファイルを削除 ("_s + Path(u"b.png"_s) + u")"_s);

  f.abbDelPicClick();
  f.abbDelPicClick();
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 0);
  EXPECT_FALSE(f.LeadIn.hasBitmap());
  // An empty store leaves the slider's maximum at 1 and not 0, and the cuts fall back to frame 1
  // with it.
  EXPECT_EQ(f.tbInFrame->maximum(), 1);
  EXPECT_EQ(f.Doc().StartCut().FrameNo, 1);
  EXPECT_FALSE(f.abbDelPic->isEnabled());

  Import({Still(u"a.png"_s, kRed), Still(u"b.png"_s, kGreen)});
  // Marks both cuts as placed, so that the true values expected after clearing come from the
  // clearing itself.
  f.StartCutNotPlaced = f.EndCutNotPlaced = false;
  test::SetCutField(f.Doc(), kEndCut, &FrameRect::FrameNo, 2);
  f.abbInClrClick();
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 0);
  EXPECT_FALSE(f.LeadIn.hasBitmap());
  EXPECT_EQ(f.Doc().EndCut().FrameNo, 1);
  EXPECT_TRUE(f.StartCutNotPlaced);
  EXPECT_TRUE(f.EndCutNotPlaced);
  EXPECT_FALSE(f.abbInClr->isEnabled());
}

// ---- Navigation --------------------------------------------------------------------------------------

TEST_F(InputWindow, FrameRangeTicks) {
  TForm1& f = *form;
  struct Case {
    int n;
    std::vector<int> ticks;
  };
  std::vector<int> every3;
  // For 35 frames the expected ticks are 1, 4, 7 and so on up to 34: every third frame, beginning
  // with the first.
  for (int v = 1; v <= 34; v += 3) every3.push_back(v);
  // One frame has no ticks, and five have ticks on 1 to 4 with none on the last. The empty list
  // for 250 is not compared; that case is checked by count and last tick instead.
  const Case cases[] = {{1, {}}, {35, every3}, {5, {1, 2, 3, 4}}, {250, {}}};
  for (const Case& c : cases) {
    f.SetInputFrameRange(c.n);
    EXPECT_EQ(f.tbInFrame->maximum(), c.n);
    if (c.n == 250) {
      EXPECT_EQ(f.tbInFrame->Ticks().size(), 11u);
      // Eleven ticks, 24 frames apart and beginning at 1, end at 1 + 10 * 24 = 241.
      EXPECT_EQ(f.tbInFrame->Ticks().back(), 1 + 10 * 24);
    } else {
      EXPECT_EQ(f.tbInFrame->Ticks(), c.ticks) << c.n;
    }
  }
  // 50 is valid in the range of 250 left by the loop and too high for 35, so shrinking the range
  // has to lower the number in the box.
  f.FrmNo->setText(u"50"_s);
  f.SetInputFrameRange(35);
  EXPECT_EQ(f.FrmNo->text(), u"35"_s);
}

TEST_F(InputWindow, StepButtonsMoveAcrossMovieWindowsAndStopAtTheEnds) {
  TForm1& f = *form;
  // 250 frames take three windows of pictures, beginning at frames 1, 101 and 201. The pictures
  // are numbered from 0, so frame n shows number n - 1 throughout this test.
  Import({Movie(u"long.avi"_s, {VideoStream(250, 0, 0, 8, 8)})});
  ASSERT_EQ(f.tbInFrame->maximum(), 250);
  ASSERT_EQ(f.FrmNo->text(), u"1"_s);
  // Stepping back from the first frame stays there and does not wrap to the end.
  f.abbInFrameBackClick();
  EXPECT_EQ(f.tbInFrame->value(), 1);
  f.GoToInputFrame(100);
  // Into the second window: read off this thread unless the read-ahead has it already. The number
  // is there at once, the picture when its window is.
  f.abbInFrameNextClick();
  EXPECT_EQ(f.FrmNo->text(), u"101"_s);
  ASSERT_TRUE(test::WaitForLongWork(f));
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 100);
  f.abbInFrameBackClick();
  EXPECT_EQ(f.FrmNo->text(), u"100"_s);
  ASSERT_TRUE(test::WaitForLongWork(f));
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 99);
  f.abbInFrameEndClick();
  EXPECT_EQ(f.FrmNo->text(), u"250"_s);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 99) << "until its window is read, the frame shown stays";
  ASSERT_TRUE(test::WaitForLongWork(f));
  EXPECT_EQ(f.FrmNo->text(), u"250"_s);
  EXPECT_EQ(f.tbInFrame->value(), 250);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 249);
  EXPECT_TRUE(f.Doc().SelectedInputLoaded());
  // At the last frame a further step changes nothing, the counterpart of the step back at frame 1.
  f.abbInFrameNextClick();
  EXPECT_EQ(f.tbInFrame->value(), 250);
  f.abbInFrameTopClick();
  ASSERT_TRUE(test::WaitForLongWork(f));
  EXPECT_EQ(f.FrmNo->text(), u"1"_s);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 0);
}

TEST_F(InputWindow, AJumpOvertakenByAMoveOnThisThreadOrByAChangeOfTheFilesCommitsNothing) {
  TForm1& f = *form;
  const QString movie = Movie(u"long.avi"_s, {VideoStream(250, 0, 0, 8, 8)});
  Import({movie});

  // The slider (or playback) moves while the last window is read: its move wins.
  f.abbInFrameEndClick();
  // The case means something only while the read is still running; had it ended already, there
  // would be nothing left to overtake.
  ASSERT_TRUE(f.InputFrameReadPending());
  // Frame 130 lies in the window from 101, not in the one being read from 201. This move does its
  // work on the calling thread.
  f.GoToInputFrame(130);
  // Lets the overtaken read come to its end. Its result must not carry the view on to frame 250.
  ASSERT_TRUE(test::WaitForLongWork(f));
  EXPECT_EQ(f.FrmNo->text(), u"130"_s);
  EXPECT_EQ(f.Doc().Inputs().CurrentFrame(), 129);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 129);

  // The files change while the window is read: its pictures belong to a store that is gone, and
  // the frame asked is shown from the files as they are now.
  const QString other = Movie(u"other.avi"_s, {VideoStream(250, 0, 0, 8, 8)});
  f.GoToInputFrame(1);  // the window read ahead is not the last one
  f.abbInFrameEndClick();
  ASSERT_TRUE(f.InputFrameReadPending());
  // The files are exchanged through the document and not through the form, so the form's request
  // for the last frame stays open across the change.
  f.Doc().ClearInputs();
  f.Doc().ImportFile(other, 100, true);
  ASSERT_TRUE(test::WaitForLongWork(f));
  EXPECT_EQ(f.FrmNo->text(), u"250"_s);
  // Both movies have the same length and the same numbered pictures, so only the file name tells
  // which one is shown.
  EXPECT_EQ(f.Doc().Inputs().CurrentFileName(), other);
  EXPECT_EQ(f.Doc().Inputs().CurrentFrame(), 249);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 249);
}

// The loader, with the reads off the test's thread held at a gate while it is closed, and counted.
class GatedSource final : public PictureSource {
 public:
  // Reads on the thread that made the object pass straight through, uncounted, so the gate cannot
  // block the test itself. Others wait until the gate is open and then note their first frame. The
  // lock ends with the block, before the real read, so Reads and SetGate are not held up by
  // decoding. An entry in firstFrames therefore means that a read has begun, not that it has
  // finished.
  int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override {
    if (std::this_thread::get_id() != main_) {
      std::unique_lock lock(mutex_);
      opened_.wait(lock, [this] { return open_; });
      firstFrames.push_back(firstFrame);
    }
    return real_.LoadPicture(control, fileName, firstFrame, frameCount);
  }
  int FrameCountOf(const QString& fileName) override { return real_.FrameCountOf(fileName); }
  // Closing the gate also empties the list, so Reads covers only what has passed since the last
  // closing. The waiting threads are notified after the lock is released, so that they do not wake
  // only to block on it.
  void SetGate(bool open) {
    {
      const std::lock_guard lock(mutex_);
      open_ = open;
      if (!open) firstFrames.clear();
    }
    opened_.notify_all();
  }
  // Returns a copy made under the lock, since a reading thread may be adding to the list.
  std::vector<int> Reads() {
    const std::lock_guard lock(mutex_);
    return firstFrames;
  }

 private:
  DefaultPictureSource real_;
  // Taken when the object is built, so a GatedSource has to be created on the test's own thread.
  const std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable opened_;
  // Open from the start, so that the import before the first SetGate is not held up.
  bool open_ = true;
  std::vector<int> firstFrames;  // of the reads off the test's thread
};

TEST_F(InputWindow, OfMovesFasterThanAWindowIsReadTheLastWinsAndNoneIsReadInBetween) {
  TForm1& f = *form;
  GatedSource source;
  // Swapped in before the import, so that the reads of this movie go through the gate.
  DocumentTestAccess::ReplaceInputs(f.Doc(), std::make_unique<TFrameControl>(source));
  Import({Movie(u"long.avi"_s, {VideoStream(250, 0, 0, 8, 8)})});
  ASSERT_EQ(f.tbInFrame->maximum(), 250);

  struct Case {
    const char* what;
    std::function<void()> moves;
    int shown;                     // 1-based
    std::vector<int> windowsRead;  // their first frames (1-based), in order
  };
  // Selecting all first makes the digits replace the old number. Each key is a move of its own:
  // "150" asks for frames 1, 15 and 150 in turn.
  const auto typed = [&f](const char* number) {
    f.FrmNo->selectAll();
    QTest::keyClicks(f.FrmNo, QString::fromLatin1(number));
  };
  // In the first case End starts the read from 201, which waits at the gate; of the moves after it
  // only the last, to 150, leads to a read, from 101. The second case goes 250, 249, 248, 249, all
  // within the window from 201, so one read serves them. In the third, "999" passes through 9 and
  // 99 before it is capped at 250, again in the window already being read.
  const Case cases[] = {
      {"end, back, top, a number typed",
       [&] {
         f.abbInFrameEndClick();
         f.abbInFrameBackClick();
         f.abbInFrameTopClick();
         typed("150");
       },
       150,
       {201, 101}},
      {"back and next within the window being read",
       [&] {
         f.abbInFrameEndClick();
         f.abbInFrameBackClick();
         f.abbInFrameBackClick();
         f.abbInFrameNextClick();
       },
       249,
       {201}},
      {"a number beyond the last capped as it is typed",
       [&] {
         f.abbInFrameEndClick();
         typed("999");
       },
       250,
       {201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // From the first frame, with the second window read ahead.
    f.GoToInputFrame(1);
    ASSERT_TRUE(test::WaitForLongWork(f));
    // A read-ahead still running would stop at the closed gate and be counted among the reads of
    // the case, so it is finished first.
    DocumentTestAccess::Inputs(f.Doc()).FinishReadAhead();
    source.SetGate(false);  // every window read waits until all the moves are made
    c.moves();
    EXPECT_EQ(f.FrmNo->text(), QString::number(c.shown)) << "the number is the last move's at once";
    source.SetGate(true);
    ASSERT_TRUE(test::WaitForLongWork(f));
    EXPECT_EQ(source.Reads(), c.windowsRead);
    EXPECT_EQ(f.FrmNo->text(), QString::number(c.shown));
    EXPECT_EQ(f.tbInFrame->value(), c.shown);
    // The store counts from 0, while the box and the slider count from 1.
    EXPECT_EQ(f.Doc().Inputs().CurrentFrame(), c.shown - 1);
    EXPECT_TRUE(f.Doc().SelectedInputLoaded());
    EXPECT_EQ(FrameIndexOfColour(ShownColour()), c.shown - 1);
  }
}

TEST_F(InputWindow, AMovesWindowReadDuringLongWorkIsShownWhenTheWorkHasEnded) {
  TForm1& f = *form;
  GatedSource source;
  DocumentTestAccess::ReplaceInputs(f.Doc(), std::make_unique<TFrameControl>(source));
  Import({Movie(u"long.avi"_s, {VideoStream(250, 0, 0, 8, 8)})});
  // Holds back the read started by the next line, so that the long work is sure to begin before
  // the read can finish.
  source.SetGate(false);
  f.abbInFrameEndClick();

  std::atomic<bool> release{false};
  LongWork::Job job;
  // The work lasts until the test sets release, which makes its end certain to come after the
  // read. The flag is atomic because the work polls it while the test's thread sets it.
  job.work = [&release](const WorkProgress&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  f.Work->Start(std::move(job));
  source.SetGate(true);
  // The read ends while the work runs: the window keeps its frame until the work has ended.
  const QDeadlineTimer deadline(10000);
  while (source.Reads().empty() && !deadline.hasExpired()) QCoreApplication::processEvents();
  // Reads reports a read as soon as it has passed the gate, so its pictures may still be on the
  // way. These 50 rounds of 2 ms process events for at least 100 ms, giving a result taken too
  // early the time to show itself.
  for (int i = 0; i < 50; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 0);
  EXPECT_EQ(f.Doc().Inputs().CurrentFrame(), 0);
  // Has to come before the wait below, which could not succeed while the work is still running.
  release = true;
  ASSERT_TRUE(test::WaitForLongWork(f));
  EXPECT_EQ(f.Doc().Inputs().CurrentFrame(), 249);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 249);
}

TEST_F(InputWindow, TypingFrameNumbers) {
  TForm1& f = *form;
  Import({Movie(u"hundred.avi"_s, {VideoStream(100, 0, 0, 8, 8)})});
  f.FrmNo->clear();
  // The keys arrive one by one, so the box goes through 2 and 25 and is capped when 250 exceeds
  // the 100 frames.
  Type(f.FrmNo, u"250"_s);
  EXPECT_EQ(f.FrmNo->text(), u"100"_s);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 99);

  f.FrmNo->clear();
  // Zero is raised to 1, as frame numbers start there.
  Type(f.FrmNo, u"0"_s);
  EXPECT_EQ(f.FrmNo->text(), u"1"_s);
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 0);

  Type(f.FrmNo, u"a"_s);
  EXPECT_EQ(f.FrmNo->text(), u"1"_s);
  // Character 8 is the backspace, which removes the 1 left in the box. Without it the digits would
  // make 142, capped to 100 instead of giving 42.
  Type(f.FrmNo, QString(QChar(8)) + u"42"_s);
  EXPECT_EQ(f.FrmNo->text(), u"42"_s);
  EXPECT_EQ(f.tbInFrame->value(), 42);

  // Text that is no frame number leaves the view; leaving the box restores the slider's number.
  f.FrmNo->setText(u"4x"_s);
  EXPECT_EQ(f.tbInFrame->value(), 42);
  f.frmNoExit();
  EXPECT_EQ(f.FrmNo->text(), u"42"_s);

  // The other number boxes take digits only as well.
  f.MkFrm->setText(u"3"_s);
  Type(f.MkFrm, u"q"_s);
  EXPECT_EQ(f.MkFrm->text(), u"3"_s);
}

TEST_F(InputWindow, TheDeleteKeyEditsEveryNumberBox) {
  TForm1& f = *form;
  // 100 frames make 15 a valid number in the frame box, so the box does not correct it before the
  // key is sent.
  Import({Movie(u"hundred.avi"_s, {VideoStream(100, 0, 0, 8, 8)})});
  for (QLineEdit* box : {f.FrmNo, f.MkFrm, f.OutPreFrm}) {
    SCOPED_TRACE(box->objectName().toStdString());
    box->setText(u"15"_s);
    box->setCursorPosition(0);
    // The event carries the character 0x7F as its text, as a real Delete key may. The boxes accept
    // only digits, and this one must not be turned away as a non-digit. With the cursor in front,
    // 15 becomes 5.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    QCoreApplication::sendEvent(box, &press);
    EXPECT_EQ(box->text(), u"5"_s);
  }
}

TEST_F(InputWindow, ClickingPlayLeavesAnEmptiedFrameBoxAndRestartsFromTheFirstFrame) {
  TForm1& f = *form;
  Import({Movie(u"m.avi"_s, {VideoStream(5, 0)})});
  f.abbInFrameEndClick();
  f.show();
  // A widget gets the focus only in the active window, so the window is shown and activated first.
  QApplication::setActiveWindow(&f);
  f.FrmNo->setFocus();
  ASSERT_TRUE(f.FrmNo->hasFocus());
  f.FrmNo->clear();

  // As the user's click: the box's editing ends on the press, while the focus stays in the box
  // (a picture button takes none from a click).
  QTest::mouseClick(f.abbInFramePlay, Qt::LeftButton);

  EXPECT_TRUE(f.FrmNo->hasFocus());
  EXPECT_TRUE(f.abbInFramePlay->Down());
  EXPECT_TRUE(f.TimerIn->isActive());
  EXPECT_EQ(f.tbInFrame->value(), 1);  // the box was restored to 5, the last frame: from the first
  EXPECT_EQ(f.FrmNo->text(), u"1"_s);
  // Stops the timer before the test leaves the window.
  f.abbInFrameStopClick();
}

TEST_F(InputWindow, AShownWindowWithAFocusedFrameBoxIsDestroyedCleanly) {
  // Destroying a shown window hides it, and the frame box's focus-out handler runs then: it must
  // still find the frame store and the views (it ended the test program with a null store).
  TForm1& f = *form;
  Import({Movie(u"m.avi"_s, {VideoStream(5, 0)})});
  f.show();
  QApplication::setActiveWindow(&f);
  f.FrmNo->setFocus();
  ASSERT_TRUE(f.FrmNo->hasFocus());
  f.FrmNo->clear();
  // There is no expectation after this: the test passes if the destruction runs to its end.
  form.reset();
}

TEST_F(InputWindow, PlaybackRunsToTheLastFrameAndStops) {
  TForm1& f = *form;
  Import({Movie(u"m.avi"_s, {VideoStream(5, 0)})});
  f.abbInFrameEndClick();

  f.abbInFramePause->click();  // pausing while stopped does nothing
  EXPECT_FALSE(f.abbInFramePause->Down());

  f.abbInFramePlay->click();
  EXPECT_TRUE(f.abbInFramePlay->Down());
  EXPECT_TRUE(f.TimerIn->isActive());
  EXPECT_EQ(f.tbInFrame->value(), 1) << "playing from the last frame starts at the first";
  // While playing, the import button and the start cut button are locked; stopping, by hand or at
  // the end, gives the import button back.
  EXPECT_FALSE(f.abbInPic->isEnabled());
  EXPECT_FALSE(f.abbCutS->isEnabled());

  f.abbInFramePause->click();
  EXPECT_TRUE(f.abbInFramePause->Down());
  EXPECT_FALSE(f.TimerIn->isActive());
  // A second click on pause resumes playback.
  f.abbInFramePause->click();
  EXPECT_TRUE(f.TimerIn->isActive());

  // Calls the timer's handler directly, so the test does not depend on real time. Four steps lead
  // from frame 1 to 5; the limit of 10 keeps playback that fails to stop from looping for ever.
  for (int i = 0; i < 10 && f.TimerIn->isActive(); ++i) f.timerInOnTimer();
  EXPECT_EQ(f.tbInFrame->value(), 5);
  EXPECT_FALSE(f.TimerIn->isActive());
  EXPECT_FALSE(f.abbInFramePlay->Down());
  EXPECT_TRUE(f.abbInPic->isEnabled());
  EXPECT_EQ(FrameIndexOfColour(ShownColour()), 4);

  f.abbInFramePlay->click();
  f.abbInFrameStop->click();
  EXPECT_FALSE(f.TimerIn->isActive());
  EXPECT_FALSE(f.abbInFramePlay->Down());
  EXPECT_FALSE(f.abbInFramePause->Down());
  EXPECT_TRUE(f.abbInPic->isEnabled());
}

TEST_F(InputWindow, AnExceptionWhileStartingPlaybackEndsTheProgram) {
  // A picture source that fails with an exception: the frame store it feeds is swapped in.
  struct ThrowingSource final : PictureSource {
    // Lets reads succeed while the new store is being set up and fail from the moment the test
    // chooses.
    bool armed = false;
    int LoadPicture(TLEAD& control, const QString& fileName, int first, int count) override {
      if (armed) throw std::runtime_error("read failed");
      return DefaultPictureSource().LoadPicture(control, fileName, first, count);
    }
    // One frame per file, answered without opening it, so both files can enter the store before
    // the source is armed.
    int FrameCountOf(const QString&) override { return 1; }
  };
  // Static so that it outlives the test's body: the frame store works through this object, and the
  // form holding that store is destroyed only afterwards.
  static ThrowingSource source;
  TForm1& f = *form;
  const QString a = Still(u"a.png"_s, kRed), b = Still(u"b.png"_s, kGreen);
  Import({a, b});
  ASSERT_EQ(f.FrmNo->text(), u"2"_s);
  // The new store starts empty, so the same two files are added again by hand, without the form's
  // import.
  DocumentTestAccess::ReplaceInputs(f.Doc(), std::make_unique<TFrameControl>(source));
  DocumentTestAccess::Inputs(f.Doc()).InsertAfter(a, 100);
  DocumentTestAccess::Inputs(f.Doc()).InsertAfter(b, 100);
  source.armed = true;
  bool ended = false;
  // Replaces the real ending of the application, which would take the test program down with it.
  f.terminateApplication = [&] { ended = true; };
  prompts.clearCalls();
  f.abbInFramePlayClick();  // on the last frame: back to the first, which is read
  EXPECT_TRUE(ended);
  EXPECT_TRUE(f.Terminated());
  ASSERT_EQ(prompts.count(PromptCall::kMessageBox), 1);
  // The style combines several settings, so the mask picks out the icon alone.
  EXPECT_EQ(prompts.callsOf(PromptCall::kMessageBox)[0].style & kBoxIconError, kBoxIconError);
  EXPECT_FALSE(f.TimerIn->isActive());
}

// ---- Input view ----------------------------------------------------------------------------------------

TEST_F(InputWindow, TheViewIsSizedAndPlacedInItsPane) {
  TForm1& f = *form;
  struct Case {
    int w, h;
    QRect view;  // Panel10's geometry; LeadInView has its size at (0, 0)
    bool scrolls;
  };
  // The picture is centred in an area of 414 x 292: for 300 x 200, (414 - 300) / 2 = 57 and (292 -
  // 200) / 2 = 46. A width of 411 is widened to the full 414 without bars. At 420 the width is cut
  // to 414 and the height grows to 100 + 17 = 117, giving (292 - 117) / 2 = 87, rounded down. 800
  // x 600 fills the area from (1, 1).
  const Case cases[] = {
      {300, 200, QRect(57, 46, 300, 200), false}, {800, 600, QRect(1, 1, 414, 292), true},
      {400, 100, QRect(7, 96, 400, 100), false},  {411, 100, QRect(1, 96, 414, 100), false},
      {420, 100, QRect(1, 87, 414, 117), true},  // 17 pixels for the horizontal bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // Emptying the store first avoids the question about the insert position.
    f.abbInClrClick();
    Import({Still(QStringLiteral("p%1x%2.png").arg(c.w).arg(c.h), kRed, c.w, c.h)});
    EXPECT_EQ(f.Panel10->geometry(), c.view);
    EXPECT_EQ(f.LeadInView->geometry(), QRect(QPoint(0, 0), c.view.size()));
    // The window has not been shown here, so isVisible would be false in any case; isVisibleTo
    // tells whether the bar would be seen once its view is.
    EXPECT_EQ(f.LeadInView->horizontalScrollBar()->isVisibleTo(f.LeadInView), c.scrolls);
  }
}

TEST_F(InputWindow, NearestScaleInAscendingAndDescendingLists) {
  TForm1& f = *form;
  Import({Still(u"a.png"_s, kRed, 40, 20)});
  struct Case {
    QStringList items;
    int zoom;
    QString chosen;
  };
  const QStringList up = {u"25"_s, u"50"_s, u"100"_s, u"200"_s};
  const QStringList down = {u"200"_s, u"100"_s, u"50"_s, u"25"_s};
  // 75 is 25 away from both 50 and 100, and the later item wins: 100 in the ascending list, 50 in
  // the descending one. Values beyond the ends take the end, 300 giving 200 and 10 giving 25. The
  // item "x" is no number and is not chosen.
  const Case cases[] = {{up, 75, u"100"_s},  {up, 300, u"200"_s}, {up, 10, u"25"_s},
                        {down, 75, u"50"_s}, {down, 10, u"25"_s}, {{u"x"_s, u"50"_s}, 60, u"50"_s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    f.cbScale->clear();
    f.cbScale->addItems(c.items);
    f.cbScale->setCurrentIndex(0);
    f.SelectNearestScale(c.zoom);
    EXPECT_EQ(f.cbScale->currentText(), c.chosen);
    // Run without a sender: the file and the view take the zoom.
    EXPECT_EQ(f.LeadIn.paintZoomFactor(), c.chosen.toInt());
    EXPECT_EQ(f.Doc().Inputs().Current()->Scale, c.chosen.toInt());
  }
  f.cbScale->clear();
  f.cbScale->addItems({u"abc"_s});
  f.cbScale->setCurrentIndex(0);
  // A selected item that is not a number counts as 100 percent.
  EXPECT_EQ(f.ScaleBoxValue(), 100);
}

TEST_F(InputWindow, ANonNumericScaleItemImportsAtOneHundredPercent) {
  QByteArray catalogue = ReadFile(u"picvane.MSG"_s);
  // Replacing a text that is not there does nothing, so the entry is checked first.
  ASSERT_TRUE(catalogue.contains("2=100\n"));
  catalogue.replace("2=100\n", "2=hundred\n");
  WriteFile(u"picvane.MSG"_s, catalogue);
  // The window has to be built anew, because an open one does not read the catalogue again.
  form.reset();
  TForm1& f = Open();
  ASSERT_EQ(f.cbScale->currentText(), u"hundred"_s);
  Import({Still(u"a.png"_s, kRed, 40, 20)});
  EXPECT_FALSE(f.Terminated());
  EXPECT_EQ(f.Doc().Inputs().TotalFrames(), 1);
  EXPECT_EQ(f.Doc().Inputs().Current()->Scale, 100);
  EXPECT_EQ(f.LeadIn.paintZoomFactor(), 100);
}

TEST_F(InputWindow, EachFileKeepsItsOwnZoom) {
  TForm1& f = *form;
  Import({Still(u"a.png"_s, kRed, 40, 20), Still(u"b.png"_s, kGreen, 40, 20)});
  ASSERT_EQ(f.cbScale->currentText(), u"100"_s);
  f.cbScale->setCurrentIndex(f.cbScale->findText(u"200"_s));
  // Runs the handler with the box as its sender, as for a user's choice. The zoom goes to the
  // current file, b.png, since it was imported last.
  f.cbScaleOnChange(f.cbScale);  // on b.png
  EXPECT_EQ(f.LeadIn.dstWidth(), 80);
  f.GoToInputFrame(1);
  EXPECT_EQ(f.cbScale->currentText(), u"100"_s);
  EXPECT_EQ(f.LeadIn.paintZoomFactor(), 100);
  // At 100 percent the picture sits at ((414 - 40) / 2, (292 - 20) / 2). Going back to b.png below
  // restores 200 percent, so 80 x 40 sits at (167, 126).
  EXPECT_EQ(f.Panel10->geometry(), QRect(187, 136, 40, 20));
  f.GoToInputFrame(2);
  EXPECT_EQ(f.cbScale->currentText(), u"200"_s);
  EXPECT_EQ(f.Panel10->geometry(), QRect(167, 126, 80, 40));
}

// ---- Picture open dialog -------------------------------------------------------------------------------

TEST_F(InputWindow, ThePictureDialogPreviewsTheFirstFrameOfTheSelectedFile) {
  SPictureDialog dialog;
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
  EXPECT_TRUE(dialog.IsShowChk->isChecked());
  EXPECT_EQ(dialog.IsShowChk->text(), u"Preview(&V)"_s);
  EXPECT_EQ(dialog.PicturePanel->size(), QSize(140, 184));

  const auto painted = [&] {
    // grab paints the box into a picture without the dialog being shown. The fixed format makes
    // the pixel values comparable.
    return dialog.PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  // No picture: the grey square with its frame and a cross.
  QImage box = painted();
  EXPECT_EQ(box.pixel(0, 64) & 0xFFFFFFu, 0u);
  EXPECT_EQ(box.pixel(10, 60) & 0xFFFFFFu, 0x808080u);
  EXPECT_EQ(box.pixel(64, 64) & 0xFFFFFFu, 0u) << "the cross";

  dialog.DoSelectionChange(Still(u"wide.png"_s, kRed, 240, 60));
  EXPECT_EQ(dialog.PreviewPicture().size(), QSize(240, 60));
  box = painted();
  EXPECT_TRUE(Near(box.pixel(64, 10), kRed)) << "scaled to 120 x 30 at (4, 4)";
  // The scaled picture ends at y = 33, so y = 40 is background again.
  EXPECT_EQ(box.pixel(64, 40) & 0xFFFFFFu, 0x808080u);

  dialog.DoSelectionChange(Movie(u"m.avi"_s, {VideoStream(3, 40, 0, 20, 10)}));
  EXPECT_EQ(FrameIndexOfColour(dialog.PreviewPicture().pixel(10, 5)), 40);
  EXPECT_EQ(FrameIndexOfColour(painted().pixel(64, 64)), 40) << "unscaled and centred";

  // A file that cannot be read clears the preview, so the movie's frame does not stay behind.
  dialog.DoSelectionChange(Path(u"missing.png"_s));
  EXPECT_TRUE(dialog.PreviewPicture().isNull());

  // Preview off: the library's own reader still takes what it knows; a movie it does not.
  dialog.IsShowChk->click();
  dialog.DoSelectionChange(Still(u"s.bmp"_s, kBlue, 8, 8));
  // With the preview off the picture is still read and held; only the painting changes to the
  // cross.
  EXPECT_EQ(dialog.PreviewPicture().size(), QSize(8, 8));
  EXPECT_EQ(painted().pixel(64, 64) & 0xFFFFFFu, 0u) << "the cross while the preview is off";
  dialog.DoSelectionChange(Path(u"m.avi"_s));
  EXPECT_TRUE(dialog.PreviewPicture().isNull());
}

TEST_F(InputWindow, ThePictureDialogsPreviewAreaLiesBesideItsControls) {
  SPictureDialog dialog;
  dialog.setDirectory(dir.path());
  dialog.IsShowChk->setChecked(true);
  dialog.DoSelectionChange(Still(u"wide.png"_s, kRed, 240, 60));
  // The geometry checked below is settled only once the dialog has been shown and its events
  // processed.
  dialog.show();
  QApplication::processEvents();
  EXPECT_LT(dialog.minimumWidth(), dialog.maximumWidth()) << "resizable";
  const QRect panel = dialog.PicturePanel->geometry();
  EXPECT_EQ(panel.top(), 6);
  EXPECT_EQ(panel.size(), QSize(140, 184));
  EXPECT_LE(panel.right(), dialog.width() - 1);
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The size grip sits in the corner, below the preview.
    if (child == dialog.PicturePanel || !child->isVisible() || qobject_cast<QSizeGrip*>(child) != nullptr)
      continue;
    // QRect::right is the last column inside the widget, so this demands at least two free columns
    // between each control and the preview panel.
    EXPECT_LE(child->geometry().right() + 2, panel.left() - 1) << child->objectName().toStdString();
  }
  // Setting this variable to a file path saves a picture of the dialog for looking at by eye; the
  // test's result does not depend on it.
  if (const QByteArray path = qgetenv("PV_SCREENSHOT_DIALOG"); !path.isEmpty())
    dialog.grab().save(QString::fromLocal8Bit(path));
}

}  // namespace
}  // namespace pv::test
