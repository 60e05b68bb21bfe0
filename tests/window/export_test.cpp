// The export command on a real window: when it is enabled, the animation it writes, cancelling and
// failures.
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include "storage/pending_file.h"
#include "catalogue/message_catalogue.h"
#include "colour/colour_conversion.h"
#include "export/preview_export.h"
#include "support/animation_probe.h"
#include "support/image_compare.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "window_fixture.h"

namespace pv::test {

// From effects_test.cpp.
void MakeOutputFrames(TForm1& f, int n);

namespace {

using namespace Qt::Literals::StringLiterals;

// Each test here scripts the dialogs' answers, clicks the real button and then checks the recorded
// prompts and the file on disk. In ExportOptions the first value says whether the options were
// accepted and the other two are the scale and the dots look, so {false, 9, true} is a cancelled
// dialog.
class ExportCommand : public WindowTest {
 protected:
  // Chooses `file` and the options in the scripted dialogs, then clicks the button.
  void Export(TForm1& f, const QString& file, ExportOptions options) {
    // Both answers must be queued before the click, because the command takes them while it runs.
    // A cancelled file dialog is made by clicking without a queued name.
    prompts.queueSaveFile(file);
    prompts.queueExportOptions(options);
    f.abbExport->click();
    // The result is checked only once the work is done; without the wait a test could look for the
    // file too early.
    WaitForWork(f);
  }
};

// The picture a mono frame should give: every dot a scale x scale block of its level's ramp colour;
// in the dots look only the cell's centre is lit and its bottom right corner is the gap.
void ExpectDeviceFrame(const QImage& decoded, const QImage& mono, const std::array<QRgb, 4>& ramp, int scale,
                       bool dots) {
  // Stops the helper on a wrong size, as the pixel reads below would leave the picture. A 160 x 54
  // frame at scale 4 has to decode to 640 x 216.
  ASSERT_EQ(decoded.size(), mono.size() * scale);
  const QImage rgb = decoded.convertToFormat(QImage::Format_RGB32);
  // The gap is a quarter of the cell but at least one pixel. At scale 8 it is 2, so the lit probe
  // is at (8 - 2) / 2 = 3 and the gap probe at 7. At scale 1 both probes would fall on the same
  // pixel, so the dots look needs a larger scale here.
  const int gap = std::max(1, scale / 4);
  // Mismatches are counted and reported once at the end, so a wrong colour gives one failure and
  // not one for every pixel.
  int wrong = 0;
  for (int y = 0; y < mono.height(); ++y) {
    for (int x = 0; x < mono.width(); ++x) {
      // The dot's palette index picks the ramp colour, so `mono` must be an indexed picture with
      // levels 0 to 3. The mask drops the alpha byte, which is set in an RGB32 pixel and would
      // spoil the comparison.
      const QRgb lit = ramp[static_cast<size_t>(mono.pixelIndex(x, y))] & 0xFFFFFFu;
      if (dots) {
        const int centre = (scale - gap) / 2;
        wrong += (rgb.pixel(x * scale + centre, y * scale + centre) & 0xFFFFFFu) != lit;
        wrong += (rgb.pixel(x * scale + scale - 1, y * scale + scale - 1) & 0xFFFFFFu) != kDotGapColour;
      } else {
        for (int v = 0; v < scale; ++v)
          for (int u = 0; u < scale; ++u)
            wrong += (rgb.pixel(x * scale + u, y * scale + v) & 0xFFFFFFu) != lit;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ExportCommand, IsEnabledExactlyWhenSavingIs) {
  TForm1& f = OpenWithOutputFrames(0);
  EXPECT_FALSE(f.abbExport->isEnabled());
  f.abbExport->click();
  WaitForWork(f);
  EXPECT_TRUE(prompts.calls().empty()) << "a disabled button asks nothing";

  MakeOutputFrames(f, 2);
  EXPECT_TRUE(f.abbExport->isEnabled());
  // While the output preview plays, saving and exporting are both off although the two frames are
  // still there; stopping it brings the export back.
  f.abbOutPrePlay->click();
  EXPECT_FALSE(f.abbFSave->isEnabled());
  EXPECT_FALSE(f.abbExport->isEnabled());
  f.abbOutPreStop->click();
  EXPECT_TRUE(f.abbExport->isEnabled());
  f.abbOutPreClrClick();
  EXPECT_FALSE(f.abbFSave->isEnabled());
  EXPECT_FALSE(f.abbExport->isEnabled());
}

TEST_F(ExportCommand, WritesEveryFrameInTheMonoColour) {
  TForm1& f = OpenWithOutputFrames(3);
  f.tbRed->setValue(0);
  f.tbBlue->setValue(0);  // green: the ramp is not the panel greys
  const std::array<QRgb, 4> ramp = ColourRamp(f.Doc().MonoColorCode(), f.Panel());
  // With a ramp equal to the greys, an export that ignored the mono colour would still pass the
  // frame checks below.
  ASSERT_NE(ramp, kPanelGreys);

  struct Case {
    const char16_t* file;
    const char16_t* codec;
    int scale;
    bool dots;
  };
  // The file name's ending picks the format, and .png gives an animated PNG just as .apng does.
  // The order of the cases matters, since each one expects to be offered the choice of the case
  // before: the default, then 4 without dots, then 8 with dots.
  const Case cases[] = {
      {u"plain.gif", u"gif", 4, false}, {u"dots.apng", u"apng", 8, true}, {u"single.png", u"apng", 1, false}};
  int offeredScale = kDefaultExportScale;
  bool offeredDots = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.file).toStdString());
    // The counts below are for one export, so the calls of the previous case have to go first.
    prompts.clearCalls();
    const QString path = Path(QString::fromUtf16(c.file));
    Export(f, path, {true, c.scale, c.dots});

    EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
    const std::vector<PromptCall> files = prompts.callsOf(PromptCall::kSaveFile);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].setup.title, f.ExportText.title);
    EXPECT_TRUE(files[0].setup.filter.contains(u"*.gif"_s) && files[0].setup.filter.contains(u"*.apng"_s));
    const std::vector<PromptCall> options = prompts.callsOf(PromptCall::kExportOptions);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_FALSE(options[0].exportTexts.scaleLabel.isEmpty());
    EXPECT_EQ(options[0].scale, offeredScale) << "the last choice is offered again";
    EXPECT_EQ(options[0].dots, offeredDots);
    offeredScale = c.scale;
    offeredDots = c.dots;

