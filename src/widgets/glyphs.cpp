/*
 * Draws the button pictures, the logo and the application icons with painter calls, without image
 * files. For a button glyph it picks inks that suit the background, then draws the same mark four
 * times side by side, once for each button state, in a shifted and clipped cell. Marks are placed
 * in logical units and the canvas carries the pixel ratio, so one set of coordinates serves every
 * ratio. The logo, the icons and the caption background do without the cells; logo and icons share
 * one small panel drawing.
 */
#include "widgets/glyphs.h"

#include "widgets/contrast.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pv {

namespace {

// One visual language: dark slate ink on light fills, two accents, rounded joins.
struct Ink {
  QColor line;    // outlines and filled marks
  QColor fill;    // light inner fills
  QColor accent;  // badges of additive commands
  QColor danger;  // badges of deleting commands
  QColor mark;    // marks on badges
  // The ink tables and the disabled inks leave this white; FourCells() sets the real background
  // before anything is drawn.
  QColor ring = Qt::white;  // the ring that parts a badge from the picture: the background
};

// Dark slate on light faces; light slate on dark ones.
const Ink kInkOnLight{QColor(0x34, 0x46, 0x6E), QColor(0xE4, 0xEA, 0xF4), QColor(0x2F, 0x8F, 0x6B),
                      QColor(0xC2, 0x45, 0x3D), QColor(0xFF, 0xFF, 0xFF)};
const Ink kInkOnDark{QColor(0xD8, 0xE0, 0xF0), QColor(0x3C, 0x49, 0x63), QColor(0x45, 0xB8, 0x8A),
                     QColor(0xE8, 0x6A, 0x60), QColor(0xFF, 0xFF, 0xFF)};
// How far a disabled ink goes towards the background.
constexpr double kDisabledFade = 0.6;

// Disabled inks are the same set moved 60 percent of the way to the background, so a faded mark
// keeps its relative tones on light and dark faces alike.
Ink InkFor(const QColor& background, bool enabled) {
  const Ink& ink = IsLight(background) ? kInkOnLight : kInkOnDark;
  if (enabled) return ink;
  return {Mix(ink.line, background, kDisabledFade), Mix(ink.fill, background, kDisabledFade),
          Mix(ink.accent, background, kDisabledFade), Mix(ink.danger, background, kDisabledFade),
          Mix(ink.mark, background, kDisabledFade)};
}

constexpr double kStroke = 2.0;

// A picture of `size` logical pixels for the look's device pixel ratio, transparent.
QPixmap Canvas(QSizeF size, double ratio) {
  // Rounded up so that a fractional ratio cuts nothing off: a height of 18 at ratio 1.25 needs
  // 22.5 pixels and gets 23.
  QPixmap out(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                    static_cast<int>(std::ceil(size.height() * ratio))));
  // From here a painter opened on the pixmap works in logical units, which is why the drawing
  // functions never multiply by the ratio.
  out.setDevicePixelRatio(ratio);
  // A new pixmap has undefined contents, so it has to be cleared before anything is drawn on it.
  out.fill(Qt::transparent);
  return out;
}

