// The text page: the text preview over the current mono frame, its placement with the mouse, the
// memo's line limit, the font list and size, and stamping the text into the output frames.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "form/form1.h"
#include "catalogue/message_catalogue.h"
#include "colour/colour_conversion.h"
#include "cut/cut_geometry.h"
#include "text/text_render.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/number_box.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {

namespace {

constexpr QRgb kSelectedItemBack = qRgb(0, 0, 128);
constexpr int kFontListPointSize = 12;

// FontList's items, drawn by the window's lbFontOnDrawItem.
class FontListDelegate final : public QStyledItemDelegate {
 public:
  // The delegate keeps a reference to the form, so the form must outlive it. ConnectTextHandlers()
  // passes the form itself and makes FontList the parent.
  FontListDelegate(const TForm1& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    form_.lbFontOnDrawItem(painter, option, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The fixed height keeps the rows equal whatever the style would ask for; the width still
    // follows the item's name.
    return {QStyledItemDelegate::sizeHint(option, index).width(), TForm1::kFontListItemHeight};
  }

 private:
  const TForm1& form_;
};

// Shows a copy of a mono frame in `holder` in the colour of `code`, resized to the view that paints it.
void ShowInColour(TLEAD& holder, const QImage& monoFrame, int code, const PanelGeometry& panel,
                  const LeadView* view) {
  holder.clearBitmapList();
  holder.setBitmap(monoFrame);
  ApplyColourRamp(holder, code, panel);
  holder.size(view->width(), view->height(), 0);
}

// With no current font row the family keeps TextStyle's default. The combo box indexes are used
// directly as grey and decoration values, so the order of their items must match those values.
TextStyle TextStyleOf(const TForm1& f) {
  TextStyle style;
  if (const QListWidgetItem* item = f.FontList->currentItem()) style.family = item->text();
  style.pointSize = f.udFont->Position();
  style.bold = f.cboxBold->isChecked();
  style.italic = f.cboxItalic->isChecked();
  style.underline = f.cboxUnderL->isChecked();
  style.strikeOut = f.cboxStrikeOut->isChecked();
  style.textGrey = f.cbFColor->currentIndex();
  style.decorationGrey = f.cbFontB->currentIndex();
  style.decoration = f.cbFEffect->currentIndex();
  return style;
}

// Panel dots per dot of the text view.
double ScaleX(const TForm1& f) {
  // A view of width 0 counts as 1 to avoid dividing by zero. With a panel 1920 dots wide and a
  // view of 480 the factor is 4, so view dots are multiplied by it and panel dots divided.
  return static_cast<double>(f.Panel().width) / static_cast<double>(std::max(1, f.LeadFontView->width()));
}
double ScaleY(const TForm1& f) {
  return static_cast<double>(f.Panel().height) / static_cast<double>(std::max(1, f.LeadFontView->height()));
}

int LineCount(const QPlainTextEdit* memo) { return static_cast<int>(MemoLines(memo->toPlainText()).size()); }

// Sets the memo's text, keeping the caret at `caret` (cut to the text's length).
void SetMemoText(QPlainTextEdit* memo, const QString& text, int caret) {
  memo->setPlainText(text);
  // setPlainText() leaves the caret at the start, so it is placed afterwards. textCursor() returns
  // a copy, and the move takes effect only when that copy is set back.
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(std::clamp(caret, 0, static_cast<int>(text.size())));
  memo->setTextCursor(cursor);
}

// A size the up-down accepts: digits only, within its range.
bool ValidFontSize(const QString& text, const TUpDown* upDown) {
  return NumberInRange(text, upDown->Min(), upDown->Max()).has_value();
}

}  // namespace

// The text frame is kept in view dots while the stamp wants panel dots: Left 100 at a factor of 4
// becomes 400. Only the corner is passed on; the extent comes from rendering the text.
TextStamp TForm1::TextOfControls() const {
  return {MemoLines(Memo1->toPlainText()), TextStyleOf(*this), tbFontAngle->value(),
          Doc().TextFrame().Left * ScaleX(*this), Doc().TextFrame().Top * ScaleY(*this)};
}

// Renders the text from the controls, composes it with the current mono frame and shows the result
// in LeadFont. It then writes the rendered size back to the document's text frame, so callers run
// it whenever the text, its style or its place changes.
void TForm1::DrawFont() {
  // Without a frame to draw on, an old preview is emptied and the text frame stays as it was.
  if (!LeadMono.hasBitmap() || !Doc().Mono().hasBitmap()) {
    if (LeadFont.hasBitmap()) LeadFont.clearBitmapList();
    return;
  }
  const TextStamp text = TextOfControls();
  MakeTextPictures(text.lines, text.style, text.angleDegrees, PreviewWk1, PreviewWk2);
  const double sx = ScaleX(*this);
  const double sy = ScaleY(*this);
  const QImage composed = ComposeTextOnFrame(Doc().Mono().bitmap(), PreviewGrWk, PreviewWk1, PreviewWk2,
                                             std::trunc(text.x), std::trunc(text.y));
  ShowInColour(LeadFont, composed, Doc().MonoColorCode(), Panel(), LeadFontView);
  FrameRect frame = Doc().TextFrame();
  // The text's extent is turned back into view dots: a picture 400 panel dots wide at a factor of
  // 4 gives Right = Left + 100. Left and Top are not touched here, as dragging sets them.
  // PreviewWk1 must hold the new text by now.
  frame.Right = frame.Left + static_cast<int32_t>(std::trunc(PreviewWk1.srcWidth() / sx));
  frame.Bottom = frame.Top + static_cast<int32_t>(std::trunc(PreviewWk1.srcHeight() / sy));
  Doc().SetTextFrame(frame);
  ShowCutStatus(Doc().TextFrame());
}

// The limit is applied first so that the last drawing shows the accepted text. Edits made by
// BoundCheck() emit textChanged and come back here, where the nested check returns at once.
void TForm1::Memo1Change() {
  BoundCheck();
  DrawFont();
}

// Memo1Tag holds the line limit, and its sign tells whether a check is under way: 5 becomes -5
// during the check and 5 again at the end. With 0 no limit is applied.
void TForm1::BoundCheck() {
  if (Memo1Tag <= 0) return;  // the check's own edits
  const int limit = Memo1Tag;
  // The sign must change before the first edit below, or that edit's own signal would start a
  // second check inside this one.
  Memo1Tag = -limit;
  Memo1->setProperty("Tag", Memo1Tag);

  if (LineCount(Memo1) > limit) {
    // The undo history holds this one edit only (it is emptied after every change).
    if (Memo1->document()->isUndoAvailable()) Memo1->undo();
    // Undo may be unavailable or may lead to some other text; the last accepted text is then put
    // back with its caret. With a limit of 3, three accepted lines and two pasted ones, the memo
    // returns to the three.
    if (Memo1->toPlainText() != MemoAcceptedText) SetMemoText(Memo1, MemoAcceptedText, MemoAcceptedCaret);
    // After the step above the memo holds the accepted text, so this applies when that text itself
    // exceeds the limit, for instance because the limit has become smaller.
    if (LineCount(Memo1) > limit) {
      // Text set by code beyond the limit: keep its first lines.
      const QStringList lines = MemoLines(Memo1->toPlainText()).mid(0, limit);
      SetMemoText(Memo1, lines.join(u'\n'), Memo1->textCursor().position());
    }
  }
  const QString text = Memo1->toPlainText();
  if (LineCount(Memo1) == limit && text.endsWith(u'\n')) {
    // Editing through a cursor of its own keeps the memo's caret and selection where they are.
    QTextCursor end(Memo1->document());
    end.movePosition(QTextCursor::End);
    end.deletePreviousChar();
  }
  Memo1->document()->clearUndoRedoStacks();
  // Taken after every correction, so the text that a later check falls back on is the one left in
  // the memo now.
  MemoAcceptedText = Memo1->toPlainText();
  MemoAcceptedCaret = Memo1->textCursor().position();

  Memo1Tag = limit;
  Memo1->setProperty("Tag", Memo1Tag);
}

// Runs for each keystroke. A half-typed or out-of-range number leaves the size and preview alone,
// so the user can go on typing; FontSizeExit() puts the last valid size back. The preview reads
// udFont and not the text box, hence the position is set before drawing.
void TForm1::FontSizeChange() {
  const QString text = FontSize->text();
  if (!ValidFontSize(text, udFont)) return;
  udFont->SetPosition(text.toInt());
  DrawFont();
}

void TForm1::FontSizeExit() {
  if (!ValidFontSize(FontSize->text(), udFont)) FontSize->setText(QString::number(udFont->Position()));
}

void TForm1::cbFEffectChange() {
  const int decoration = cbFEffect->currentIndex();
  // cbFontB gives the decoration's grey and is offered for these two decorations. While hidden,
  // its index still goes into the style.
  const bool withBackground = decoration == kDecorationOutline || decoration == kDecorationShadow;
  cbFontB->setVisible(withBackground);
  Label18->setVisible(withBackground);
  DrawFont();
}

void TForm1::lbFontOnDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  // The view hands the same painter to its other items, so the font and pen set here must not
  // remain on it.
  painter->save();
  painter->fillRect(option.rect, selected ? QColor(kSelectedItemBack) : QColor(Qt::white));
  // Every name in the window's font: a symbol font would draw its own name in symbols.
  QFont face = font();
  face.setPointSize(kFontListPointSize);
  painter->setFont(face);
  painter->setPen(selected ? Qt::white : Qt::black);
  painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}

