// The controls of the main window: what the form description holds, with its positions, sizes, ranges
// and start values. Texts set here are the form description's; the catalogue replaces most of them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "form/form1.h"
#include "widgets/abitbtn.h"
#include "widgets/glyphs.h"
#include "widgets/lead_view.h"
#include "widgets/panel.h"
#include "widgets/picture_label.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

namespace {

// Makes one child widget, owned by `parent` and placed in the parent's coordinates. The object
// name matters beyond debugging: form_catalogue.cpp finds controls by it, so it has to equal the
// catalogue key letter for letter. A control whose name differs keeps the text set here, with no
// error.
template <typename T>
T* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
  T* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

// A label as wide as `w`, the room up to its neighbour, so that a longer text from the catalogue still
// shows whole; without `w`, as wide as its first text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 0) {
  QLabel* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Has to come before width() is read below: a new label has a default size that says nothing
  // about its text. The height from adjustSize() is dropped for a fixed 16.
  label->adjustSize();
  label->setGeometry(x, y, w > 0 ? w : label->width(), 16);
  return label;
}

// A bold white caption on a raised strip, always 18 high. ApplyAccessibleNames later uses these
// headings to name the control or group under them, so a heading is more than decoration.
TPanel* MakeHeading(QWidget* parent, const char* name, const QString& caption, int x, int y, int w) {
  TPanel* p = Make<TPanel>(parent, name, x, y, w, 18);
  p->SetCaption(caption);
  p->SetCaptionColor(Qt::white);
  p->SetBevel(PanelBevel::Raised);
  QFont f = p->font();
  f.setBold(true);
  p->setFont(f);
  return p;
}

// An empty panel that gives a view its border. Callers inset the content by one pixel on each side
// so that it does not cover the bevel: a 256 x 80 panel takes a 254 x 78 view at (1, 1).
TPanel* MakeFramePanel(QWidget* parent, const char* name, int x, int y, int w, int h, PanelBevel bevel) {
  TPanel* p = Make<TPanel>(parent, name, x, y, w, h);
  p->SetBevel(bevel);
  return p;
}

// The button receives a function that makes its picture, not a finished picture, so the glyph can
// be made again for whatever look is asked for. `glyph` is captured by value because the function
// outlives this call.
TABitBtn* MakeGlyphButton(QWidget* parent, const char* name, GlyphId glyph, int x, int y, int w, int h,
                          const QString& hint) {
  TABitBtn* b = Make<TABitBtn>(parent, name, x, y, w, h);
  b->SetGlyphMaker([glyph](const GlyphLook& look) { return Glyph(glyph, look); });
  b->SetFlat(true);
  b->setToolTip(hint);
  return b;
}

// Tool bar buttons share y = 3 and one size, so callers give only x. Within a group x grows by 43
// (3, 46, 89); the step to the next group is 52 or 53 (89 to 141, 322 to 375), which leaves the
// visible gap.
TABitBtn* MakeToolButton(QWidget* parent, const char* name, GlyphId glyph, int x, const QString& hint) {
  return MakeGlyphButton(parent, name, glyph, x, 3, kToolCell + 2, kToolCell + 2, hint);
}

// Same as a tool button but sized from the transport cell, with 2 pixels added to each dimension.
// The rows of these buttons advance x by 25.
TABitBtn* MakeTransportButton(QWidget* parent, const char* name, GlyphId glyph, int x, int y,
                              const QString& hint) {
  return MakeGlyphButton(parent, name, glyph, x, y, kTransportCellWidth + 2, kTransportCellHeight + 2, hint);
}

// Unlike MakeGlyphButton this does not make the button flat, and its glyph is the shared
// background over which the caption stands. The caption is only a start text: step 8 of
// ApplyMessageCatalogue sets the final one.
TABitBtn* MakeCaptionButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w,
                            int h, const QString& hint) {
  TABitBtn* b = Make<TABitBtn>(parent, name, x, y, w, h);
  b->SetGlyphMaker([](const GlyphLook& look) { return Glyph(GlyphId::CaptionBackground, look); });
  b->setText(caption);
  b->setToolTip(hint);
  return b;
}

