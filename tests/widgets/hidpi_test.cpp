// Pictures and frames for every device pixel ratio, and colours that read on their background.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "widgets/abitbtn.h"
#include "widgets/contrast.h"
#include "widgets/glyphs.h"
#include "widgets/panel.h"
#include "widgets/picture_label.h"

namespace pv {
namespace {

TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    QColor a, b;
    double ratio;
  };
  const Case cases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::black, 21.0},  // order does not matter
      {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
      {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},  // the lightest grey that passes on white
      {QColor(0xFF, 0x00, 0x00), Qt::white, 4.00},
      {QColor(0x5C, 0x79, 0xA5), Qt::white, 4.43},  // the window's heading colour
      {QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
        << c.a.name().toStdString() << " " << c.b.name().toStdString();
}

TEST(Contrast, AReadableColourKeepsThePreferredOneOnlyWhenItReads) {
  struct Case {
    QColor background, preferred, shown;
  };
  const Case cases[] = {
      {Qt::white, QColor(0x76, 0x76, 0x76), QColor(0x76, 0x76, 0x76)},
      {Qt::white, QColor(0x77, 0x77, 0x77), Qt::black},
      {QColor(0x98, 0xAE, 0xD0), QColor(0xE0, 0xE0, 0xE0),
       Qt::black},                                       // light text of a dark theme on light blue
      {QColor(0x5C, 0x79, 0xA5), Qt::white, Qt::black},  // 4.43 is short of 4.5; black gives 4.73
      {QColor(0x20, 0x20, 0x20), QColor(0x34, 0x46, 0x6E), Qt::white},
      {Qt::black, Qt::yellow, Qt::yellow},
  };
  for (const Case& c : cases) {
    const QColor shown = ReadableColour(c.background, c.preferred);
    EXPECT_EQ(shown, c.shown) << c.background.name().toStdString() << " " << c.preferred.name().toStdString();
    EXPECT_GE(ContrastRatio(shown, c.background), kTextContrast);
  }
}

// Backgrounds of the desktops' palettes: light, dark and both high-contrast ones.
const QColor kFaces[] = {QColor(0xEF, 0xEF, 0xEF), QColor(0x35, 0x35, 0x35), Qt::black, Qt::white};

// The largest contrast any pixel of `cell` of a glyph has with the background it is drawn over.
double StrongestContrast(const QPixmap& glyph, int cell, const QColor& background) {
  QImage image(glyph.size(), QImage::Format_RGB32);
  image.fill(background);
  {
    QPainter p(&image);
    p.drawPixmap(0, 0, glyph.copy());  // device pixels, ratio 1
  }
  const int w = image.width() / 4;
  double strongest = 1.0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = cell * w; x < (cell + 1) * w; ++x)
      strongest = std::max(strongest, ContrastRatio(image.pixelColor(x, y), background));
  return strongest;
}

TEST(Glyphs, InkStandsOutFromEveryFaceAndADisabledCellIsFainter) {
  for (const QColor& face : kFaces) {
    SCOPED_TRACE(face.name().toStdString());
    EXPECT_GE(ContrastRatio(GlyphLineInk(face, true), face), 3.0) << "marks need 3:1";
    EXPECT_LT(ContrastRatio(GlyphLineInk(face, false), face), ContrastRatio(GlyphLineInk(face, true), face));
    for (GlyphId id : {GlyphId::ImportPicture, GlyphId::SavePanelFile, GlyphId::Play, GlyphId::Repeat}) {
      const QPixmap glyph = Glyph(id, {1.0, face});
      EXPECT_LT(StrongestContrast(glyph, 1, face), StrongestContrast(glyph, 0, face)) << static_cast<int>(id);
    }
  }
}

TEST(Glyphs, AreDrawnWithThePixelsOfTheirRatio) {
  for (double ratio : {1.0, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(ratio);
    for (GlyphId id : {GlyphId::Help, GlyphId::Stop, GlyphId::CaptionBackground}) {
      const QPixmap one = Glyph(id);
      const QPixmap glyph = Glyph(id, {ratio, kFaces[0]});
      EXPECT_EQ(glyph.devicePixelRatio(), ratio);
      EXPECT_EQ(glyph.deviceIndependentSize(), QSizeF(one.size()));
    }
    const QPixmap logo = LogoPicture(0, {ratio, kFaces[0]});
    EXPECT_EQ(logo.devicePixelRatio(), ratio);
    EXPECT_NEAR(logo.deviceIndependentSize().width(), 244, 1.0 / ratio);
    EXPECT_NEAR(logo.deviceIndependentSize().height(), 43, 1.0 / ratio);
  }
  // A 2x glyph is drawn anew, not the 1x one enlarged: its edges have more than blocks of 2 x 2.
  const QImage twice = Glyph(GlyphId::Help, {2.0, kFaces[0]}).toImage();
  const QImage enlarged = Glyph(GlyphId::Help).toImage().scaled(twice.size());
  EXPECT_NE(twice.convertToFormat(QImage::Format_ARGB32), enlarged.convertToFormat(QImage::Format_ARGB32));
}

TEST(Glyphs, TheLogoWordReadsOnEveryWindowColour) {
  for (const QColor& face : kFaces)
    EXPECT_GE(ContrastRatio(LogoWordInk(face), face), kTextContrast) << face.name().toStdString();
  EXPECT_EQ(LogoWordInk(kFaces[0]), QColor(0x34, 0x46, 0x6E)) << "the light look keeps its colour";
}

TEST(Glyphs, TheIconSetHoldsEveryThemeSize) {
  const QIcon icon = AppIconSet(1);
  for (int size : kAppIconSizes) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    // Drawn at that size: its edge is sharp, not a smoothed 64-pixel picture.
    EXPECT_EQ(AppIcon(1, size).size(), QSize(size, size));
  }
}

