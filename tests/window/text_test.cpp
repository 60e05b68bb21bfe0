// The text page on a real window: the preview, the memo's line limit, the font size, the decoration
// choice, the font list, dragging the text, and stamping it into the output frames.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextDocument>

#include <cmath>
#include <vector>

#include "colour/colour_conversion.h"
#include "cut/cut_geometry.h"
#include "support/document_access.h"
#include "support/image_compare.h"
#include "text/text_render.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "window_fixture.h"

namespace pv::test {

// From effects_test.cpp.
void MakeOutputFrames(TForm1& f, int n);
// Used below to keep the stored frames as they were before a stamp, so each can be compared with
// its state afterwards.
std::vector<QImage> Frames(const TLEAD& list);
// Brings an expected picture to the size of the view that shows it; the stored frames have the
// panel's size, not the view's.
QImage Resized(const QImage& picture, const LeadView* view);

namespace {

using namespace Qt::Literals::StringLiterals;


// Without an anchor the caret stands at `position` with nothing selected; with one, the text from
// `anchor` to `position` is selected. textCursor() returns a copy, so the change reaches the memo
// only through setTextCursor().
void PutCaret(QPlainTextEdit* memo, int position, int anchor = -1) {
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(anchor < 0 ? position : anchor);
  if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
}

// Two scales meet in these tests: the text frame (kTextFrame) is kept in pixels of LeadFontView,
// while the stored frames and the text pictures are in dots of the panel. Sx and Sy turn view
// pixels into panel dots; dividing by them goes the other way.
class TextPage : public WindowTest {
 protected:
  // With n = 0 the window has no output frames at all. The text page is opened last, when the
  // frames it previews already exist.
  TForm1& OpenWithFrames(int n) {
    UseShippedCatalogue();
    TForm1& f = Open();
    if (n > 0) MakeOutputFrames(f, n);
    f.PageControl1->setCurrentWidget(f.TabSheet3);
    return f;
  }
  // The cast keeps the division from being done in integers: 160 / 406 would give 0 instead of
  // 0.394.
  static double Sx(const TForm1& f) { return double(f.Panel().width) / f.LeadFontView->width(); }
  static double Sy(const TForm1& f) { return double(f.Panel().height) / f.LeadFontView->height(); }
  // The frame with the text composed at (x, y), from the text pictures the window holds now.
  static QImage Composed(const TForm1& f, const QImage& frame, double x, double y) {
    // Scratch picture for the composing call; its content is not used afterwards.
    TLEAD work;
    return ComposeTextOnFrame(frame, work, f.PreviewWk1, f.PreviewWk2, x, y);
  }
  // Places the text at (30, 12) in view pixels. The position is set before the memo's text because
  // a text change redraws the preview, and that redraw has to find the position already there.
  static void Write(TForm1& f, const QString& text) {
    test::SetCutField(f.Doc(), kTextFrame, &FrameRect::Left, 30);
    test::SetCutField(f.Doc(), kTextFrame, &FrameRect::Top, 12);
    f.Memo1->setPlainText(text);
  }
};

TEST_F(TextPage, PreviewComposesTheTextOnTheCurrentFrameAtTheTruncatedPosition) {
  TForm1& f = OpenWithFrames(3);
  f.tbOutPre->setValue(2);
  f.cbFColor->setCurrentIndex(3);
  Write(f, u"Ab"_s);
  // Set after the text, so the preview still shows the old position until DrawFont is called.
  test::SetCutField(f.Doc(), kTextFrame, &FrameRect::Left, 35);  // 35 x 160/406 = 13.79; 12 x 54/110 = 5.89
  f.DrawFont();

  // Slider position 2 is list item 1. The preview drops the fractions of the position, so the text
  // is expected at dot (13, 5).
  const QImage composed =
      Composed(f, f.Doc().Mono().bitmapListItem(1), std::trunc(35 * Sx(f)), std::trunc(12 * Sy(f)));
  TLEAD shown;
  // The composed picture holds the stored greys; the view shows it in the mono colour and at its
  // own size, so both steps are repeated here in that order.
  shown.setBitmap(composed);
  ApplyColourRamp(shown, f.Doc().MonoColorCode(), f.Panel());
  EXPECT_IMAGES_EQ(f.LeadFont.bitmap(), Resized(shown.bitmap(), f.LeadFontView));
  // Makes sure the text left a mark; with an invisible text the comparison above would prove
  // nothing.
  EXPECT_FALSE(ImagesMatch(composed, f.Doc().Mono().bitmapListItem(1)));
  // The right and bottom edges come from the text picture's size turned back into view pixels,
  // with the fraction cut off: a text 20 dots wide takes int(20 x 406/160) = 50 pixels, which puts
  // Right at 85.
  EXPECT_EQ(f.Doc().TextFrame().Right, 35 + int(f.PreviewWk1.srcWidth() / Sx(f)));
  EXPECT_EQ(f.Doc().TextFrame().Bottom, 12 + int(f.PreviewWk1.srcHeight() / Sy(f)));
  EXPECT_EQ(f.StatusText(2), TextFrameStatusText(f.Doc().TextFrame(), f.Panel().width, f.Panel().height,
                                                 f.LeadFontView->width(), f.LeadFontView->height()));
}

TEST_F(TextPage, WithoutOutputFramesTheTextViewIsCleared) {
  TForm1& f = OpenWithFrames(0);
  // Changing the memo asks for a redraw, but there is no frame to compose the text on.
  f.Memo1->setPlainText(u"A"_s);
  EXPECT_FALSE(f.LeadFont.hasBitmap());
}

TEST_F(TextPage, AtNinetyDegreesTheTextFrameTakesTheTurnedSize) {
  TForm1& f = OpenWithFrames(1);
  // Four wide letters over one give a picture whose width and height differ.
  Write(f, u"WWWW\nW"_s);
  const int w = int(f.PreviewWk1.srcWidth());
  const int h = int(f.PreviewWk1.srcHeight());
  // With equal sides the swap checked below could not be told from no turn at all.
  ASSERT_NE(w, h);
  f.tbFontAngle->setValue(90);
  EXPECT_EQ(int(f.PreviewWk1.srcWidth()), h);
  EXPECT_EQ(int(f.PreviewWk1.srcHeight()), w);
  // The two axes have different scales, so the old height must be divided by Sx and the old width
  // by Sy; swapping the two view lengths would give a wrong frame.
  EXPECT_EQ(f.Doc().TextFrame().Right - f.Doc().TextFrame().Left, int(h / Sx(f)));
  EXPECT_EQ(f.Doc().TextFrame().Bottom - f.Doc().TextFrame().Top, int(w / Sy(f)));
}

TEST_F(TextPage, ASeventhLineIsTakenBack) {
  TForm1& f = OpenWithFrames(1);
  const QString six = u"1\n2\n3\n4\n5\n6"_s;
  Type(f.Memo1, six);
  ASSERT_EQ(f.Memo1->toPlainText(), six);
  // The memo offers no undo of its own, even straight after typing.
  EXPECT_FALSE(f.Memo1->document()->isUndoAvailable());

  // Return in the middle of the memo.
  PutCaret(f.Memo1, 5);
  // Position 5 is just behind the "3". The break would make a seventh line, so both the text and
  // the caret go back to where they were.
  Type(f.Memo1, u"\n"_s);
  EXPECT_EQ(f.Memo1->toPlainText(), six);
  EXPECT_EQ(f.Memo1->textCursor().position(), 5);

  // Two lines pasted at the end.
  PutCaret(f.Memo1, int(six.size()));
  f.Memo1->insertPlainText(u"\nX\nY"_s);
  EXPECT_EQ(f.Memo1->toPlainText(), six);

  // Text set by code (which also empties the memo's undo) returns to the last accepted text.
  f.Memo1->setPlainText(u"a\nb\nc\nd\ne\nf\ng\nh"_s);
  // The eight lines are refused as a whole: the result is the earlier text, not the first six of
  // the new lines.
  EXPECT_EQ(f.Memo1->toPlainText(), six);
  EXPECT_EQ(f.Memo1Tag, 6);

  // Editing within the six lines goes on as usual, one edit at a time.
  PutCaret(f.Memo1, 1);
  // Shows that the refusals above leave the memo editable, with the next key acting at the caret.
  Type(f.Memo1, u"Z"_s);
  EXPECT_EQ(f.Memo1->toPlainText(), u"1Z\n2\n3\n4\n5\n6"_s);
  EXPECT_FALSE(f.Memo1->document()->isUndoAvailable());
}

TEST_F(TextPage, ALineBreakEndingTheSixthLineIsRemoved) {
  TForm1& f = OpenWithFrames(1);
  const QString six = u"1\n2\n3\n4\n5\n6"_s;
  // The final break opens an empty seventh line, which counts against the limit too.
  Type(f.Memo1, six + u"\n"_s);
  EXPECT_EQ(f.Memo1->toPlainText(), six);
  EXPECT_EQ(f.Memo1->textCursor().position(), six.size());

  // A line break added behind the user's selection: the selection stays where it is.
  PutCaret(f.Memo1, 3, 2);
  // A second cursor on the same document edits it without touching the memo's own caret and
  // selection.
  QTextCursor end(f.Memo1->document());
  end.movePosition(QTextCursor::End);
  end.insertText(u"\n"_s);
  EXPECT_EQ(f.Memo1->toPlainText(), six);
  EXPECT_EQ(f.Memo1->textCursor().anchor(), 2);
  EXPECT_EQ(f.Memo1->textCursor().position(), 3);

  // Five lines may end with a line break (the sixth line is still to come).
  f.Memo1->setPlainText(u"1\n2\n3\n4\n5\n"_s);
  // The break after "5" opens an empty sixth line, which is still within the limit.
  EXPECT_EQ(f.Memo1->toPlainText(), u"1\n2\n3\n4\n5\n"_s);
}

TEST_F(TextPage, SizesOutsideTenToThirtySixDoNotRedrawAndLeavingTheFieldPutsThePositionBack) {
  TForm1& f = OpenWithFrames(1);
  Write(f, u"A"_s);
  // The edit's text takes effect at once; the field need not be left first.
  f.FontSize->setText(u"20"_s);
  EXPECT_EQ(f.udFont->Position(), 20);
  const int width20 = int(f.PreviewWk1.srcWidth());

  // One below the range, one above it, an empty field and a text that is not a number.
  for (const QString& text : {u"9"_s, u"37"_s, u""_s, u"2a"_s}) {
    const QImage shown = f.LeadFont.bitmap();
    test::SetCutField(f.Doc(), kTextFrame, &FrameRect::Left,
                      f.Doc().TextFrame().Left + 10);  // a redraw would show the text moved
    f.FontSize->setText(text);
    EXPECT_IMAGES_EQ(f.LeadFont.bitmap(), shown);
    EXPECT_EQ(f.udFont->Position(), 20) << text.toStdString();
    f.FontSizeExit();
    EXPECT_EQ(f.FontSize->text(), u"20"_s) << text.toStdString();
  }
  f.FontSize->setText(u"36"_s);
  EXPECT_EQ(f.udFont->Position(), 36);
  // A wider text picture shows that the upper limit itself is accepted and redrawn.
  EXPECT_GT(int(f.PreviewWk1.srcWidth()), width20);
  f.FontSizeExit();
  // Leaving the field keeps a valid size as typed.
  EXPECT_EQ(f.FontSize->text(), u"36"_s);
}

TEST_F(TextPage, TheBackgroundColourIsOfferedForOutlineAndShadowOnly) {
  TForm1& f = OpenWithFrames(1);
  // The loop below selects the indexes 0 to 4, so all five items must exist.
  ASSERT_EQ(f.cbFEffect->count(), 5);
  // Starts with a decoration that shows the controls, so that the step to 0 has to hide them and
  // the step to 2 has to bring them back.
  for (int decoration : {1, 0, 2, 3, 4}) {
    f.cbFEffect->setCurrentIndex(decoration);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it.
    emit f.cbFEffect->activated(decoration);
    const bool shown = decoration == 1 || decoration == 2;
    // isHidden tells the control's own state; isVisible would also depend on its parents being
    // shown.
    EXPECT_EQ(!f.cbFontB->isHidden(), shown) << decoration;
    EXPECT_EQ(!f.Label18->isHidden(), shown) << decoration;
  }
}

TEST_F(TextPage, FontListDrawsEachFamilyOnWhiteAndTheSelectedOneOnNavy) {
  TForm1& f = OpenWithFrames(0);
  ASSERT_GT(f.FontList->count(), 0);
  QAbstractItemDelegate* delegate = f.FontList->itemDelegate();
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 200, 24);
  const QModelIndex index = f.FontList->model()->index(0, 0);
  EXPECT_EQ(delegate->sizeHint(option, index).height(), 24);