// Limits the length to 8 characters but sets no validator, so the box accepts text that is not a
// number. Code that reads it has to deal with empty and non-numeric input.
QLineEdit* MakeNumberBox(QWidget* parent, const char* name, int x, int y, int w, const QString& text) {
  QLineEdit* e = Make<QLineEdit>(parent, name, x, y, w, 20);
  e->setMaxLength(8);
  e->setText(text);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return e;
}

// The list starts empty, with no current entry; ApplyMessageCatalogue fills it. Users can pick
// entries but not type their own.
QComboBox* MakeList(QWidget* parent, const char* name, int x, int y, int w, const QString& hint) {
  QComboBox* c = Make<QComboBox>(parent, name, x, y, w, 22);
  c->setEditable(false);
  c->setToolTip(hint);
  return c;
}

// The range is set before the position because a Qt slider bounds its value to the range in force.
// The page step is 1, so that Page Up and Page Down move by a single position; tbFontAngle
// overrides this afterwards.
TTrackBar* MakeTrackBar(QWidget* parent, const char* name, int x, int y, int w, int h, int min, int max,
                        int pos) {
  TTrackBar* t = Make<TTrackBar>(parent, name, x, y, w, h);
  t->setRange(min, max);
  t->setValue(pos);
  t->setPageStep(1);
  return t;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int x, int y, int w, bool on) {
  QCheckBox* c = Make<QCheckBox>(parent, name, x, y, w, 20);  // the height its box and focus frame need
  c->setText(text);
  c->setChecked(on);
  return c;
}

// Make cannot be used here, since a LeadView needs the TLEAD it shows as well as a parent. The
// view is given a reference, so `lead` has to live as long as the view; the callers pass members
// of the form.
LeadView* MakeView(QWidget* parent, const char* name, TLEAD& lead, int x, int y, int w, int h) {
  LeadView* v = new LeadView(lead, parent);
  v->setObjectName(QString::fromLatin1(name));
  v->setGeometry(x, y, w, h);
  return v;
}

}  // namespace