// The press is noted wherever it lands; LFontMMove() also requires FontMoveCursor before it moves
// the frame.
void TForm1::LFontMDown(Qt::MouseButton /*button*/, QPoint position) {
  FontDragging = true;
  FontLastX = position.x();
  FontLastY = position.y();
}

void TForm1::LFontMMove(QPoint position) {
  const int x = position.x();
  const int y = position.y();
  // During a drag the hit test is skipped, so a quick movement that gets ahead of the frame does
  // not lose it.
  if (!FontDragging || !FontMoveCursor) {
    const bool over = CutHitTest(static_cast<int>(LeadFont.dstLeft()), static_cast<int>(LeadFont.dstTop()),
                                 Doc().TextFrame(), x, y) != 0;
    // The cursor is set only on entering or leaving the frame, not for each mouse movement.
    if (over != FontMoveCursor) {
      FontMoveCursor = over;
      LeadFontView->setViewCursor(over ? Qt::SizeAllCursor : Qt::ArrowCursor);
    }
    return;
  }
  const int dx = x - FontLastX;
  const int dy = y - FontLastY;
  if (dx == 0 && dy == 0) return;
  FrameRect frame = Doc().TextFrame();
  MoveTextFrame(frame, dx, dy, LeadFontView->width(), LeadFontView->height());
  // DrawFont() reads the corner from the document, so the moved frame must be stored first. From x
  // = 50 to 58 the requested shift is 8 view dots, or 32 panel dots at a factor of 4.
  Doc().SetTextFrame(frame);
  DrawFont();
  if (dx != 0) FontLastX = x;
  if (dy != 0) FontLastY = y;
}