  const auto paint = [&](bool selected) {
    QImage item(200, 24, QImage::Format_RGB32);
    // Red is a colour the delegate does not use, so red left over would reveal an unpainted spot.
    item.fill(Qt::red);
    option.state = selected ? QStyle::State_Selected : QStyle::State_None;
    QPainter painter(&item);
    delegate->paint(&painter, option, index);
    return item;
  };
  const auto count = [](const QImage& item, QRgb colour) {
    // The mask drops the alpha byte, so colours compare by red, green and blue alone.
    int n = 0;
    for (int y = 0; y < item.height(); ++y)
      for (int x = 0; x < item.width(); ++x) n += (item.pixel(x, y) & 0xFFFFFFu) == colour ? 1 : 0;
    return n;
  };
  const QImage selected = paint(true);
  // The bottom right corner lies away from the name and shows the background.
  EXPECT_EQ(selected.pixel(199, 23) & 0xFFFFFFu, 0x000080u);
  EXPECT_GT(count(selected, 0xFFFFFFu), 0);  // the name in white
  EXPECT_EQ(count(selected, 0xFF0000u), 0);
  const QImage plain = paint(false);
  EXPECT_EQ(plain.pixel(199, 23) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_GT(count(plain, 0x000000u), 0);  // the name in black
}

TEST_F(TextPage, FontListDrawsEveryNameInTheWindowsFont) {
  TForm1& f = OpenWithFrames(0);
  // The position in the family list serves as the row, which relies on the font list keeping the
  // database's order.
  const int row = static_cast<int>(QFontDatabase::families().indexOf(u"DejaVu Sans Mono"_s));
  ASSERT_GE(row, 0) << "install fonts-dejavu-core";
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 300, 24);
  // Left unfilled on purpose: the delegate has to cover the whole rectangle for the comparison
  // with the white picture to hold.
  QImage item(300, 24, QImage::Format_RGB32);
  {
    // The inner scope ends the painter before the picture is read.
    QPainter painter(&item);
    f.FontList->itemDelegate()->paint(&painter, option, f.FontList->model()->index(row, 0));
  }
  // The same name written in the window's font at the list's 12 points.
  QImage expected(300, 24, QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter painter(&expected);
    QFont face = f.font();
    face.setPointSize(12);
    painter.setFont(face);
    painter.setPen(Qt::black);
    painter.drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, u"DejaVu Sans Mono"_s);
  }
  EXPECT_EQ(item, expected) << "not in the monospaced face itself";
}

