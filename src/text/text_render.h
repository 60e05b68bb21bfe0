#pragma once
// Decorated text pictures for the monochrome output frames, and their stamping into frames.
//
// RenderTextPictures draws the lines twice, on two pictures of equal size:
//   - the text image: the decorated text in panel greys on black;
//   - the mask: black wherever the decorated text covers the picture, white elsewhere.
// Composing a frame clears the masked area (AND with the mask) and fills it with the text (OR).
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include "imaging/lead.h"

namespace pv {

// Decoration indices.
enum TextDecoration : int {
  kDecorationPlain = 0,
  kDecorationOutline = 1,
  kDecorationShadow = 2,
  kDecorationRaised = 3,
  kDecorationSunken = 4,
};

struct TextStyle {
  QString family;
  int pointSize = 10;
  bool bold = false, italic = false, underline = false, strikeOut = false;
  int textGrey = 0;        // panel grey index 0..3 of the text
  int decorationGrey = 3;  // panel grey index 0..3 of the outline and the shadow
  int decoration = 0;      // TextDecoration; any other value draws nothing
};

// Both RGB32, of equal size.
struct TextPictures {
  QImage text;
  QImage mask;
};

// The lines of a memo text: split at line breaks ("\r\n" or "\n"), where a line break at the very
// end does not start another line. An empty text has no lines.
QStringList MemoLines(const QString& text);

// The panel grey (0x00RRGGBB) of a grey index 0..3; any other index gives black.
QRgb PanelGreyOf(int index);

// The font both pictures are drawn with. Glyphs are rendered without antialiasing, so that the
// pictures hold only the panel greys they are drawn in and dots on the panel stay crisp.
QFont TextFont(const TextStyle& style);

// Draws the lines with the style's font and decoration. Each line is as high as the font's line
// height and as wide as its advance plus half the advance of its last character (room for italic
// slant); W = widest line + 2, H = line height x number of lines + 2, so no lines give 2 x 2.
// Line i is drawn with the top of its cell at i x line height (baseline at the font's ascent).
TextPictures RenderTextPictures(const QStringList& lines, const TextStyle& style);

// Renders the pictures, rotates them by angleDegrees (the text on black, the mask on white) and
// reduces each to the four panel greys without dithering, kept as 24-bit pictures:
// wk1 = the text image, wk2 = the mask. Both holders are left with this one picture.
void MakeTextPictures(const QStringList& lines, const TextStyle& style, int angleDegrees, TLEAD& wk1,
                      TLEAD& wk2);

// Composes the text onto a copy of a monochrome frame at (x, y) in frame dots: the frame's own
// palette is replaced by the panel greys, the mask wk2 is ANDed in and the text wk1 ORed in, and the
// result is reduced to the four panel greys without dithering. grWk is the work holder; the result
// (Indexed8 with the four grey entries) is returned and left as grWk's picture. A null frame gives a
// null picture.
QImage ComposeTextOnFrame(const QImage& monoFrame, TLEAD& grWk, const TLEAD& wk1, const TLEAD& wk2, double x,
                          double y);

// Stamps the text into the frames first..last (1-based, inclusive) of the monochrome list. A start
// above the end stamps nothing; numbers outside the list are skipped. The list's current index is
// left as it was.
void StampTextIntoFrames(TLEAD& monoList, TLEAD& grWk, const TLEAD& wk1, const TLEAD& wk2, double x, double y,
                         int first, int last);

}  // namespace pv