// Builds the whole window by fixed coordinates, without layouts. Parents are made before their
// children, and Qt's default Tab order follows the order of creation, so moving a line can change
// keyboard navigation. It has to run before ApplyMessageCatalogue and ApplyAccessibleNames, which
// use these pointers without checking them.
void TForm1::BuildControls() {
  // ---- Tool bar ------------------------------------------------------------------------------
  Panel1 = MakeFramePanel(this, "Panel1", 0, 0, 420, 48, PanelBevel::Raised);
  // Groups: pictures | panel files and the animated preview | help and web | exit.
  abbInPic = MakeToolButton(Panel1, "abbInPic", GlyphId::ImportPicture, 3, u"画像を入力します"_s);
  abbDelPic =
      MakeToolButton(Panel1, "abbDelPic", GlyphId::DeleteFile, 46, u"入力画像の現在のファイルを削除"_s);
  abbInClr = MakeToolButton(Panel1, "abbInClr", GlyphId::DeleteAll, 89, u"入力画像全てを削除"_s);
  abbFLoad = MakeToolButton(Panel1, "abbFLoad", GlyphId::LoadPanelFile, 141,
                            u"パネルアニメーション画像をロードする"_s);
  abbFSave = MakeToolButton(Panel1, "abbFSave", GlyphId::SavePanelFile, 184,
                            u"パネルアニメーション画像をセーブする"_s);
  abbExport = MakeToolButton(Panel1, "abbExport", GlyphId::ExportAnimation, 227,
                             u"アニメーションプレビュー(GIF/APNG)を書き出す"_s);
  abbHelp = MakeToolButton(Panel1, "abbHelp", GlyphId::Help, 279, u"ヘルプ"_s);
  abbHPAccess =
      MakeToolButton(Panel1, "abbHPAccess", GlyphId::Web, 322, u"アニメーション素材のページを開きます"_s);
  abbEnd = MakeToolButton(Panel1, "abbEnd", GlyphId::Exit, 375, u"終了"_s);

  // ---- Logo ----------------------------------------------------------------------------------
  const auto logo = [this](const char* name, int variant) {
    // The variant is captured by value because the label keeps the function after this lambda has
    // returned.
    QLabel* l =
        new PictureLabel([variant](const GlyphLook& look) { return LogoPicture(variant, look); }, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(466, 3, 244, 43);
    return l;
  };
  // All three logos have the same rectangle, so the one made last lies on top of the others.
  // Nothing in this function hides any of them.
  Image1 = logo("Image1", 0);
  Image1_2 = logo("Image1_2", 1);
  Image1_3 = logo("Image1_3", 2);

  // ---- Pages ---------------------------------------------------------------------------------
  PageControl1 = Make<QTabWidget>(this, "PageControl1", 0, 50, 441, 494);
  // The pages are made without a parent; addTab below hands them to PageControl1, which then owns
  // them and sets their size. That is also what lets findChild reach the controls on them from the
  // window.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  // The blanks around the titles only widen the tabs. ApplyAccessibleNames trims them before it
  // uses a title as a name.
  PageControl1->addTab(TabSheet1, u"   入力画像   "_s);
  PageControl1->addTab(TabSheet2, u"     効果     "_s);
  PageControl1->addTab(TabSheet3, u"   入力文字   "_s);

  // TabSheet1: the input view.
  QWidget* t1 = TabSheet1;
  PanelIn = MakeFramePanel(t1, "PanelIn", 8, 6, 416, 294, PanelBevel::Lowered);
  Panel10 = MakeFramePanel(PanelIn, "Panel10", 1, 1, 414, 292, PanelBevel::None);
  LeadInView = MakeView(Panel10, "LeadIn", LeadIn, 0, 0, 414, 292);
  // The only view made here that asks for scroll bars. It fills Panel10 exactly, and Panel10 sits
  // one pixel inside PanelIn, so PanelIn alone draws the border.
  LeadInView->setScrollBarsEnabled(true);

  // Input frames.
  tbInFrame = MakeTrackBar(t1, "tbInFrame", 4, 302, 424, 26, 1, 1, 1);
  // The range of 1 to 1 gives the slider a single position, and frame numbers start at 1, in step
  // with the "1" in FrmNo. The slider cannot move until its range is widened.
  tbInFrame->SetTickStyle(TickStyle::Manual);
  Label2 = MakeLabel(t1, "Label2", u"フレームNo."_s, 8, 334, 66);
  FrmNo = MakeNumberBox(t1, "FrmNo", 74, 332, 50, QStringLiteral("1"));
  // The buddy link does two jobs: a shortcut in the label moves the focus to the box, and
  // ApplyAccessibleNames copies the label's text to the buddy as its accessible name. The same
  // holds for the other setBuddy calls below.
  Label2->setBuddy(FrmNo);
  {
    // `x` is advanced inside the calls, so the order of these lines is the order on screen. Seven
    // buttons start at 132 and the last one stands at 132 + 6 * 25 = 282, clear of Label3 at 322.
    int x = 132;
    const int y = 332;
    abbInFrameTop = MakeTransportButton(t1, "abbInFrameTop", GlyphId::Top, x, y, u"先頭へ移動"_s);
    abbInFrameBack = MakeTransportButton(t1, "abbInFrameBack", GlyphId::Back, x += 25, y, u"１コマ戻す"_s);
    abbInFramePlay = MakeTransportButton(t1, "abbInFramePlay", GlyphId::Play, x += 25, y, u"再生"_s);
    abbInFramePause = MakeTransportButton(t1, "abbInFramePause", GlyphId::Pause, x += 25, y, u"一時停止"_s);
    abbInFrameStop = MakeTransportButton(t1, "abbInFrameStop", GlyphId::Stop, x += 25, y, u"停止"_s);
    abbInFrameNext = MakeTransportButton(t1, "abbInFrameNext", GlyphId::Next, x += 25, y, u"1コマ進める"_s);
    abbInFrameEnd = MakeTransportButton(t1, "abbInFrameEnd", GlyphId::End, x += 25, y, u"最後へ移動"_s);
  }
  Label3 = MakeLabel(t1, "Label3", u"サイズ"_s, 322, 334, 36);
  cbScale = MakeList(t1, "cbScale", 358, 331, 54, u"表示サイズを調整"_s);
  Label3->setBuddy(cbScale);
  // Takes its width from "%" itself. Label6 is not among the caption keys of form_catalogue.cpp,
  // so this text stays in every language.
  Label6 = MakeLabel(t1, "Label6", QStringLiteral("%"), 415, 334);

  // Cuts.
  Panel6 = MakeHeading(t1, "Panel6", u"切取り位置"_s, 8, 362, 206);
  abbCutS = MakeCaptionButton(t1, "abbCutS", u"スタート"_s, 8, 384, 58, 26, u"開始位置を指定"_s);
  abbCutE = MakeCaptionButton(t1, "abbCutE", u"エンド"_s, 69, 384, 58, 26, u"終了位置を指定"_s);
  abbAreaResize = MakeCaptionButton(t1, "abbAreaResize", u"枠サイズ復元"_s, 130, 384, 84, 26,
                                    u"切取り枠をデホルトサイズに戻す"_s);
  // Starts disabled, and nothing in this function enables it.
  abbAreaResize->setEnabled(false);
  ckLink = MakeCheck(t1, "ckLink", u"開始枠と終了枠をリンク"_s, 10, 416, 204, false);
  ckFix = MakeCheck(t1, "ckFix", u"枠の縦横比を固定"_s, 10, 438, 204, true);

  // Creation.
  Panel33 = MakeHeading(t1, "Panel33", u"アニメーション作成"_s, 222, 362, 206);
  Label4 = MakeLabel(t1, "Label4", u"作成方法"_s, 222, 388, 60);
  cbCutK = MakeList(t1, "cbCutK", 282, 385, 146, u"アニメーション作成方法を選択"_s);
  Label4->setBuddy(cbCutK);
  Label5 = MakeLabel(t1, "Label5", u"取込みフレーム数"_s, 222, 414, 108);
  MkFrm = MakeNumberBox(t1, "MkFrm", 330, 412, 40, QStringLiteral("1"));
  MkFrm->setToolTip(u"作成フレーム数を入力"_s);
  Label5->setBuddy(MkFrm);
  // Stands directly at the right edge of MkFrm (330 + 40 = 370), with the same y and height, so
  // that the two look like one control.
  udGetFrm = Make<TUpDown>(t1, "udGetFrm", 370, 412, 16, 20);
  udGetFrm->SetMin(1);
  udGetFrm->SetMax(100);
  // Range and position are set while no box is attached, and MkFrm is attached last. By then both
  // sides hold 1, so box and arrows start in agreement.
  udGetFrm->SetAssociate(nullptr);
  udGetFrm->SetPosition(1);
  udGetFrm->SetAssociate(MkFrm);
  abbExecute = MakeCaptionButton(t1, "abbExecute", u"実行"_s, 222, 436, 206, 26,
                                 u"アニメーション／静止画を作成します。"_s);

  // TabSheet2: effects.
  QWidget* t2 = TabSheet2;
  Panel25 = MakeFramePanel(t2, "Panel25", 8, 6, 420, 208, PanelBevel::Lowered);
  // Label8 and Label9 have no buddy; ApplyAccessibleNames copies their texts to the two effect
  // views by hand. Adding another view here means adding it there too.
  Label8 = MakeLabel(Panel25, "Label8", u"カラー"_s, 12, 5, 256);
  Panel26 = MakeFramePanel(Panel25, "Panel26", 12, 22, 256, 80, PanelBevel::Lowered);
  LeadEfColorView = MakeView(Panel26, "LeadEfColor", LeadEfColor, 1, 1, 254, 78);
  Label9 = MakeLabel(Panel25, "Label9", u"モノクロ"_s, 12, 107, 256);
  Panel27 = MakeFramePanel(Panel25, "Panel27", 12, 124, 256, 80, PanelBevel::Lowered);
  LeadEfMonoView = MakeView(Panel27, "LeadEfMono", LeadEfMono, 1, 1, 254, 78);
  Panel19 = MakeHeading(t2, "Panel19", u"効果"_s, 8, 222, 420);
  cbEffect = MakeList(t2, "cbEffect", 8, 246, 200, u"適用したい効果を選択"_s);
  tbEffect = MakeTrackBar(t2, "tbEffect", 8, 274, 420, 30, -1000, 1000, 0);
  tbEffect->SetTickStyle(TickStyle::Manual);
  // Hidden explicitly, so it does not appear together with its page; it needs its own show(). Its
  // start value 0 is the middle of the range from -1000 to 1000.
  tbEffect->hide();
  Panel18 = MakeHeading(t2, "Panel18", u"ディザリング"_s, 8, 314, 420);
  cbDither = MakeList(t2, "cbDither", 8, 338, 200, u"適用したいディザリングを選択"_s);
  ckSerpentine = MakeCheck(t2, "ckSerpentine", u"蛇行走査"_s, 220, 340, 208, false);
  ckStable = MakeCheck(t2, "ckStable", u"フレーム間で安定"_s, 220, 362, 208, false);
  abbUndo = MakeCaptionButton(t2, "abbUndo", QStringLiteral("UNDO"), 8, 434, 100, 28, u"画像操作を戻す"_s);
  abbDesideEfA = MakeCaptionButton(t2, "abbDesideEfA", u"決定"_s, 328, 434, 100, 28,
                                   u"現在の効果を全てのフレームに反映"_s);

  // TabSheet3: text.
  QWidget* t3 = TabSheet3;
  Panel15 = MakeHeading(t3, "Panel15", u"文字の配置"_s, 4, 4, 426);
  Panel24 = MakeFramePanel(t3, "Panel24", 4, 24, 426, 112, PanelBevel::Lowered);
  LeadFontView = MakeView(Panel24, "LeadFont", LeadFont, 10, 1, 406, 110);
  Panel14 = MakeHeading(t3, "Panel14", u"テキスト"_s, 4, 142, 212);
  Memo1 = Make<QPlainTextEdit>(t3, "Memo1", 4, 162, 212, 110);
  // A dynamic property is only stored by Qt: the text box itself does not stop at this number of
  // lines. Code that wants the limit has to read it.
  Memo1->setProperty("Tag", Memo1Tag);
  Memo1->setToolTip(u"挿入したい文字を記述"_s);
  Memo1->setTabChangesFocus(true);  // Tab goes on to the next control, as in every other box
  Panel17 = MakeHeading(t3, "Panel17", u"色と装飾"_s, 4, 278, 212);
  Label16 = MakeLabel(t3, "Label16", u"文字色"_s, 6, 304, 70);
  cbFColor = MakeList(t3, "cbFColor", 78, 301, 138, u"文字の色を選択"_s);
  Label16->setBuddy(cbFColor);
  Label17 = MakeLabel(t3, "Label17", u"装飾"_s, 6, 330, 70);
  cbFEffect = MakeList(t3, "cbFEffect", 78, 327, 138, u"文字飾りを選択"_s);
  Label17->setBuddy(cbFEffect);
  Label18 = MakeLabel(t3, "Label18", u"背景色"_s, 6, 356, 70);
  cbFontB = MakeList(t3, "cbFontB", 78, 353, 138, u"文字の背景色を選択"_s);
  Label18->setBuddy(cbFontB);
  // Ends at 6 + 154 = 160, exactly where Label20 begins, so widening one means narrowing the
  // other. Label20 in turn ends at 216, flush with the slider below.
  Label12 = MakeLabel(t3, "Label12", u"回転角度"_s, 6, 384, 154);
  Label20 = MakeLabel(t3, "Label20", u"0–360°"_s, 160, 384, 56);  // no catalogue key: one text for all languages
  Label20->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  tbFontAngle = MakeTrackBar(t3, "tbFontAngle", 4, 400, 212, 30, 0, 360, 0);
  // Replaces the page step of 1 from MakeTrackBar. Paging and tick marks both use 15 degrees, so
  // 360 / 15 = 24 page steps cross the whole range.
  tbFontAngle->setPageStep(15);
  tbFontAngle->SetFrequency(15);
  Label12->setBuddy(tbFontAngle);
  Panel16 = MakeHeading(t3, "Panel16", u"フォント"_s, 222, 142, 208);
  FontList = Make<QListWidget>(t3, "FontList", 222, 162, 208, 168);
  Label19 = MakeLabel(t3, "Label19", u"サイズ"_s, 222, 340, 40);
  // Not made by MakeNumberBox, because this box allows 3 characters where that one allows 8. Its
  // start text "10" equals the lower limit and the start position of udFont below; change them
  // together.
  FontSize = Make<QLineEdit>(t3, "FontSize", 262, 337, 36, 20);
  FontSize->setMaxLength(3);
  FontSize->setText(QStringLiteral("10"));
  FontSize->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label19->setBuddy(FontSize);
  udFont = Make<TUpDown>(t3, "udFont", 298, 337, 16, 20);
  udFont->SetMin(10);
  udFont->SetMax(36);
  udFont->SetPosition(10);
  udFont->SetAssociate(FontSize);
  // No width is passed, so the label stays as wide as "pt". Label11 is a caption key, and setText
  // does not resize a label outside a layout, so a longer unit from the catalogue needs a width
  // here.
  Label11 = MakeLabel(t3, "Label11", QStringLiteral("pt"), 318, 340);
  cboxBold = MakeCheck(t3, "cboxBold", u"太字"_s, 224, 364, 90, false);
  cboxItalic = MakeCheck(t3, "cboxItalic", u"斜体"_s, 322, 364, 104, false);
  cboxUnderL = MakeCheck(t3, "cboxUnderL", u"下線"_s, 224, 386, 90, false);
  cboxStrikeOut = MakeCheck(t3, "cboxStrikeOut", u"取り消し線"_s, 322, 386, 104, false);
  abbUndo2 = MakeCaptionButton(t3, "abbUndo2", QStringLiteral("UNDO"), 4, 434, 100, 28,
                               u"画像に対する前回の処理をキャンセルする"_s);
  abbInsFont =
      MakeCaptionButton(t3, "abbInsFont", u"１フレーム"_s, 222, 434, 102, 28, u"現在のフレームに挿入"_s);
  abbInsFontA =
      MakeCaptionButton(t3, "abbInsFontA", u"フレーム指定"_s, 328, 434, 102, 28, u"指定のフレームに挿入"_s);

  // ---- Output preview ------------------------------------------------------------------------
  Panel3 = MakeFramePanel(this, "Panel3", 441, 50, 279, 220, PanelBevel::Raised);
  // The captions of Panel29 and Panel30 also become the accessible names of the two views below
  // them.
  Panel29 = MakeHeading(Panel3, "Panel29", u"ソース"_s, 12, 6, 256);
  Panel12 = MakeFramePanel(Panel3, "Panel12", 12, 26, 256, 80, PanelBevel::Lowered);
  LeadColorView = MakeView(Panel12, "LeadColor", LeadColor, 1, 1, 254, 78);
  Panel30 = MakeHeading(Panel3, "Panel30", u"プレビュー"_s, 12, 112, 256);
  Panel22 = MakeFramePanel(Panel3, "Panel22", 12, 132, 256, 80, PanelBevel::Lowered);
  LeadMonoView = MakeView(Panel22, "LeadMono", LeadMono, 1, 1, 254, 78);

  // ---- Output frame editing ------------------------------------------------------------------
  Panel11 = MakeFramePanel(this, "Panel11", 441, 272, 279, 150, PanelBevel::Raised);
  // Its caption also names the whole group Panel11 for assistive technology, as Panel21 does for
  // Panel20.
  Panel28 = MakeHeading(Panel11, "Panel28", u"フレーム編集"_s, 6, 5, 267);
  tbOutPre = MakeTrackBar(Panel11, "tbOutPre", 4, 26, 271, 26, 1, 1, 1);
  // One position only, as with tbInFrame: 1 to 1 until the range is widened.
  tbOutPre->SetTickStyle(TickStyle::Manual);
  Label1 = MakeLabel(Panel11, "Label1", u"フレーム"_s, 10, 60, 52);
  OutPreFrm = MakeNumberBox(Panel11, "OutPreFrm", 62, 58, 50, QStringLiteral("1"));
  Label1->setBuddy(OutPreFrm);
  Label10 = MakeLabel(Panel11, "Label10", QStringLiteral("Max.90"), 118, 60, 155);
  {
    // The first five buttons stand 25 apart, at 10, 35, 60, 85 and 110. Repeat follows after 33,
    // at 143, which sets it apart from the transport buttons and lines it up with the Clear button
    // below.
    int x = 10;
    const int y = 86;
    abbOutPreBack = MakeTransportButton(Panel11, "abbOutPreBack", GlyphId::Back, x, y, u"1コマ戻る"_s);
    abbOutPrePlay = MakeTransportButton(Panel11, "abbOutPrePlay", GlyphId::Play, x += 25, y, u"再生"_s);
    abbOutPrePause =
        MakeTransportButton(Panel11, "abbOutPrePause", GlyphId::Pause, x += 25, y, u"一時停止"_s);
    abbOutPreStop = MakeTransportButton(Panel11, "abbOutPreStop", GlyphId::Stop, x += 25, y, u"停止"_s);
    abbOutPreNext =
        MakeTransportButton(Panel11, "abbOutPreNext", GlyphId::Next, x += 25, y, u"1コマ進める"_s);
    abbOutPreRep = MakeTransportButton(Panel11, "abbOutPreRep", GlyphId::Repeat, x += 33, y, u"繰り返し"_s);
    // With Repeat at x = 143 the box starts at 177 and is 269 - 177 = 92 wide, so it ends at 269.
    // That is also the right edge of the Clear button (143 + 126), and it follows along if the row
    // above is moved.
    ckDots = MakeCheck(Panel11, "ckDots", u"ドット表示"_s, x + 34, y + 2, 269 - (x + 34), false);
  }
  abbOutPreDel = MakeCaptionButton(Panel11, "abbOutPreDel", QStringLiteral("Delete"), 10, 114, 126, 28,
                                   u"現在のフレームを削除"_s);
  abbOutPreClr = MakeCaptionButton(Panel11, "abbOutPreClr", QStringLiteral("Clear"), 143, 114, 126, 28,
                                   u"全てのフレームを削除"_s);

  // ---- Mono colour ---------------------------------------------------------------------------
  Panel20 = MakeFramePanel(this, "Panel20", 441, 424, 279, 120, PanelBevel::Raised);
  Panel21 = MakeHeading(Panel20, "Panel21", u"背景色"_s, 6, 5, 267);
  Label13 = MakeLabel(Panel20, "Label13", QStringLiteral("Red"), 12, 33, 44);
  // Each colour slider has four positions, 0 to 3, which makes 4 * 4 * 4 = 64 combinations. All
  // three start at 3, their maximum.
  tbRed = MakeTrackBar(Panel20, "tbRed", 56, 26, 212, 28, 0, 3, 3);
  Label14 = MakeLabel(Panel20, "Label14", QStringLiteral("Green"), 12, 63, 44);
  tbGreen = MakeTrackBar(Panel20, "tbGreen", 56, 56, 212, 28, 0, 3, 3);
  Label15 = MakeLabel(Panel20, "Label15", QStringLiteral("Blue"), 12, 93, 44);
  tbBlue = MakeTrackBar(Panel20, "tbBlue", 56, 86, 212, 28, 0, 3, 3);
  Label13->setBuddy(tbRed);
  Label14->setBuddy(tbGreen);
  Label15->setBuddy(tbBlue);

  // ---- Status bar ----------------------------------------------------------------------------
  StatusBar1 = Make<QStatusBar>(this, "StatusBar1", 0, kClientHeight - 22, kClientWidth, 22);
  // The bar is placed by hand along the bottom edge rather than by a layout, and does without the
  // corner grip.
  StatusBar1->setSizeGripEnabled(false);
  // The panels take 3 * 200 = 600 pixels from the left. Widgets added with addWidget can be
  // covered by a temporary status message, while those added with addPermanentWidget, further
  // down, stay visible at the right.
  for (size_t i = 0; i < StatusPanels.size(); ++i) {
    QLabel* panel = new QLabel(StatusBar1);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFixedWidth(200);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(panel);
    StatusPanels[i] = panel;
  }
  // Long work: its progress and its Cancel button, shown only while it runs (form_work.h).
  WorkProgressBar = new QProgressBar(StatusBar1);
  WorkProgressBar->setObjectName(QStringLiteral("WorkProgressBar"));
  WorkProgressBar->setFixedSize(60, 16);
  WorkProgressBar->setTextVisible(false);
  // An explicitly hidden child stays hidden when its window is shown. Without this the bar would
  // appear with the window although no work is running; the same goes for the Cancel button.
  WorkProgressBar->hide();
  StatusBar1->addPermanentWidget(WorkProgressBar);
  btnCancelWork = new QPushButton(StatusBar1);
  btnCancelWork->setObjectName(QStringLiteral("btnCancelWork"));
  btnCancelWork->setFixedSize(54, 18);
  // Neither a click nor Tab moves the focus to this button, so the control the user was in keeps
  // it while work is started, cancelled or finished.
  btnCancelWork->setFocusPolicy(Qt::NoFocus);
  btnCancelWork->hide();
  StatusBar1->addPermanentWidget(btnCancelWork);

  // ---- Two-state and flat buttons ------------------------------------------------------------
  for (TABitBtn* b :
       {abbCutS, abbCutE, abbInFramePlay, abbInFramePause, abbOutPrePlay, abbOutPrePause, abbOutPreRep}) {
    // Runs after all the buttons exist because the list above copies the pointers; earlier it
    // would hold nulls. Stop, Back, Next and the other buttons not listed keep the mode they were
    // made with.
    b->SetBtnMode(abbmExt);
  }

  // ---- Non-visual ----------------------------------------------------------------------------
  TimerIn = new QTimer(this);
  TimerIn->setObjectName(QStringLiteral("TimerIn"));
  // Both timers get a tick of 100 ms, ten per second, but are not started here.
  TimerIn->setInterval(100);
  TimerOutPre = new QTimer(this);
  TimerOutPre->setObjectName(QStringLiteral("TimerOutPre"));
  TimerOutPre->setInterval(100);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // The menu owns both actions. ApplyMessageCatalogue replaces their texts through the pointers
  // kept here.
  Help1 = PopupMenu1->addAction(QStringLiteral("Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  About1 = PopupMenu1->addAction(QStringLiteral("About"));
  About1->setObjectName(QStringLiteral("About1"));
  // Appends in order, so the index in IconList equals the icon number given to AppIcon. A second
  // run would append the icons again.
  for (int i = 0; i < kAppIconCount; ++i) IconList.push_back(AppIcon(i, 32));

  // ---- Command groups ------------------------------------------------------------------------
  commandGroups_ = {{
      {abbInPic},
      {abbDelPic, abbInClr},
      {abbFLoad},
      {abbFSave, abbExport},
      {abbInFrameStop, abbInFramePlay, abbInFramePause, abbInFrameTop, abbInFrameBack, abbInFrameNext,
       abbInFrameEnd},
      {abbCutS},
      {abbCutE},
      {abbExecute},
      {abbDesideEfA, abbInsFont, abbInsFontA},
      {abbOutPreStop, abbOutPrePlay, abbOutPrePause, abbOutPreBack, abbOutPreNext},
      {abbOutPreDel, abbOutPreClr},
      {abbUndo, abbUndo2},
  }};
}

}  // namespace pv