TEST_F(TextPage, DraggingTheTextRefusesAMoveAcrossAnEdge) {
  TForm1& f = OpenWithFrames(1);
  Write(f, u"A"_s);
  test::SetCutField(f.Doc(), kTextFrame, &FrameRect::Left, 3);
  // Moving Left alone leaves Right where it was; the redraw sets the frame's edges anew.
  f.DrawFont();
  const int width = f.Doc().TextFrame().width();
  LeadView* view = f.LeadFontView;
  const int y = f.Doc().TextFrame().Top + 1;

  // A point outside the text, so the arrow stays.
  emit view->mouseMove(QPoint(200, 100));
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
  emit view->mouseMove(QPoint(f.Doc().TextFrame().Left + 1, y));
  EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
  // Grabs the text one pixel inside its left edge. Each move then shifts it by the distance from
  // the previous mouse point, not from this one.
  emit view->mouseDown(Qt::LeftButton, QPoint(4, y));
  emit view->mouseMove(QPoint(-1, y));  // left 3 - 5 < 0: refused as a whole
  EXPECT_EQ(f.Doc().TextFrame().Left, 3);
  // The refused move still set the last point to -1, so this step counts as -2 and not as -7 from
  // the press.
  emit view->mouseMove(QPoint(-3, y));  // 3 - 2 = 1
  EXPECT_EQ(f.Doc().TextFrame().Left, 1);
  emit view->mouseMove(QPoint(-5, y));  // 1 - 2 < 0: the text stays a dot away from the edge
  EXPECT_EQ(f.Doc().TextFrame().Left, 1);
  EXPECT_EQ(f.Doc().TextFrame().width(), width);

  // Downwards and to the right it goes until the view's edge would be passed.
  emit view->mouseMove(QPoint(-5 + 10, y + 4));
  EXPECT_EQ(f.Doc().TextFrame().Left, 11);
  EXPECT_EQ(f.Doc().TextFrame().Top, 16);
  // The pixels left between the text and the view's right edge.
  const int room = view->width() - f.Doc().TextFrame().Right;
  // One pixel more than there is room for, so the text stays at 11.
  emit view->mouseMove(QPoint(-5 + 10 + room + 1, y + 4));
  EXPECT_EQ(f.Doc().TextFrame().Left, 11);
  // One pixel back from the refused point, hence 11 - 1 = 10.
  emit view->mouseMove(QPoint(-5 + 10 + room, y + 4));  // from the last x (taken even when refused)
  EXPECT_EQ(f.Doc().TextFrame().Left, 10);
  emit view->mouseUp(QPoint(0, 0));

  // Not dragging: moves only set the cursor.
  emit view->mouseMove(QPoint(300, 100));
  EXPECT_EQ(f.Doc().TextFrame().Left, 10);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TextPage, StampingIntoTheCurrentFrameUsesTheUnroundedPositionAndCanBeRepeated) {
  TForm1& f = OpenWithFrames(4);
  f.tbOutPre->setValue(3);
  f.cbFColor->setCurrentIndex(3);
  Write(f, u"Hi"_s);
  // No redraw is asked for here, so the click itself has to pick up the new position.
  test::SetCutField(f.Doc(), kTextFrame, &FrameRect::Left, 33);
  const std::vector<QImage> colours = Frames(f.Doc().Colour());
  const std::vector<QImage> monos = Frames(f.Doc().Mono());

  f.abbInsFont->click();
  // Unlike the preview, the stamp keeps the fractions: 12 x 54/110 goes in as 5.89, not as 5. The
  // base is the copy taken before the click, as the list item already holds the text.
  const QImage expected = Composed(f, monos[2], 33 * Sx(f), 12 * Sy(f));
  EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(2), expected);
  EXPECT_FALSE(ImagesMatch(expected, monos[2]));
  for (int i : {0, 1, 3}) EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(i), monos[size_t(i)]);
  ASSERT_EQ(f.Doc().Colour().bitmapListCount(), 4);
  // Text goes into the mono frames only; the colour frames must stay as they were.
  for (int i = 0; i < 4; ++i) EXPECT_IMAGES_EQ(f.Doc().Colour().bitmapListItem(i), colours[size_t(i)]);
  TLEAD shown;
  shown.setBitmap(expected);
  ApplyColourRamp(shown, f.Doc().MonoColorCode(), f.Panel());
  // The main mono preview shows the stamped frame without any move of the slider.
  EXPECT_IMAGES_EQ(f.LeadMono.bitmap(), Resized(shown.bitmap(), f.LeadMonoView));
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 1);
  EXPECT_TRUE(f.abbUndo2->isEnabled());

  // The second stamp covers the first exactly.
  f.abbInsFont->click();
  EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(2), expected);
  // A stamp that changes no dot is still recorded as a step of its own.
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 2);
}