QPen LinePen(const Ink& ink, double width = kStroke) {
  return QPen(ink.line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The ring is the disc's own outline: a 1.5 pen on radius 6.5 reaches out to 7.25 and covers the
// picture beneath, so the badge must be drawn after it.
void Badge(QPainter& p, const Ink& ink, QPointF centre, bool plus, bool danger) {
  p.setPen(QPen(ink.ring, 1.5));
  p.setBrush(danger ? ink.danger : ink.accent);
  p.drawEllipse(centre, 6.5, 6.5);
  p.setPen(QPen(ink.mark, 2.0, Qt::SolidLine, Qt::RoundCap));
  if (plus) {
    p.drawLine(centre + QPointF(-3, 0), centre + QPointF(3, 0));
    p.drawLine(centre + QPointF(0, -3), centre + QPointF(0, 3));
  } else {
    p.drawLine(centre + QPointF(-2.5, -2.5), centre + QPointF(2.5, 2.5));
    p.drawLine(centre + QPointF(-2.5, 2.5), centre + QPointF(2.5, -2.5));
  }
}

// Peaks and sun are placed by fractions of the rectangle, so the frame can be drawn at different
// sizes, while the margin of 3 and the sun's radius stay fixed. Pen and brush are left changed for
// the caller.
void PictureFrame(QPainter& p, const Ink& ink, QRectF r) {
  p.setPen(LinePen(ink));
  p.setBrush(ink.fill);
  p.drawRoundedRect(r, 3, 3);
  // Mountains and the sun.
  QPainterPath hills;
  hills.moveTo(r.left() + 3, r.bottom() - 3);
  hills.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45);
  hills.lineTo(r.left() + r.width() * 0.58, r.top() + r.height() * 0.68);
  hills.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.55);
  hills.lineTo(r.right() - 3, r.bottom() - 3);
  hills.closeSubpath();
  p.setPen(QPen(ink.line, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(ink.line);
  p.drawPath(hills);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(r.right() - r.width() * 0.26, r.top() + r.height() * 0.3), 2.2, 2.2);
}

void DotGrid(QPainter& p, const QColor& colour, QRectF r, int cols, int rows, double radius) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      // Dots sit in the middle of equal columns: a width of 14 in 5 columns puts them 2.8 apart,
      // the first 1.4 from the left edge.
      const double cx = r.left() + (x + 0.5) * r.width() / cols;
      const double cy = r.top() + (y + 0.5) * r.height() / rows;
      p.drawEllipse(QPointF(cx, cy), radius, radius);
    }
  }
}