    const ProbedAnimation probe = ProbeAnimation(path);
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    EXPECT_EQ(probe.codec, QString::fromUtf16(c.codec));
    EXPECT_EQ(probe.frames, 3);
    EXPECT_EQ(probe.durationsMs, std::vector<int>(3, 100));
    const std::vector<QImage> decoded = DecodeAnimationFrames(path);
    // Makes sure that back() below is the frame of index 2. The first and last frames are compared
    // dot by dot, which also shows frames written in the wrong order.
    ASSERT_EQ(decoded.size(), 3u);
    ExpectDeviceFrame(decoded.front(), f.Doc().Mono().bitmapListItem(0), ramp, c.scale, c.dots);
    ExpectDeviceFrame(decoded.back(), f.Doc().Mono().bitmapListItem(2), ramp, c.scale, c.dots);
  }
}

TEST_F(ExportCommand, CancellingWritesNothing) {
  TForm1& f = OpenWithOutputFrames(2);
  const QString path = Path(u"never.gif"_s);

  f.abbExport->click();  // the file dialog is cancelled
  WaitForWork(f);
  EXPECT_EQ(prompts.count(PromptCall::kExportOptions), 0);

  // If a cancelled choice were kept, scale 9 would turn up as the offered scale in the next
  // options dialog.
  Export(f, path, {false, 9, true});  // the options are cancelled
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(prompts.count(PromptCall::kMessageBox), 0);
  // Leaves only the next dialog's call in the record, so that index 0 below is the second options
  // dialog and not the first.
  prompts.clearCalls();
  Export(f, path, {false, 4, false});
  ASSERT_EQ(prompts.count(PromptCall::kExportOptions), 1);
  EXPECT_EQ(prompts.callsOf(PromptCall::kExportOptions)[0].scale, kDefaultExportScale)
      << "a cancelled choice is not remembered";
  // Looks for any .gif or .png in the folder and not just never.gif, so that a file left under
  // another name with these endings shows as well.
  EXPECT_TRUE(QDir(dir.path()).entryList({u"*.gif"_s, u"*.png"_s}, QDir::Files).isEmpty());
}