TEST_F(TextPage, StampingIntoARangeChangesOnlyThoseMonoFrames) {
  TForm1& f = OpenWithFrames(10);
  f.tbOutPre->setValue(7);
  f.cbFColor->setCurrentIndex(3);
  f.cbFEffect->setCurrentIndex(1);
  Write(f, u"Hi"_s);
  const std::vector<QImage> colours = Frames(f.Doc().Colour());
  const std::vector<QImage> monos = Frames(f.Doc().Mono());

  // The answer has to be queued before the click that asks for it. The first number is the button
  // (1 all frames, 2 the range, 3 cancel, 0 the close box), the others are the first and last
  // frame, counted from 1.
  prompts.queueFrameRange({2, 3, 5});
  f.abbInsFontA->click();

  ASSERT_EQ(prompts.count(PromptCall::kFrameRange), 1);
  const PromptCall call = prompts.callsOf(PromptCall::kFrameRange).front();
  // The dialog proposes the range from the frame shown to the last one.
  EXPECT_EQ(call.start, 7);
  EXPECT_EQ(call.end, 10);
  EXPECT_EQ(call.frameCount, 10);
  EXPECT_EQ(call.rangeTexts.caption, u"フレーム指定"_s);
  EXPECT_EQ(call.rangeTexts.allButton, u"全フレーム"_s);
  EXPECT_EQ(call.rangeTexts.cancelButton, u"キャンセル"_s);
  EXPECT_EQ(call.rangeTexts.startLabel, u"開始フレーム"_s);
  EXPECT_EQ(call.rangeTexts.endLabel, u"終了フレーム"_s);
  EXPECT_EQ(call.rangeTexts.allHint, u"全てのフレームに挿入"_s);
  EXPECT_EQ(call.rangeTexts.rangeHint, u"指定のフレームに挿入"_s);

  for (int i = 0; i < 10; ++i) {
    // Frames 3 to 5 of the dialog are the list items 2 to 4.
    const QImage expected =
        i >= 2 && i <= 4 ? Composed(f, monos[size_t(i)], 30 * Sx(f), 12 * Sy(f)) : monos[size_t(i)];
    EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(i), expected) << i;
    EXPECT_IMAGES_EQ(f.Doc().Colour().bitmapListItem(i), colours[size_t(i)]) << i;
  }
  EXPECT_FALSE(ImagesMatch(f.Doc().Mono().bitmapListItem(3), monos[3]));
  // The stamping leaves both lists at the item of slider position 7, not at the last frame
  // stamped.
  EXPECT_EQ(f.Doc().Mono().bitmapListIndex(), 6);
  EXPECT_EQ(f.Doc().Colour().bitmapListIndex(), 6);
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 1);

  // One undo restores all ten mono frames.
  f.abbUndo2->click();
  for (int i = 0; i < 10; ++i) EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(i), monos[size_t(i)]) << i;
  // The single snapshot is used up, so there is nothing further to undo.
  EXPECT_FALSE(f.abbUndo2->isEnabled());
}