struct Line {
  QColor colour;
  int thickness = 0;  // device pixels
};

// The first line met walking from `from` (inside a face of `face`) in steps of `step`.
Line FirstLine(const QImage& image, QPoint from, QPoint step, const QColor& face) {
  QPoint at = from;
  while (image.rect().contains(at) && image.pixelColor(at) == face) at += step;
  if (!image.rect().contains(at)) return {};
  Line line{image.pixelColor(at), 0};
  for (; image.rect().contains(at) && image.pixelColor(at) == line.colour; at += step) ++line.thickness;
  return line;
}

// A widget painted as a window at `ratio` device pixels per pixel shows it, with its top left
// corner at `offset` logical pixels (half-pixel positions at 1.5).
QImage Painted(QWidget& w, double ratio, int offset) {
  QImage image(QSize(static_cast<int>((w.width() + 2 * offset + 2) * ratio),
                     static_cast<int>((w.height() + 2 * offset + 2) * ratio)),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::magenta);
  w.render(&image, QPoint(offset, offset));
  image.setDevicePixelRatio(1.0);
  return image;
}

TEST(Frames, TheFourSidesAreEquallyThickAtEveryRatio) {
  TABitBtn button;
  button.resize(42, 26);
  button.SetColor(QColor(160, 160, 160));
  const QColor light = TABitBtn::Lighten(button.Color(), 128);
  const QColor dark = TABitBtn::Darken(button.Color(), 128);
  TPanel panel;  // without a caption
  panel.resize(40, 20);
  panel.SetColor(QColor(0x98, 0xAE, 0xD0));
  panel.SetBevel(PanelBevel::Raised);
  for (double ratio : {1.0, 1.5, 2.0, 2.5, 3.0}) {
    for (int offset : {0, 1, 3}) {
      SCOPED_TRACE("ratio " + std::to_string(ratio) + " offset " + std::to_string(offset));
      // From the middle of each widget outwards: the bevel's lines, light top and left, dark
      // bottom and right, equally thick.
      const auto sides = [&](QWidget& w, const QColor& face) {
        const QImage shot = Painted(w, ratio, offset);
        const QPoint centre((offset + w.width() / 2) * ratio, (offset + w.height() / 2) * ratio);
        return std::vector<Line>{
            FirstLine(shot, centre, QPoint(0, -1), face), FirstLine(shot, centre, QPoint(-1, 0), face),
            FirstLine(shot, centre, QPoint(0, 1), face), FirstLine(shot, centre, QPoint(1, 0), face)};
      };
      const std::vector<Line> b = sides(button, button.palette().color(QPalette::Button));
      EXPECT_EQ(b[0].colour, light);
      EXPECT_EQ(b[1].colour, light);
      EXPECT_EQ(b[2].colour, dark);
      EXPECT_EQ(b[3].colour, dark);
      const std::vector<Line> p = sides(panel, panel.Color());
      for (const std::vector<Line>& lines : {b, p}) {
        EXPECT_GE(lines[0].thickness, 1);
        for (const Line& line : lines) EXPECT_EQ(line.thickness, lines[0].thickness);
      }
    }
  }
}

TEST(Pictures, AButtonAndALabelDrawTheirPicturesForTheRatioTheyPaintAt) {
  std::vector<GlyphLook> asked;
  TABitBtn button;
  button.resize(42, 42);
  button.SetGlyphMaker([&asked](const GlyphLook& look) {
    asked.push_back(look);
    return Glyph(GlyphId::Help, look);
  });
  Painted(button, 2.0, 0);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().devicePixelRatio, 2.0);
  EXPECT_EQ(asked.back().background, button.palette().color(QPalette::Button));
  EXPECT_EQ(button.Glyph().devicePixelRatio(), 2.0);
  const size_t made = asked.size();
  Painted(button, 2.0, 0);
  EXPECT_EQ(asked.size(), made) << "drawn again only when the look changes";

  QPalette dark = button.palette();
  dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  button.setPalette(dark);
  Painted(button, 1.0, 0);
  EXPECT_EQ(asked.back().background, QColor(0x35, 0x35, 0x35));

  PictureLabel logo([](const GlyphLook& look) { return LogoPicture(0, look); });
  logo.resize(244, 43);
  Painted(logo, 1.5, 0);
  EXPECT_EQ(logo.Picture().devicePixelRatio(), 1.5);
  EXPECT_EQ(logo.Picture().width(), 366);
}

TEST(Pictures, AButtonAsksForTheRoomOfItsCellOrItsCaption) {
  TABitBtn picture;
  picture.SetGlyph(Glyph(GlyphId::Play, {2.0, kFaces[0]}));
  EXPECT_EQ(picture.sizeHint(), QSize(kTransportCellWidth + 2, kTransportCellHeight + 2));
  TABitBtn captioned;
  captioned.setText(QStringLiteral("Create"));
  const int text = captioned.fontMetrics().horizontalAdvance(captioned.text());
  EXPECT_GT(captioned.sizeHint().width(), text);
  captioned.setText(QStringLiteral("Create the animation"));
  EXPECT_GT(captioned.sizeHint().width(), text + 20);
}

}  // namespace
}  // namespace pv