TEST_F(ExportCommand, AFailureShowsTheErrorBoxInTheWindowsLanguageAndKeepsTheOldFile) {
  TForm1& f = OpenWithOutputFrames(90);
  WriteFile(u"old.gif"_s, "the old animation");
  struct Case {
    QString path;
    int scale;
    QString reason;  // the second line of the box
  };
  // A folder that does not exist (its name holding a placeholder of the catalogue's text), with
  // the cause on a line of its own, and 90 frames too large at this scale.
  const QString missing = QDir::toNativeSeparators(Path(u"missing%2/out.gif"_s));
  // A text filled in one placeholder at a time would put the cause into the %2 of the folder name
  // once the path was in place. The expected text keeps that %2 as it stands and has the cause
  // after it.
  const Case cases[] = {
      {Path(u"missing%2/out.gif"_s), 4, missing + u" を作成または書き込みできません。\nフォルダーがありません"_s},
      {Path(u"old.gif"_s), 32,
       u"90 フレームを1ドットの大きさ 32 で書き出すには大きすぎます。1ドットの大きさを小さくしてください。"_s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    prompts.clearCalls();
    // Both cases accept the options, so the failure comes from the export itself and not from a
    // cancelled dialog.
    Export(f, c.path, {true, c.scale, false});
    const std::vector<PromptCall> boxes = prompts.callsOf(PromptCall::kMessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Error"_s);
    EXPECT_EQ(boxes[0].style, kBoxOk | kBoxIconWarning);
    EXPECT_EQ(boxes[0].text, u"アニメーションプレビューを書き出せませんでした。\n"_s + c.reason);
  }
  // The second case chose this file as its target, so unchanged contents show that a refused
  // export does not touch the file it was to replace.
  EXPECT_EQ(ReadFile(u"old.gif"_s), "the old animation");
  EXPECT_FALSE(QFileInfo::exists(Path(u"missing%2"_s)));
}

TEST_F(ExportCommand, ABadNameIsRefusedBeforeTheOptionsAreAsked) {
  TForm1& f = OpenWithOutputFrames(2);
  WriteFile(u"old.bmp"_s, "the old picture");
  // Only the last ending counts: clip.gif.txt is refused although .gif occurs in it.
  for (const QString& name : {u"old.bmp"_s, u"noextension"_s, u"clip.gif.txt"_s}) {
    SCOPED_TRACE(name.toStdString());
    prompts.clearCalls();
    prompts.queueSaveFile(Path(name));
    f.abbExport->click();
    WaitForWork(f);
    EXPECT_EQ(prompts.count(PromptCall::kExportOptions), 0);
    const std::vector<PromptCall> boxes = prompts.callsOf(PromptCall::kMessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"アニメーションプレビューを書き出せませんでした。\n"_s +
                                 QDir::toNativeSeparators(Path(name)) +
                                 u": 名前の末尾は .gif、.png、.apng のいずれかにしてください。"_s);
  }
  EXPECT_EQ(ReadFile(u"old.bmp"_s), "the old picture");
  // The options were never reached, so the remembered scale is still the default.
  EXPECT_EQ(f.ExportScale, kDefaultExportScale);
}

TEST(ExportFailureSentences, EveryReasonHasASentenceInBothCatalogues) {
  // Success has no failure sentence, and its key is empty.
  EXPECT_TRUE(ExportFailureKey(ExportResult::Reason::kNone).isEmpty());
  for (const char* path : {PV_TEST_DATA_DIR "/picvane.MSG", PV_TEST_DATA_DIR "/lang/en/picvane.MSG"}) {
    SCOPED_TRACE(path);
    const MessageCatalogue catalogue{QString::fromUtf8(path)};
    using Reason = ExportResult::Reason;
    // The reasons are listed by hand; a new one is checked only after it is added here.
    for (const Reason reason :
         {Reason::kBadName, Reason::kNoFrames, Reason::kScale, Reason::kDelay, Reason::kTooLarge,
          Reason::kFrameSize, Reason::kEncoder, Reason::kCannotWrite}) {
      const QString key = ExportFailureKey(reason);
      EXPECT_FALSE(catalogue.text(u"ExportFailure"_s, key).isEmpty()) << key.toStdString();
    }
  }
}

TEST(WriteFailureSentences, EveryWriteCauseWithAKeyHasASentenceInBothCatalogues) {
  const int errors[] = {ENOSPC, EACCES, EPERM, EROFS, EIO, ENOENT, ENOTDIR, EISDIR, EFBIG, ENAMETOOLONG, ELOOP, EMFILE};
  for (const char* path : {PV_TEST_DATA_DIR "/picvane.MSG", PV_TEST_DATA_DIR "/lang/en/picvane.MSG"}) {
    SCOPED_TRACE(path);
    const MessageCatalogue catalogue{QString::fromUtf8(path)};
    for (const int error : errors) {
      const QString key = StorageErrorKey(error);
      // A cause without a key stops the test here, before an empty key is looked up in the
      // catalogue.
      ASSERT_FALSE(key.isEmpty()) << error;
      EXPECT_FALSE(catalogue.text(u"WriteFailure"_s, key).isEmpty()) << key.toStdString();
    }
    // This sentence is looked up by its key directly, as it is not reached through the error
    // numbers above.
    EXPECT_FALSE(catalogue.text(u"WriteFailure"_s, u"NotRegular"_s).isEmpty());
  }
  const MessageCatalogue english{QString::fromUtf8(PV_TEST_DATA_DIR "/lang/en/picvane.MSG")};
  // The English catalogue must repeat StorageErrorText word for word, so a change to one of these
  // sentences has to be made in both places.
  for (const int error : errors)
    EXPECT_EQ(english.text(u"WriteFailure"_s, StorageErrorKey(error)), StorageErrorText(error)) << error;
}

}  // namespace
}  // namespace pv::test
