/*
 * Turns lines of text into two matching pictures and burns them into monochrome frames.
 * RenderTextPictures paints the lines once or several times at small offsets, and the list of
 * passes gives each decoration its look. MakeTextPictures loads both pictures into holders,
 * rotates them and brings them to the panel greys. ComposeTextOnFrame then combines one frame with
 * the mask and the text, in that order, and StampTextIntoFrames repeats this over a range of
 * frames. The work holder handed to the last two loses its content with each frame, so it must not
 * be one of the other holders.
 */
#include "text/text_render.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <initializer_list>

#include "colour/colour_conversion.h"

namespace pv {

namespace {

constexpr QRgb kBlack = 0x000000u;
constexpr QRgb kWhite = 0xFFFFFFu;

struct Pass {
  int dx;
  int dy;
  QRgb colour;  // 0x00RRGGBB
};

// A character outside the basic plane takes two UTF-16 units, so a trailing surrogate pair is
// returned whole; half of it could not be measured as the glyph it belongs to. An empty line gives
// an empty string.
QString LastCharacter(const QString& line) {
  const qsizetype n = line.size();
  if (n == 0) return {};
  if (n >= 2 && line.at(n - 1).isLowSurrogate() && line.at(n - 2).isHighSurrogate()) return line.right(2);
  return line.right(1);
}

// Passes are painted in list order, each with all lines, so a later pass covers an earlier one
// where they overlap. Callers put the pass that must stay on top last.
void DrawPasses(QImage& image, const QFont& font, const QStringList& lines, int lineHeight,
                std::initializer_list<Pass> passes) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font);
  painter.setBrush(Qt::NoBrush);
  const int ascent = painter.fontMetrics().ascent();
  for (const Pass& pass : passes) {
    painter.setPen(QColor::fromRgb(pass.colour | 0xFF000000u));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const int top = static_cast<int>(i) * lineHeight;
      painter.drawText(QPoint(pass.dx, top + pass.dy + ascent), lines.at(i));
    }
  }
}

void SetGreyPalette(TLEAD& lead) {
  for (int i = 0; i < 4; ++i) lead.setUserPalette(i, kPanelGreys[static_cast<size_t>(i)]);
}

// To the four panel greys, nearest grey (no dithering).
void ReduceToGreys(TLEAD& lead) {
  // The user palette has to be in place before colorRes, which is told to reduce to it.
  SetGreyPalette(lead);
  lead.colorRes(2, kPaletteUser, kDitherNone, 4);
}

void PutPicture(TLEAD& lead, const QImage& picture) {
  lead.clearBitmapList();
  lead.createBitmap(picture.width(), picture.height(), 24);
  if (QPainter* dc = lead.getBitmapDC()) {
    // Source mode replaces the pixels of the new bitmap instead of blending with what they hold.
    dc->setCompositionMode(QPainter::CompositionMode_Source);
    dc->drawImage(0, 0, picture);
  }
  lead.releaseBitmapDC();
}

}  // namespace