TEST_F(TextPage, TheRangeDialogsOtherAnswers) {
  TForm1& f = OpenWithFrames(5);
  f.cbFColor->setCurrentIndex(3);
  Write(f, u"Hi"_s);
  const std::vector<QImage> monos = Frames(f.Doc().Mono());

  prompts.queueFrameRange({3, 1, 5});  // cancel
  f.abbInsFontA->click();
  prompts.queueFrameRange({0, 1, 5});  // closed by the close box
  f.abbInsFontA->click();
  for (int i = 0; i < 5; ++i) EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(i), monos[size_t(i)]) << i;
  // A dismissed dialog must not leave an undo step behind.
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 0);

  prompts.queueFrameRange({1, 0, 0});  // all frames, whatever the edits held
  f.abbInsFontA->click();
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(ImagesMatch(f.Doc().Mono().bitmapListItem(i), monos[size_t(i)])) << i;

  // A start above the end stamps nothing, but is recorded like any range.
  const std::vector<QImage> stamped = Frames(f.Doc().Mono());
  prompts.queueFrameRange({2, 4, 2});
  f.abbInsFontA->click();
  for (int i = 0; i < 5; ++i) EXPECT_IMAGES_EQ(f.Doc().Mono().bitmapListItem(i), stamped[size_t(i)]) << i;
  // One step for all frames and one for the empty range.
  EXPECT_EQ(f.Doc().Undo().SnapshotCount(), 2);
}

}  // namespace
}  // namespace pv::test
