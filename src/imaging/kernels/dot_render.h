#pragma once
// Mono frames drawn as the device shows them: every panel dot a cell of pixels, either filled
// (plain) or a lit dot with a dark gap at the right and bottom of its cell (dots). The export's
// animated previews and the window's dots view draw with these.
#include <QImage>
#include <QList>
#include <QSize>

#include <vector>

namespace pv::kernels {

// The colour table entry of the gap in a rendered picture (entries 0..3 are the levels'), and the
// gap's colour on the device.
inline constexpr int kDotGapIndex = 4;
inline constexpr QRgb kDeviceGapColour = 0x000000u;

// The level 0..3 of every dot of a frame, as a Grayscale8 picture of the frame's size: an Indexed8
// frame of 4 entries by its values, any other Indexed8 frame and every other format by the
// brightest primary of the colour.
QImage dotLevels(const QImage& frame);

// Which pixels of a scale x scale cell belong to the dot (true) rather than the gap. In the dots
// look a dot leaves max(1, scale / 4) pixels of gap at the right and bottom of its cell and is round
// where the cell is large enough to show it; at scale 1, and in the plain look, the whole cell.
std::vector<bool> dotCellMask(int scale, bool dots);

// The levels drawn with `scale` x `scale` cells of `mask`: an Indexed8 picture with `table` (the
// four level colours, then the gap colour). Null when the picture cannot be had.
QImage renderDotCells(const QImage& levels, const QList<QRgb>& table, int scale,
                      const std::vector<bool>& mask);

// The levels in the dots look at the size of `target` (RGB32, its pixels all written): the
// drawing at the smallest whole scale whose cells are at least as large as the target's share of a
// dot, each target pixel the average of the drawing's area it covers. At a whole multiple of the
// levels' size this is renderDotCells' picture itself. The target's buffer is reused, so a view
// that keeps it repaints without allocating.
void renderDotsInto(const QImage& levels, const QList<QRgb>& table, QImage& target);
// The same into a new picture of `size`; null for an empty size.
QImage renderDotsAtSize(const QImage& levels, const QList<QRgb>& table, QSize size);

// The dots of an Indexed8 picture that shows a `dots`-sized frame enlarged by repeating pixels: the
// pixel at the centre of each dot's cell, with the picture's colour table. Null when the picture is
// smaller than `dots` or not Indexed8.
QImage sampleEnlargedDots(const QImage& enlarged, QSize dots);

}  // namespace pv::kernels