QStringList MemoLines(const QString& text) {
  if (text.isEmpty()) return {};
  QString normalised = text;
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = normalised.split(u'\n');
  // Only one trailing empty piece is dropped: "a\n" gives one line, "a\n\n" gives "a" and a blank
  // line, and "\n" alone gives one blank line. Blank lines in the middle stay, as they take up
  // height.
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QRgb PanelGreyOf(int index) {
  if (index < 0 || index > 3) return kBlack;
  return kPanelGreys[static_cast<size_t>(index)];
}

QFont TextFont(const TextStyle& style) {
  QFont font(style.family);
  // QFont does not accept a point size of zero or less, so the smallest size used is 1.
  font.setPointSize(std::max(1, style.pointSize));
  font.setBold(style.bold);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  font.setStrikeOut(style.strikeOut);
  // One-bit glyphs: the pictures must hold only the greys they are drawn in.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

TextPictures RenderTextPictures(const QStringList& lines, const TextStyle& style) {
  const QFont font = TextFont(style);
  const QImage probe(1, 1, QImage::Format_RGB32);  // measure on the kind of device drawn on
  const QFontMetrics metrics(font, &probe);

  int lineHeight = 0;
  int widest = 0;
  for (const QString& line : lines) {
    lineHeight = std::max(lineHeight, metrics.height());
    // With an advance of 40 for the line and 10 for its last character, the width is 40 + 5 = 45,
    // and the picture becomes 47 wide if this is the widest line.
    const int width = metrics.horizontalAdvance(line) + metrics.horizontalAdvance(LastCharacter(line)) / 2;
    widest = std::max(widest, width);
  }
  // The two extra dots in each direction make room for the passes, whose offsets go up to 2.
  const int w = widest + 2;
  const int h = lineHeight * static_cast<int>(lines.size()) + 2;

  TextPictures pictures{QImage(w, h, QImage::Format_RGB32), QImage(w, h, QImage::Format_RGB32)};
  pictures.text.fill(QColor::fromRgb(kBlack | 0xFF000000u));
  pictures.mask.fill(QColor::fromRgb(kWhite | 0xFF000000u));
  if (lines.isEmpty()) return pictures;

  const QRgb text = PanelGreyOf(style.textGrey);
  const QRgb decoration = PanelGreyOf(style.decorationGrey);
  QImage& t = pictures.text;
  QImage& m = pictures.mask;
  switch (style.decoration) {
    case kDecorationPlain:
      // The mask is drawn black whatever the text grey is. That keeps black text visible: it adds
      // nothing in the OR step, but its area has been cleared.
      DrawPasses(m, font, lines, lineHeight, {{0, 0, kBlack}});
      DrawPasses(t, font, lines, lineHeight, {{0, 0, text}});
      break;
    case kDecorationOutline:
      DrawPasses(m, font, lines, lineHeight,
                 {{0, 0, kBlack},
                  {0, 1, kBlack},
                  {0, 2, kBlack},
                  {1, 0, kBlack},
                  {1, 1, kBlack},
                  {1, 2, kBlack},
                  {2, 0, kBlack},
                  {2, 1, kBlack},
                  {2, 2, kBlack}});
      // The eight offsets around (1, 1) form the outline, and the text goes into their centre
      // last. Drawn earlier, it would be covered by the outline passes. The mask above uses the
      // same nine offsets, so it clears exactly what is drawn here.
      DrawPasses(t, font, lines, lineHeight,
                 {{0, 0, decoration},
                  {0, 1, decoration},
                  {0, 2, decoration},
                  {1, 0, decoration},
                  {1, 2, decoration},
                  {2, 0, decoration},
                  {2, 1, decoration},
                  {2, 2, decoration},
                  {1, 1, text}});
      break;
    case kDecorationShadow:
      DrawPasses(m, font, lines, lineHeight, {{0, 0, kBlack}, {1, 1, kBlack}});
      // The shadow goes first, so that the text at (0, 0) lies over it.
      DrawPasses(t, font, lines, lineHeight, {{1, 1, decoration}, {0, 0, text}});
      break;
    case kDecorationRaised:
    case kDecorationSunken: {
      // Raised and sunken differ only in which side is white and which is black; decorationGrey
      // has no part in either. The corners (0, 2) and (2, 0), where the two sides would meet, are
      // left out of both the mask and the text.
      const bool raised = style.decoration == kDecorationRaised;
      const QRgb upperLeft = raised ? kWhite : kBlack;
      const QRgb lowerRight = raised ? kBlack : kWhite;
      DrawPasses(m, font, lines, lineHeight,
                 {{0, 0, kBlack},
                  {0, 1, kBlack},
                  {1, 0, kBlack},
                  {1, 1, kBlack},
                  {1, 2, kBlack},
                  {2, 1, kBlack},
                  {2, 2, kBlack}});
      DrawPasses(t, font, lines, lineHeight,
                 {{0, 0, upperLeft},
                  {0, 1, upperLeft},
                  {1, 0, upperLeft},
                  {1, 2, lowerRight},
                  {2, 1, lowerRight},
                  {2, 2, lowerRight},
                  {1, 1, text}});
      break;
    }
    default:
      // The text picture stays black and the mask white, which leaves a frame's colours alone when
      // the two are combined with it.
      break;
  }
  return pictures;
}

void MakeTextPictures(const QStringList& lines, const TextStyle& style, int angleDegrees, TLEAD& wk1,
                      TLEAD& wk2) {
  const TextPictures pictures = RenderTextPictures(lines, style);
  PutPicture(wk1, pictures.text);
  PutPicture(wk2, pictures.mask);
  // The angle is passed in hundredths of a degree, so 45 becomes 4500. Area uncovered by the
  // rotation gets each picture's neutral colour: black changes nothing under OR, white nothing
  // under AND.
  wk1.rotate(angleDegrees * 100, 1, kBlack);
  wk2.rotate(angleDegrees * 100, 1, kWhite);
  for (TLEAD* lead : {&wk1, &wk2}) {
    ReduceToGreys(*lead);
    // Back to 24 bits, so that the later AND and OR work on colour values and not on palette
    // indices.
    lead->colorRes(24, kPaletteFixed, kDitherNone, 0);
  }
}

QImage ComposeTextOnFrame(const QImage& monoFrame, TLEAD& grWk, const TLEAD& wk1, const TLEAD& wk2, double x,
                          double y) {
  if (monoFrame.isNull()) return {};
  grWk.clearBitmapList();
  grWk.setBitmap(monoFrame);
  // The palette is replaced before the change to 24 bits, which turns each pixel's index into its
  // colour. Swapped, the frame's old colours would be carried over.
  for (int i = 0; i < 4; ++i) grWk.setBitmapPalette(i, kPanelGreys[static_cast<size_t>(i)]);
  grWk.colorRes(24, kPaletteFixed, kDitherNone, 0);
  // The mask has to come first. For a frame pixel F under the text, F AND 000000 is 0, and 0 OR
  // the text grey is exactly that grey; outside it, F AND FFFFFF OR 000000 is F again.
  grWk.combine(x, y, wk2.srcWidth(), wk2.srcHeight(), wk2.bitmap(), 0, 0, kCombineAnd);
  grWk.combine(x, y, wk1.srcWidth(), wk1.srcHeight(), wk1.bitmap(), 0, 0, kCombineOr);
  ReduceToGreys(grWk);
  return grWk.bitmap();
}

void StampTextIntoFrames(TLEAD& monoList, TLEAD& grWk, const TLEAD& wk1, const TLEAD& wk2, double x, double y,
                         int first, int last) {
  const int remembered = monoList.bitmapListIndex();
  // Frame numbers start at 1 and list indices at 0. With first = -2, last = 3 and a list of two
  // frames, numbers 1 and 2 are stamped, at indices 0 and 1.
  for (int number = std::max(first, 1); number <= last && number <= monoList.bitmapListCount(); ++number) {
    monoList.setBitmapListIndex(number - 1);
    const QImage stamped = ComposeTextOnFrame(monoList.bitmap(), grWk, wk1, wk2, x, y);
    if (!stamped.isNull()) monoList.setBitmap(stamped);
  }
  monoList.setBitmapListIndex(remembered);
}

}  // namespace pv