void TForm1::LFontMUp(QPoint /*position*/) { FontDragging = false; }

void TForm1::abbInsFClick() {
  if (!Doc().Mono().hasBitmap()) return;
  DrawFont();  // the text frame's size for the controls as they are now
  if (Doc().StampTextOnFrame(TextOfControls()))
    ShowInColour(LeadMono, Doc().Mono().bitmap(), Doc().MonoColorCode(), Panel(), LeadMonoView);
  // The current mono frame may now contain the stamped text, so the preview is composed again on
  // top of it.
  DrawFont();
}

void TForm1::abbInsFAClick() {
  const MessageCatalogue& catalogue = Texts();
  const auto caption = [&catalogue](const char16_t* key) {
    return catalogue.text(QStringLiteral("Caption"), QString::fromUtf16(key));
  };
  const auto hint = [&catalogue](const char16_t* key) {
    return catalogue.text(QStringLiteral("Hint"), QString::fromUtf16(key));
  };
  FrameRangeTexts texts;
  texts.caption = caption(u"FormFTitle");
  texts.allButton = caption(u"FormFBtn1");
  texts.rangeButton = caption(u"FormFBtn2");
  texts.cancelButton = caption(u"FormFBtn3");
  texts.startLabel = caption(u"StFrame");
  texts.endLabel = caption(u"EdFrame");
  texts.allHint = hint(u"abbInsFontALL");
  texts.rangeHint = hint(u"abbInsFontS");
  texts.cancelHint = hint(u"abbInsFontC");

  const int frameCount = Doc().Mono().bitmapListCount();
  // Frames are numbered from 1, so "all" is the range 1 to frameCount. Any answer other than 1 or
  // 2 stamps nothing.
  const FrameRangeAnswer answer =
      prompts.frameRange(texts, OutPreFrm->text().toInt(), frameCount, frameCount);
  if (answer.answer == 1) {
    InsertTextRange(1, frameCount);
  } else if (answer.answer == 2) {
    InsertTextRange(answer.start, answer.end);
  }
  UpdateCommandState(evOutputFrames);
}

void TForm1::InsertTextRange(int start, int end) {
  if (!Doc().Mono().hasBitmapList()) return;  // nothing to stamp, and no empty snapshot to undo
  DrawFont();                                 // the text frame's size for the controls as they are now
  Doc().StampText(TextOfControls(), start, end);
  // ExeUndo() makes the same call after taking a change back.
  tbOutPreOnChange();
}

void TForm1::ConnectTextHandlers() {
  FontList->setItemDelegate(new FontListDelegate(*this, FontList));
  connect(FontList, &QListWidget::currentRowChanged, this, &TForm1::DrawFont);
  // activated comes only from the user's choice, so code that sets an index must call the handler
  // itself if the preview is to follow. textChanged and currentRowChanged also fire for changes
  // made by code.
  connect(cbFColor, &QComboBox::activated, this, &TForm1::DrawFont);
  connect(cbFontB, &QComboBox::activated, this, &TForm1::DrawFont);
  connect(cbFEffect, &QComboBox::activated, this, &TForm1::cbFEffectChange);
  connect(tbFontAngle, &TTrackBar::valueChanged, this, &TForm1::DrawFont);
  for (QCheckBox* box : {cboxBold, cboxItalic, cboxUnderL, cboxStrikeOut})
    connect(box, &QCheckBox::toggled, this, &TForm1::DrawFont);
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm1::Memo1Change);
  connect(FontSize, &QLineEdit::textChanged, this, &TForm1::FontSizeChange);
  connect(FontSize, &QLineEdit::editingFinished, this, &TForm1::FontSizeExit);
  connect(LeadFontView, &LeadView::mouseDown, this, &TForm1::LFontMDown);
  connect(LeadFontView, &LeadView::mouseMove, this, &TForm1::LFontMMove);
  connect(LeadFontView, &LeadView::mouseUp, this, &TForm1::LFontMUp);
  connect(abbInsFont, &TABitBtn::clicked, this, &TForm1::abbInsFClick);
  connect(abbInsFontA, &TABitBtn::clicked, this, &TForm1::abbInsFAClick);
}

}  // namespace pv
