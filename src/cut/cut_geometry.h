#pragma once
// Cut editing on the input view as plain integer geometry. Coordinates are pixels of the displayed
// (zoomed) picture with the origin at its top-left corner; W and H are the displayed picture's size.
// Every division truncates toward zero.
#include <QPoint>
#include <QSize>
#include <QString>

#include "cut/frame_rect.h"

namespace pv {

// Hit code 0..9 of view point (x, y) for a rectangle shown at scroll offset (ox, oy):
// 0 outside; 1 2 3 / 4 5 6 / 7 8 9 the top row, middle row and bottom row of the grid of corners,
// edges and inside. Each border band is 5 pixels wide, from 2 outside the edge to 2 inside.
int CutHitTest(int ox, int oy, const FrameRect& rect, int x, int y);

enum class CutCursor { Default, DiagonalTLBR, DiagonalTRBL, Vertical, Horizontal, Move };
CutCursor CursorOfHitCode(int hitCode);

// True when a drag step would take an edge onto or past the opposite edge.
bool DragStepRefused(const FrameRect& cut, int hitCode, int dx, int dy);

// Moves the cut keeping its size; it stays on the picture (the upper limit wins, so a cut wider
// than the picture ends with a negative Left).
void MoveCut(FrameRect& cut, int dx, int dy, int W, int H);

// Free resize of the edges named by hitCode; dragged edges stay on the picture and the cut keeps at
// least 10 x 10 pixels.
void ResizeCut(FrameRect& cut, int dx, int dy, int hitCode, int W, int H);

// Resize that keeps the aspect A:B; the corner or centre line opposite the handle stays. With A or
// B not positive the cut is left unchanged.
void ResizeCutKeepingAspect(FrameRect& cut, int dx, int dy, int hitCode, int A, int B, int W, int H);

// One drag step: refusal check, then move (hitCode 5), fixed-aspect or free resize. Returns false
// when nothing changed (no movement, a hit code outside 1..9, or a refused step); the caller then
// skips redrawing.
bool DragCut(FrameRect& cut, int hitCode, int dx, int dy, bool keepAspect, int A, int B, int W, int H);

// Shrinks a cut that reaches beyond the picture's right or bottom edge back onto it.
void FitCutToPicture(FrameRect& cut, int W, int H);

// The scroll offset (DstLeft, DstTop) that centres the view of viewWidth x viewHeight on the cut.
QPoint CentreViewOffset(const FrameRect& cut, int viewWidth, int viewHeight);

// Scroll shift along one axis that brings the edges [lowEdge, highEdge] back into a view of
// viewExtent pixels (minus a scroll-bar margin) at scroll offset `offset`; 0 when both are visible.
int KeepVisibleShift(double offset, int lowEdge, int highEdge, int viewExtent, int margin);

// Default cut size (width, height as Right - Left, Bottom - Top) for a displayed picture of
// W x H and the panel's view shape: the view shape minus one, scaled down to fit the picture.
QSize RestoredCutSize(double W, double H, int viewWidth, int viewHeight);

// "Start n:(l,t)-(r,b)" for the start cut, "End n:(l,t)-(r,b)" for the end cut.
QString CutStatusText(const FrameRect& cut);
// "Font :(x1,y1)-(x2,y2)": the text frame converted from text-view pixels to panel dots.
QString TextFrameStatusText(const FrameRect& frame, int panelW, int panelH, int fontViewW, int fontViewH);

// One drag step of the text frame on a view of viewWidth x viewHeight: per axis, a step that would
// take the left (top) edge below 0, or a positive step the right (bottom) edge past the view, is
// refused as a whole; the frame never stops at the edge.
void MoveTextFrame(FrameRect& frame, int dx, int dy, int viewWidth, int viewHeight);

}  // namespace pv
