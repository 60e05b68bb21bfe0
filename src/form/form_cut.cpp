// Editing the start and end cuts on the input view: the cut buttons, the mouse drags and the
// previews of the cut as the panel shows it.
#include <QCheckBox>
#include <QComboBox>

#include <algorithm>

#include "form/form1.h"
#include "colour/colour_conversion.h"
#include "cut/cut_pictures.h"
#include "widgets/abitbtn.h"
#include "widgets/lead_view.h"
#include "widgets/panel.h"
#include "widgets/track_bar.h"

namespace pv {

namespace {

// The mouse-move handler unsets the cursor for Default instead of asking for a shape here, so the
// arrow is only the fallback that gives every path a return value.
Qt::CursorShape CursorShapeOf(CutCursor cursor) {
  switch (cursor) {
    case CutCursor::DiagonalTLBR:
      return Qt::SizeFDiagCursor;
    case CutCursor::DiagonalTRBL:
      return Qt::SizeBDiagCursor;
    case CutCursor::Vertical:
      return Qt::SizeVerCursor;
    case CutCursor::Horizontal:
      return Qt::SizeHorCursor;
    case CutCursor::Move:
      return Qt::SizeAllCursor;
    case CutCursor::Default:
      break;
  }
  return Qt::ArrowCursor;
}

// Only the four edges go across: the target keeps its own Kind, FrameNo, Zoom and Editing mark, so
// linked cuts can share a place and still belong to different input frames.
void CopyEdges(FrameRect& to, const FrameRect& from) {
  to.Left = from.Left;
  to.Top = from.Top;
  to.Right = from.Right;
  to.Bottom = from.Bottom;
}

}  // namespace

// Starting one cut's editing ends the other's, so at most one is marked and the order of the tests
// decides nothing.
std::optional<FrameRect> TForm1::EditedCut() const {
  // The caller gets a copy. A change to it reaches the document only through SetFrameRect.
  if (Doc().StartCut().Editing) return Doc().StartCut();
  if (Doc().EndCut().Editing) return Doc().EndCut();
  return std::nullopt;
}

// ---- The cut on the view -------------------------------------------------------------------------

void TForm1::GoToInputFrame(int n) {
  // The outline comes off while the old frame is still on show. A cut whose button is already up
  // also loses its Editing mark here; one whose button is down stays in editing across the frame
  // change.
  for (auto [kind, button] : {std::pair{kEndCut, abbCutE}, std::pair{kStartCut, abbCutS}}) {
    FrameRect cut = Doc().Cut(kind);
    if (!cut.Editing) continue;
    ToggleCutOutline(cut);
    if (!button->Down()) {
      cut.Editing = false;
      Doc().SetFrameRect(cut);
    }
  }
  tbInFrame->setValue(n);
}

// The order matters: the edges are fitted first, so that the centring and the preview work from
// the final ones, and the outline is drawn last, at the offset the centring has set.
void TForm1::PlaceCut(FrameRect& cut) {
  FitCutToPicture(cut);
  CentreViewOnCut(cut);
  RefreshCutPreview(cut);
  ToggleCutOutline(cut);
  Doc().SetFrameRect(cut);
  LastCutWidth = Doc().StartCut().Right - Doc().StartCut().Left;
  LastCutHeight = Doc().StartCut().Bottom - Doc().StartCut().Top;
}

// The edges are relative to the scaled picture, and dstLeft/dstTop move them into the view: with
// dstLeft at -40, a Left of 100 is drawn at x = 60. Callers take an outline off by a second call,
// which must come before the edges or the offset change.
void TForm1::ToggleCutOutline(const FrameRect& cut) {
  LeadIn.drawRectangle(LeadIn.dstLeft() + cut.Left, LeadIn.dstTop() + cut.Top, cut.Right - cut.Left,
                       cut.Bottom - cut.Top);
}

// The limits are the scaled size (dst), not the source size. The pv:: is needed because the member
// of the same name hides the free function.
void TForm1::FitCutToPicture(FrameRect& cut) {
  pv::FitCutToPicture(cut, static_cast<int>(LeadIn.dstWidth()), static_cast<int>(LeadIn.dstHeight()));
  Doc().SetFrameRect(cut);
}

void TForm1::CentreViewOnCut(FrameRect& cut) {
  // Centring also ties the cut to the input frame now on show.
  cut.FrameNo = tbInFrame->value();
  Doc().SetFrameRect(cut);
  const QPoint offset = CentreViewOffset(cut, LeadInView->width(), LeadInView->height());
  LeadIn.setDstLeft(offset.x());
  LeadIn.setDstClipLeft(offset.x());
  LeadIn.setDstTop(offset.y());
  LeadIn.setDstClipTop(offset.y());
  LeadInView->syncScrollBars();
  LeadInView->update();
}

// Each axis shifts only if its scaled picture is larger than PanelIn. The picture offset and the
// clip offset move by the same amount, so they stay in step.
void TForm1::KeepCutVisible(FrameRect& cut) {
  const int viewW = LeadInView->width();
  const int viewH = LeadInView->height();
  const int mx = LeadIn.srcWidth() > viewW ? 16 : 0;
  const int my = LeadIn.srcHeight() > viewH ? 16 : 0;
  const int sx = KeepVisibleShift(LeadIn.dstLeft(), cut.Left, cut.Right, viewW, mx);
  if (sx != 0 && static_cast<int>(LeadIn.dstWidth()) > PanelIn->width()) {
    LeadIn.setDstLeft(LeadIn.dstLeft() + sx);
    LeadIn.setDstClipLeft(LeadIn.dstClipLeft() + sx);
  }
  const int sy = KeepVisibleShift(LeadIn.dstTop(), cut.Top, cut.Bottom, viewH, my);
  if (sy != 0 && static_cast<int>(LeadIn.dstHeight()) > PanelIn->height()) {
    LeadIn.setDstTop(LeadIn.dstTop() + sy);
    LeadIn.setDstClipTop(LeadIn.dstClipTop() + sy);
  }
  if (sx != 0 || sy != 0) {
    LeadInView->syncScrollBars();
    LeadInView->update();
  }
}

// One panel-sized picture feeds both views: as it is for the colour view, then dithered and given
// the colour ramp for the mono view. The ramp has to follow ToMonochrome, since it recolours the
// result. The QImage taken from PreviewWk1 holds its own reference to the pixels, so the work
// holder can be emptied at the end.
void TForm1::RefreshCutPreview(FrameRect& cut) {
  CutToPanelBitmap(cut, LeadIn, ScaleBoxValue(), PreviewWk1, Panel().width, Panel().height);
  const QImage panelPicture = PreviewWk1.bitmap();

  ShowInView(LeadColor, panelPicture, *LeadColorView);

  PreviewGrWk.clearBitmapList();
  PreviewGrWk.setBitmap(panelPicture);
  ToMonochrome(PreviewGrWk, CurrentDither());
  ApplyColourRamp(PreviewGrWk, Doc().MonoColorCode(), Panel());
  ShowInView(LeadMono, PreviewGrWk.bitmap(), *LeadMonoView);

  PreviewWk1.clearBitmap();
}

void TForm1::ShowCutStatus(const FrameRect& rect) {
  if (rect.Kind == kTextFrame) {
    SetStatusText(2, TextFrameStatusText(rect, Panel().width, Panel().height, LeadFontView->width(),
                                         LeadFontView->height()));
  } else {
    SetStatusText(rect.Kind == kEndCut ? 1 : 0, CutStatusText(rect));
  }
}

// ---- The cut buttons ---------------------------------------------------------------------------------

namespace {

// What differs between the two cut buttons. notPlaced is a reference, so clearing it in
// CutButtonClick clears the form's own flag.
struct CutButtonRoles {
  int kind;
  TABitBtn* own;
  TABitBtn* other;
  void (TForm1::*otherClick)();
  bool& notPlaced;
  const QString& question;
};

// Expects the button to have its new state already: up means the editing ends and is recorded,
// down means it begins.
void CutButtonClick(TForm1& f, const CutButtonRoles& r) {
  f.abbAreaResize->setEnabled(true);
  FrameRect cut = f.Doc().Cut(r.kind);
  if (!r.own->Down()) {
    // Record and end the editing.
    cut.Zoom = f.ScaleBoxValue();
    cut.FrameNo = f.tbInFrame->value();
    cut.SourceWidth = static_cast<int32_t>(f.LeadIn.srcWidth());
    cut.SourceHeight = static_cast<int32_t>(f.LeadIn.srcHeight());
    f.ToggleCutOutline(cut);
    cut.Editing = false;
    f.Doc().SetFrameRect(cut);
    f.ShowOutputFrame();
    return;
  }
  // With its button set up first, the other cut's handler takes the recording branch above and
  // returns, so the two handlers cannot call each other endlessly.
  if (r.other->Down()) {
    r.other->SetDown(false);
    (f.*r.otherClick)();
  }
  // Read again, because the other cut's handler may have written to the document since the first
  // copy. The mark is stored before the steps below, so that EditedCut already finds this cut.
  cut = f.Doc().Cut(r.kind);
  cut.Editing = true;
  f.Doc().SetFrameRect(cut);
  // A cut never placed goes onto the current frame without a question. Otherwise, with a cut of
  // frame 12 and the slider at 30, a yes moves the cut to frame 30 and a no takes the slider back
  // to 12. If the frames agree, only the recorded scale is chosen again.
  if (r.notPlaced) {
    r.notPlaced = false;
    f.PlaceCut(cut);
  } else if (f.tbInFrame->value() == cut.FrameNo) {
    f.SelectNearestScale(cut.Zoom);
  } else if (AskConfirmation(f.prompts, f.ConfirmDialogTexts(), r.question)) {
    cut.FrameNo = f.tbInFrame->value();
    f.Doc().SetFrameRect(cut);
    f.PlaceCut(cut);
  } else {
    f.tbInFrame->setValue(cut.FrameNo);
  }
  f.AspectA = f.Doc().StartCut().Right - f.Doc().StartCut().Left;
  f.AspectB = f.Doc().StartCut().Bottom - f.Doc().StartCut().Top;
}

}  // namespace

void TForm1::abbCutSClick() {
  CutButtonClick(*this,
                 {kStartCut, abbCutS, abbCutE, &TForm1::abbCutEClick, StartCutNotPlaced, StartPosText});
}

void TForm1::abbCutEClick() {
  CutButtonClick(*this, {kEndCut, abbCutE, abbCutS, &TForm1::abbCutSClick, EndCutNotPlaced, EndPosText});
}

// The button is raised before its handler is called, since the handler reads the button to decide
// between beginning and ending. Returns whether a cut was being edited.
bool TForm1::EndCutEditing() {
  if (abbCutS->Down()) {
    abbCutS->SetDown(false);
    abbCutSClick();
    return true;
  }
  if (abbCutE->Down()) {
    abbCutE->SetDown(false);
    abbCutEClick();
    return true;
  }
  return false;
}

// Takes the proportions for fixed-ratio dragging from the edited cut: edges 100 to 420 and 50 to
// 290 give 320 and 240. With neither button down the old pair stays.
void TForm1::ckFixClick() {
  const FrameRect* cut = abbCutS->Down() ? &Doc().StartCut() : (abbCutE->Down() ? &Doc().EndCut() : nullptr);
  if (cut == nullptr) return;
  AspectA = cut->Right - cut->Left;
  AspectB = cut->Bottom - cut->Top;
}

// Switching the link on copies at once, from the edited cut to the other; with none edited, the
// start cut is the source.
void TForm1::ckLinkClick() {
  if (!ckLink->isChecked()) return;
  const bool endEdited = Doc().EndCut().Editing;
  FrameRect linked = endEdited ? Doc().StartCut() : Doc().EndCut();
  CopyEdges(linked, endEdited ? Doc().EndCut() : Doc().StartCut());
  Doc().SetFrameRect(linked);
}

// The top left corner stays and the right and bottom edges follow the new size. A linked cut takes
// the size only and keeps its own corner, unlike the edge copy made after a drag.
void TForm1::abbAreaResizeClick() {
  if (Doc().Inputs().TotalFrames() == 0) return;
  const QSize size = RestoredCutSize(LeadIn.dstWidth(), LeadIn.dstHeight(), ViewWidth, ViewHeight);
  if (std::optional<FrameRect> edited = EditedCut()) {
    FrameRect other = Doc().Cut(edited->Kind == kStartCut ? kEndCut : kStartCut);
    ToggleCutOutline(*edited);
    edited->Right = edited->Left + size.width();
    edited->Bottom = edited->Top + size.height();
    Doc().SetFrameRect(*edited);
    RefreshCutPreview(*edited);
    ToggleCutOutline(*edited);
    if (ckLink->isChecked()) {
      other.Right = other.Left + size.width();
      other.Bottom = other.Top + size.height();
      Doc().SetFrameRect(other);
    }
  }
  ShowCutStatus(Doc().StartCut());
  ShowCutStatus(Doc().EndCut());
  // The stored proportions must follow the new size, or the next fixed-ratio drag would use the
  // old ones.
  ckFixClick();
}

// ---- Mouse -------------------------------------------------------------------------------------------

void TForm1::LeadInOnMDown(Qt::MouseButton /*button*/, QPoint position) {
  Dragging = true;
  LastX = position.x();
  LastY = position.y();
}

// The linked cut follows only when the button is released; during the drag the edited cut alone
// changes.
void TForm1::LeadInOnMUp(QPoint /*position*/) {
  Dragging = false;
  if (!ckLink->isChecked()) return;
  const std::optional<FrameRect> edited = EditedCut();
  if (!edited) return;
  FrameRect linked = Doc().Cut(edited->Kind == kStartCut ? kEndCut : kStartCut);
  CopyEdges(linked, *edited);
  Doc().SetFrameRect(linked);
}

void TForm1::LeadInOnMMove(QPoint position) {
  const int x = position.x();
  const int y = position.y();
  std::optional<FrameRect> cut = EditedCut();
  // HitCode is set only while no button is held, so a drag keeps the part it grabbed even if the
  // pointer leaves it.
  if (!Dragging) {
    HitCode =
        cut ? CutHitTest(static_cast<int>(LeadIn.dstLeft()), static_cast<int>(LeadIn.dstTop()), *cut, x, y)
            : 0;
    const CutCursor cursor = CursorOfHitCode(HitCode);
    if (cursor != CurrentCursor) {
      if (cursor == CutCursor::Default) {
        LeadInView->unsetCursor();
      } else {
        LeadInView->setViewCursor(CursorShapeOf(cursor));
      }
      CurrentCursor = cursor;
    }
    return;
  }
  // The last hover found nothing to grab, so the drag has no effect.
  if (CurrentCursor == CutCursor::Default) return;
  // Moves are steps from the previous event, not from the press: from x = 200 to 207 gives dx = 7,
  // and 207 is the next starting point.
  if (cut) DragCut(*cut, x - LastX, y - LastY);
  LastX = x;
  LastY = y;
}

// Works on a copy, so a refused move leaves the cut, its outline and the document as they were.
// The old outline goes before the edges change, and the new one is drawn after KeepCutVisible,
// which may shift the offset it depends on.
void TForm1::DragCut(FrameRect& cut, int dx, int dy) {
  FrameRect moved = cut;
  if (!pv::DragCut(moved, HitCode, dx, dy, ckFix->isChecked(), AspectA, AspectB,
                   static_cast<int>(LeadIn.dstWidth()), static_cast<int>(LeadIn.dstHeight())))
    return;
  ToggleCutOutline(cut);
  cut = moved;
  Doc().SetFrameRect(cut);
  KeepCutVisible(cut);
  RefreshCutPreview(cut);
  ToggleCutOutline(cut);
  ShowCutStatus(cut);
}

// ---- Wiring ------------------------------------------------------------------------------------------

void TForm1::ConnectCutHandlers() {
  connect(abbCutS, &TABitBtn::clicked, this, &TForm1::abbCutSClick);
  connect(abbCutE, &TABitBtn::clicked, this, &TForm1::abbCutEClick);
  connect(ckFix, &QCheckBox::clicked, this, &TForm1::ckFixClick);
  connect(ckLink, &QCheckBox::clicked, this, &TForm1::ckLinkClick);
  connect(abbAreaResize, &TABitBtn::clicked, this, &TForm1::abbAreaResizeClick);
  connect(LeadInView, &LeadView::mouseDown, this, &TForm1::LeadInOnMDown);
  connect(LeadInView, &LeadView::mouseMove, this, &TForm1::LeadInOnMMove);
  connect(LeadInView, &LeadView::mouseUp, this, &TForm1::LeadInOnMUp);
  // Moving a scroll bar repaints the picture, which takes the outline off: it goes back on.
  connect(LeadInView, &LeadView::scrolled, this, [this] {
    if (const std::optional<FrameRect> cut = EditedCut()) ToggleCutOutline(*cut);
  });
  // activated comes only from a choice by the user, so a scale set by the program does not run
  // this handler.
  connect(cbScale, &QComboBox::activated, this, [this] { cbScaleOnChange(cbScale); });
  onEndCutForcedUp = [this] { abbCutEClick(); };
}

}  // namespace pv