void Arrow(QPainter& p, const QColor& colour, QPointF from, QPointF to, double head) {
  p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  // Equal ends have no direction, and the division below would be by zero; only the round-capped
  // line is drawn then.
  if (len <= 0) return;
  const QPointF u = d / len;
  const QPointF n(-u.y(), u.x());
  QPolygonF tip;
  // The tip goes one unit past the end point. For an arrow from (21, 20) to (34, 20) with head 4.5
  // the tip is at x = 35 and the base at x = 29.5, reaching 3.6 to either side.
  tip << to + u * 1.0 << to - u * head + n * head * 0.8 << to - u * head - n * head * 0.8;
  p.setBrush(colour);
  p.setPen(QPen(colour, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolygon(tip);
}

// Later shapes cover earlier ones, so the order within a case is part of the picture. The helpers
// leave their own pen and brush behind, so a case has to set them again before it draws further
// shapes. An id that is not a tool draws nothing.
void DrawTool(QPainter& p, GlyphId id, const Ink& ink) {
  switch (id) {
    case GlyphId::ImportPicture:
      PictureFrame(p, ink, QRectF(6, 8, 24, 19));
      Badge(p, ink, QPointF(29, 28), true, false);
      break;
    case GlyphId::DeleteFile:
      PictureFrame(p, ink, QRectF(6, 8, 24, 19));
      Badge(p, ink, QPointF(29, 28), false, true);
      break;
    case GlyphId::DeleteAll:
      p.setPen(LinePen(ink));
      p.setBrush(ink.fill);
      // The rear sheet comes first; the picture frame then hides all but its top and right edges.
      p.drawRoundedRect(QRectF(11, 5, 22, 17), 3, 3);
      PictureFrame(p, ink, QRectF(6, 10, 22, 17));
      Badge(p, ink, QPointF(29, 29), false, true);
      break;
    case GlyphId::LoadPanelFile: {
      // Folder with a panel file rising out of it.
      p.setPen(LinePen(ink));
      p.setBrush(ink.fill);
      QPainterPath back;
      back.moveTo(6, 31);
      back.lineTo(6, 12);
      back.lineTo(14, 12);
      back.lineTo(17, 15);
      back.lineTo(33, 15);
      back.lineTo(33, 31);
      back.closeSubpath();
      p.drawPath(back);
      p.setBrush(ink.line);
      p.drawRoundedRect(QRectF(12, 7, 16, 11), 1.5, 1.5);
      DotGrid(p, ink.fill, QRectF(13, 8, 14, 9), 5, 3, 0.9);
      // DotGrid() has switched the pen off, so without this the folder's front would have no
      // outline.
      p.setPen(LinePen(ink));
      p.setBrush(ink.fill);
      QPainterPath front;
      front.moveTo(6, 31);
      front.lineTo(10, 20);
      front.lineTo(36, 20);
      front.lineTo(33, 31);
      front.closeSubpath();
      p.drawPath(front);
      Arrow(p, ink.accent, QPointF(22, 29), QPointF(22, 22.5), 3.5);
      break;
    }
    case GlyphId::SavePanelFile: {
      // A diskette whose label is a dot-matrix panel.
      p.setPen(LinePen(ink));
      p.setBrush(ink.fill);
      QPainterPath body;
      body.moveTo(7, 9);
      body.lineTo(28, 9);
      body.lineTo(33, 14);
      body.lineTo(33, 31);
      body.lineTo(7, 31);
      body.closeSubpath();
      p.drawPath(body);
      p.setBrush(ink.line);
      p.drawRect(QRectF(12, 9, 13, 7));
      p.setBrush(ink.fill);
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(20, 10.5, 3, 4));
      p.setPen(LinePen(ink, 1.5));
      p.setBrush(ink.line);
      p.drawRoundedRect(QRectF(11, 20, 18, 9), 1.5, 1.5);
      DotGrid(p, ink.fill, QRectF(12, 21, 16, 7), 6, 2, 0.9);
      break;
    }
    case GlyphId::ExportAnimation: {
      // A film strip of lit panels, with an arrow leaving it.
      p.setPen(LinePen(ink));
      p.setBrush(ink.line);
      p.drawRoundedRect(QRectF(5, 11, 24, 22), 2, 2);
      p.setPen(Qt::NoPen);
      p.setBrush(ink.fill);
      // Holes start every 4.3 units from 7.5; the fifth ends at 26.9, inside the strip's right
      // edge at 29.
      for (int i = 0; i < 5; ++i) {
        p.drawRect(QRectF(7.5 + i * 4.3, 12.6, 2.2, 2.0));
        p.drawRect(QRectF(7.5 + i * 4.3, 29.4, 2.2, 2.0));
      }
      p.setBrush(ink.fill);
      p.drawRoundedRect(QRectF(7, 16.5, 9.5, 11), 1, 1);
      p.drawRoundedRect(QRectF(17.5, 16.5, 9.5, 11), 1, 1);
      DotGrid(p, ink.line, QRectF(7.5, 17, 8.5, 10), 3, 3, 0.8);
      DotGrid(p, ink.line, QRectF(18, 17, 8.5, 10), 3, 3, 0.8);
      Arrow(p, ink.accent, QPointF(25, 14), QPointF(35, 5), 4.5);
      break;
    }
    case GlyphId::Help: {
      p.setPen(LinePen(ink));
      p.setBrush(ink.fill);
      p.drawEllipse(QPointF(20, 20), 13, 13);
      QPainterPath q;
      q.moveTo(15.5, 16);
      q.cubicTo(15.5, 10.5, 24.5, 10.5, 24.5, 16);
      q.cubicTo(24.5, 19.5, 20, 19.5, 20, 23.5);
      // A filled open path would be closed by a straight line and turn the hook into a blob.
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink.line, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(q);
      p.setPen(Qt::NoPen);
      p.setBrush(ink.line);
      p.drawEllipse(QPointF(20, 28), 1.9, 1.9);
      break;
    }
    case GlyphId::Web: {
      const QPointF c(20, 20);
      p.setPen(LinePen(ink));
      p.setBrush(ink.fill);
      p.drawEllipse(c, 13, 13);
      p.setBrush(Qt::NoBrush);
      p.setPen(LinePen(ink, 1.5));
      p.drawEllipse(c, 5.5, 13);
      p.drawLine(QPointF(20, 7), QPointF(20, 33));
      p.drawLine(QPointF(7, 20), QPointF(33, 20));
      // Seven units above the centre the circle of radius 13 is about 10.95 wide to each side, so
      // a line reaching 10.5 ends just inside the outline.
      p.drawLine(QPointF(9.5, 13), QPointF(30.5, 13));
      p.drawLine(QPointF(9.5, 27), QPointF(30.5, 27));
      break;
    }
    case GlyphId::Exit: {
      p.setPen(LinePen(ink));
      p.setBrush(Qt::NoBrush);
      QPainterPath frame;
      // The frame is left open on the right between y = 12 and y = 28, and the arrow passes
      // through that gap.
      frame.moveTo(22, 12);
      frame.lineTo(22, 7);
      frame.lineTo(8, 7);
      frame.lineTo(8, 33);
      frame.lineTo(22, 33);
      frame.lineTo(22, 28);
      p.drawPath(frame);
      QPolygonF door;
      door << QPointF(8, 7) << QPointF(17, 10) << QPointF(17, 36) << QPointF(8, 33);
      p.setBrush(ink.line);
      p.drawPolygon(door);
      p.setPen(Qt::NoPen);
      p.setBrush(ink.fill);
      p.drawEllipse(QPointF(14.5, 21), 1.3, 1.3);
      Arrow(p, ink.accent, QPointF(21, 20), QPointF(34, 20), 4.5);
      break;
    }
    default:
      break;
  }
}

void DrawTransport(QPainter& p, GlyphId id, const Ink& ink) {
  // Marks centred in a 22 x 18 cell.
  p.setPen(QPen(ink.line, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(ink.line);
  // Here x is the left edge of the triangle's box and holds the tip; in the mirrored helper below,
  // x is still the left edge but the tip is at x + w.
  auto left = [&p](double x, double cy, double w, double h) {
    QPolygonF t;
    t << QPointF(x, cy) << QPointF(x + w, cy - h / 2) << QPointF(x + w, cy + h / 2);
    p.drawPolygon(t);
  };
  auto right = [&p](double x, double cy, double w, double h) {
    QPolygonF t;
    t << QPointF(x + w, cy) << QPointF(x, cy - h / 2) << QPointF(x, cy + h / 2);
    p.drawPolygon(t);
  };
  const double cy = 9;
  switch (id) {
    case GlyphId::Top:
      p.drawRoundedRect(QRectF(6, 4, 2, 10), 0.8, 0.8);
      left(8.5, cy, 8, 10);
      break;
    case GlyphId::Back:
      // The second triangle begins where the first ends, 4 + 7 = 11, so the pair spans 4 to 18 and
      // is centred in the width of 22.
      left(4, cy, 7, 9);
      left(11, cy, 7, 9);
      break;
    case GlyphId::Play:
      right(7.5, cy, 8.5, 11);
      break;
    case GlyphId::Pause:
      p.drawRoundedRect(QRectF(7, 4, 3, 10), 0.8, 0.8);
      p.drawRoundedRect(QRectF(12, 4, 3, 10), 0.8, 0.8);
      break;
    case GlyphId::Stop:
      p.drawRoundedRect(QRectF(6.5, 4.5, 9, 9), 1.2, 1.2);
      break;
    case GlyphId::Next:
      right(4, cy, 7, 9);
      right(11, cy, 7, 9);
      break;
    case GlyphId::End:
      right(5.5, cy, 8, 10);
      p.drawRoundedRect(QRectF(14, 4, 2, 10), 0.8, 0.8);
      break;
    case GlyphId::Repeat: {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink.line, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
      // runs from 60 to 340 degrees and leaves an 80-degree gap on the right for the arrowhead.
      p.drawArc(QRectF(5, 3.5, 12, 11), 60 * 16, 280 * 16);
      p.setPen(QPen(ink.line, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(ink.line);
      QPolygonF tip;
      tip << QPointF(17.5, 2.5) << QPointF(17.8, 8.2) << QPointF(12.5, 6.0);
      p.drawPolygon(tip);
      break;
    }
    default:
      break;
  }
}

// Depends on the order of the enumeration: an id placed after Exit gets the transport cell size
// and DrawTransport(), so a new tool has to stand before it.
bool IsTool(GlyphId id) { return id <= GlyphId::Exit; }

// Cell backgrounds: up and disabled transparent, down and pressed a rounded ground a step and two
// steps from the background towards the ink.
void Ground(QPainter& p, const QSizeF& cell, int state, const QColor& background, const QColor& ink) {
  if (state < 2) return;
  const QColor fill = Mix(background, ink, state == 2 ? 0.12 : 0.2);
  const QColor edge = Mix(background, ink, state == 2 ? 0.3 : 0.4);
  p.setPen(QPen(edge, 1.0));
  p.setBrush(fill);
  // Half a unit of inset keeps the one-unit outline wholly inside the cell, where the clip would
  // otherwise halve it.
  p.drawRoundedRect(QRectF(QPointF(0.5, 0.5), cell - QSizeF(1, 1)), 4, 4);
}

// The order of the cells is the one TABitBtn::paintEvent() indexes: up, disabled, down, pressed.
// Changing it here means changing it there.
QPixmap FourCells(GlyphId id, const GlyphLook& look) {
  const bool tool = IsTool(id);
  const int w = tool ? kToolCell : kTransportCellWidth;
  const int h = tool ? kToolCell : kTransportCellHeight;
  QPixmap out = Canvas(QSizeF(w * 4, h), look.devicePixelRatio);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, true);
  for (int state = 0; state < 4; ++state) {
    p.save();
    p.translate(state * w, 0);
    // Set after the shift, so it is in the cell's own coordinates; a mark that runs over the edge
    // cannot spill into the neighbouring state.
    p.setClipRect(0, 0, w, h);
    Ink ink = InkFor(look.background, state != 1);
    ink.ring = look.background;
    Ground(p, QSizeF(w, h), state, look.background, ink.line);
    // Comes after the ground and the clip, so only the mark moves by one unit while its ground
    // stays in place.
    if (state == 3) p.translate(1, 1);
    if (tool) {
      DrawTool(p, id, ink);
    } else {
      DrawTransport(p, id, ink);
    }
    p.restore();
  }
  return out;
}

QPixmap CaptionBackground(double ratio) {
  QPixmap out = Canvas(QSizeF(64, 24), ratio);
  QPainter p(&out);
  QLinearGradient g(0, 0, 0, 24);
  g.setColorAt(0.0, QColor(0xFB, 0xFC, 0xFE));
  g.setColorAt(0.55, QColor(0xE9, 0xED, 0xF4));
  g.setColorAt(1.0, QColor(0xD6, 0xDD, 0xE9));
  // The rectangle is in device pixels while the painter uses logical ones: at ratio 2 it is 128 x
  // 48 over an area of 64 x 24. The surplus is clipped, and the gradient still ends at 24.
  p.fillRect(out.rect(), g);
  return out;
}

void PanelMark(QPainter& p, QRectF r, const QColor& body, const QColor& dots, const QColor& lit) {
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(r, 4, 4);
  // Must match the length of the strings below, because the loop reads one character for each
  // column.
  const int cols = 8;
  const int rows = 4;
  // A small "P" lit on the dot matrix.
  static constexpr const char* kLit[rows] = {"01110000", "01001000", "01110000", "01000000"};
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      // The dots keep 4 units off the edges: in a mark 52 wide the columns are (52 - 8) / 8 = 5.5
      // apart.
      const double cx = r.left() + 4 + (x + 0.5) * (r.width() - 8) / cols;
      const double cy = r.top() + 4 + (y + 0.5) * (r.height() - 8) / rows;
      p.setBrush(kLit[y][x] == '1' ? lit : dots);
      p.drawEllipse(QPointF(cx, cy), 1.5, 1.5);
    }
  }
}

}  // namespace

QPixmap Glyph(GlyphId id, const GlyphLook& look) {
  // A single picture without state cells, unlike everything FourCells() returns.
  if (id == GlyphId::CaptionBackground) return CaptionBackground(look.devicePixelRatio);
  return FourCells(id, look);
}

QColor GlyphLineInk(const QColor& background, bool enabled) { return InkFor(background, enabled).line; }

// Keeps the slate of the light ink set while it reaches the default text contrast, and otherwise
// falls back to black or white.
QColor LogoWordInk(const QColor& background) { return ReadableColour(background, kInkOnLight.line); }

QPixmap LogoPicture(int variant, const GlyphLook& look) {
  QPixmap out = Canvas(QSizeF(244, 43), look.devicePixelRatio);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  static const QColor kLit[3] = {QColor(0xFF, 0xB3, 0x47), QColor(0x7F, 0xE0, 0xB0),
                                 QColor(0x9F, 0xC8, 0xFF)};
  // Brings any variant into 0 to 2, negative ones included: -1 % 3 is -1, plus 3 is 2, and 2 % 3
  // stays 2.
  const QColor& lit = kLit[((variant % 3) + 3) % 3];
  PanelMark(p, QRectF(4, 5, 52, 33), QColor(0x2A, 0x38, 0x58), QColor(0x47, 0x57, 0x7A), lit);
  QFont f(QStringLiteral("DejaVu Sans"));
  // Sizes in pixels, not points, keep the words fitting their fixed rectangles whatever the
  // screen's dots per inch.
  f.setPixelSize(26);
  f.setBold(true);
  p.setFont(f);
  const QColor word = LogoWordInk(look.background);
  p.setPen(word);
  p.drawText(QRectF(64, 0, 180, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Picvane"));
  QFont s(QStringLiteral("DejaVu Sans"));
  s.setPixelSize(10);
  p.setFont(s);
  // The line below is a little fainter than the word while it still reads.
  const QColor fainter = Mix(word, look.background, 0.2);
  // Fading lowers the contrast, so the full word colour is used where the fainter one would drop
  // below the text minimum.
  p.setPen(ContrastRatio(fainter, look.background) >= kTextContrast ? fainter : word);
  p.drawText(QRectF(66, 29, 178, 13), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("dot-matrix panel animator"));
  return out;
}

// The size is in the pixmap's own pixels, with no device pixel ratio set. Index 0 gives the
// document sheet, any other value the application tile.
QPixmap AppIcon(int index, int size) {
  QPixmap out(size, size);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing, true);
  // At size 16 the scale is 0.25, so the sheet's outline of 3 units becomes 0.75 of a pixel.
  p.scale(size / 64.0, size / 64.0);  // drawn on a 64-pixel grid
  if (index == 0) {
    // Document: a panel file sheet.
    p.setPen(QPen(QColor(0x34, 0x46, 0x6E), 3));
    p.setBrush(QColor(0xF4, 0xF6, 0xFA));
    p.drawRoundedRect(QRectF(12, 4, 40, 56), 5, 5);
    PanelMark(p, QRectF(17, 22, 30, 22), QColor(0x2A, 0x38, 0x58), QColor(0x47, 0x57, 0x7A),
              QColor(0xFF, 0xB3, 0x47));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE4, 0xEA, 0xF4));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    PanelMark(p, QRectF(6, 14, 52, 36), QColor(0x2A, 0x38, 0x58), QColor(0x47, 0x57, 0x7A),
              QColor(0xFF, 0xB3, 0x47));
  }
  p.end();
  return out;
}

QIcon AppIconSet(int index) {
  QIcon icon;
  // Each size is drawn afresh and not scaled from a larger one; QIcon then picks the best match
  // for the size asked of it.
  for (int size : kAppIconSizes) icon.addPixmap(AppIcon(index, size));
  return icon;
}

}  // namespace pv
