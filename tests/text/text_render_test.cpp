/*
 * Checks how lines of text become two pictures, and how these are stamped on 4-level frames. The
 * text picture has a black ground and holds the greys of the glyphs and their decoration; the mask
 * has a white ground and is black where the frame must give way to the text. Expected pictures are
 * mostly built from the plain rendering, by shifting and repainting its glyph dots, so the tests
 * pin offsets, colours and sizes and not the shapes of a font. The later tests follow the same
 * pair through rotation, composing on one frame and stamping a range of a list.
 */
#include "text/text_render.h"
#include "support/image_compare.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using pv::TextPictures;
using pv::TextStyle;
using pv::TLEAD;

// The four levels, 85 apart. The greys 0 to 3 of a TextStyle stand for them in this order, so
// textGrey 2 is 0xAAAAAA.
constexpr QRgb kBlack = 0x000000u;
constexpr QRgb kDark = 0x555555u;
constexpr QRgb kLight = 0xAAAAAAu;
constexpr QRgb kWhite = 0xFFFFFFu;

// Drops the alpha byte so that a dot compares equal to the constants above. For an Indexed8 image,
// pixel() gives the colour from the table and not the index, so a frame is read as it shows.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

// Fonts need a GUI application; one lives while the tests run.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // An application made elsewhere is left alone; app_ then stays empty and TearDown has nothing
    // to destroy.
    if (QGuiApplication::instance()) return;
    // QGuiApplication keeps a reference to argc and uses argv as long as it lives, so both must
    // outlast SetUp.
    static int argc = 1;
    static char name[] = "text_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};
// Registered while statics are initialised, before the tests run. GoogleTest takes ownership of
// the environment, so nothing here deletes it.
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

class TextTest : public ::testing::Test {
 protected:
  static TextStyle Style(int decoration, int textGrey, int decorationGrey = 3) {
    TextStyle style;
    style.family = u"DejaVu Sans"_s;
    style.pointSize = 14;
    style.decoration = decoration;
    style.textGrey = textGrey;
    style.decorationGrey = decorationGrey;
    return style;
  }

  // Dots covered by the glyphs drawn at (0, 0): white in the plain text image drawn in white.
  static std::vector<std::vector<bool>> Coverage(const QStringList& lines, TextStyle style) {
    // `style` is a copy, so forcing plain white here leaves the caller's style as it was. A caller
    // may pass any decoration and still gets the bare glyphs.
    style.decoration = pv::kDecorationPlain;
    style.textGrey = 3;
    const QImage text = pv::RenderTextPictures(lines, style).text;
    std::vector<std::vector<bool>> covered(static_cast<size_t>(text.height()),
                                           std::vector<bool>(static_cast<size_t>(text.width())));
    for (int y = 0; y < text.height(); ++y)
      for (int x = 0; x < text.width(); ++x) covered[size_t(y)][size_t(x)] = At(text, x, y) == kWhite;
    return covered;
  }

  // One painting of the glyphs: moved right by dx and down by dy, in one colour.
  struct Pass {
    int dx, dy;
    QRgb colour;
  };
  // The picture that painting the coverage at each pass's offset, in order, gives on `ground`.
  static QImage Paint(const std::vector<std::vector<bool>>& covered, QRgb ground,
                      const std::vector<Pass>& passes) {
    const int h = static_cast<int>(covered.size());
    // Takes the width from the first row, so the coverage needs at least one row.
    const int w = static_cast<int>(covered[0].size());
    QImage out = pv::test::SolidImage(w, h, ground);
    // Later passes overwrite earlier ones, so the order of the list decides which colour stays
    // where passes overlap.
    for (const Pass& p : passes)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Looks back from the target to the glyph dot: with offset (1, 2), the dot (5, 5) is
          // painted if (4, 3) is covered. Offsets here are 0 to 2, so the source can leave the
          // picture just at the left and top, and those two bounds are enough.
          const int sx = x - p.dx, sy = y - p.dy;
          if (sx >= 0 && sy >= 0 && covered[size_t(sy)][size_t(sx)])
            out.setPixel(x, y, p.colour | 0xFF000000u);
        }
    return out;
  }

  // `index` is the level of the whole frame. Level 2 shows as green 170 through this table but has
  // to count as the grey 0xAAAAAA.
  static QImage MonoFrame(int w, int h, int index) {
    QImage frame(w, h, QImage::Format_Indexed8);
    // A colour ramp, as a shown frame carries: composing must take it off.
    frame.setColorTable({qRgb(0, 0, 0), qRgb(0, 85, 0), qRgb(0, 170, 0), qRgb(0, 255, 0)});
    frame.fill(static_cast<uint>(index));
    return frame;
  }
};

// A line break ends a line and does not start another, so "ab" with and without a final break both
// give one line. A blank line in the middle is kept, and a break by itself is one empty line,
// while an empty string is none.
TEST_F(TextTest, MemoLinesFollowTheMemoCount) {
  EXPECT_TRUE(pv::MemoLines(QString()).isEmpty());
  EXPECT_EQ(pv::MemoLines(u"ab"_s), QStringList({u"ab"_s}));
  EXPECT_EQ(pv::MemoLines(u"ab\r\n"_s), QStringList({u"ab"_s}));
  EXPECT_EQ(pv::MemoLines(u"ab\r\n\r\nc"_s), QStringList({u"ab"_s, QString(), u"c"_s}));
  EXPECT_EQ(pv::MemoLines(u"\n"_s), QStringList({QString()}));
}

TEST_F(TextTest, EmptyInputGivesTwoByTwo) {
  const TextPictures none = pv::RenderTextPictures({}, Style(pv::kDecorationOutline, 3));
  // No lines leave just the two spare dots in each direction: black in the text picture and white
  // in the mask, which means nothing is covered.
  EXPECT_IMAGES_EQ(none.text, pv::test::SolidImage(2, 2, kBlack));
  EXPECT_IMAGES_EQ(none.mask, pv::test::SolidImage(2, 2, kWhite));

  // One empty line still has the font's height.
  const TextStyle style = Style(pv::kDecorationPlain, 3);
  const TextPictures empty = pv::RenderTextPictures({QString()}, style);
  // Metrics taken for a QImage use the resolution of an image and not that of the screen, so the
  // expected sizes do not depend on the display.
  const QImage probe(1, 1, QImage::Format_RGB32);
  // An empty line has no last character to add half of, which leaves the two spare dots.
  EXPECT_EQ(empty.text.width(), 2);
  EXPECT_EQ(empty.text.height(), QFontMetrics(pv::TextFont(style), &probe).height() + 2);
  EXPECT_IMAGES_EQ(empty.mask, pv::test::SolidImage(2, empty.text.height(), kWhite));
}

TEST_F(TextTest, SizeAddsHalfTheLastCharacterAndTwoDots) {
  const TextStyle style = Style(pv::kDecorationPlain, 3);
  const QImage probe(1, 1, QImage::Format_RGB32);
  const QFontMetrics metrics(pv::TextFont(style), &probe);

  const TextPictures one = pv::RenderTextPictures({u"W"_s}, style);
  const int advance = metrics.horizontalAdvance(u"W"_s);
  // The single character is also the last one, so its advance counts one and a half times. The
  // division rounds down: an advance of 15 gives 22, plus 2 is 24.
  EXPECT_EQ(one.text.width(), advance * 3 / 2 + 2);
  EXPECT_EQ(one.text.height(), metrics.height() + 2);
  EXPECT_EQ(one.mask.size(), one.text.size());
  EXPECT_EQ(one.text.format(), QImage::Format_RGB32);
  EXPECT_EQ(one.mask.format(), QImage::Format_RGB32);

  // The widest line counts, with half of its own last character.
  const TextPictures two = pv::RenderTextPictures({u"ab"_s, u"abcdi"_s}, style);
  EXPECT_EQ(two.text.width(),
            metrics.horizontalAdvance(u"abcdi"_s) + metrics.horizontalAdvance(u"i"_s) / 2 + 2);
  EXPECT_EQ(two.text.height(), metrics.height() * 2 + 2);

  // A last character outside the basic plane is one character of two code units.
  const QString clef = QString::fromUcs4(U"a\U0001D11E");
  const TextPictures wide = pv::RenderTextPictures({clef}, style);
  EXPECT_EQ(wide.text.width(),
            metrics.horizontalAdvance(clef) + metrics.horizontalAdvance(clef.right(2)) / 2 + 2);
}

TEST_F(TextTest, LinesAreSpacedByTheLineHeight) {
  const TextStyle style = Style(pv::kDecorationPlain, 3);
  const QImage probe(1, 1, QImage::Format_RGB32);
  const int lineHeight = QFontMetrics(pv::TextFont(style), &probe).height();
  const TextPictures three = pv::RenderTextPictures({u"x"_s, u"x"_s, u"x"_s}, style);
  const TextPictures single = pv::RenderTextPictures({u"x"_s}, style);
  ASSERT_EQ(three.text.height(), 3 * lineHeight + 2);
  // Compares one line height at a time with the top of the single-line picture. The two spare rows
  // at the bottom belong to no line and are left out.
  for (int line = 0; line < 3; ++line)
    EXPECT_IMAGES_EQ(three.text.copy(0, line * lineHeight, single.text.width(), lineHeight),
                     single.text.copy(0, 0, single.text.width(), lineHeight))
        << "line " << line;
}

// Raised text uses white, black and the text grey, here level 1. A light grey dot, or any blend
// from smoothed glyph edges, fails the test.
TEST_F(TextTest, PicturesHoldOnlyTheirGreys) {
  TextStyle style = Style(pv::kDecorationRaised, 1);
  style.italic = true;
  style.underline = true;
  const TextPictures p = pv::RenderTextPictures({u"Shade"_s, u"ij"_s}, style);
  for (int y = 0; y < p.text.height(); ++y)
    for (int x = 0; x < p.text.width(); ++x) {
      const QRgb t = At(p.text, x, y);
      ASSERT_TRUE(t == kBlack || t == kDark || t == kWhite) << x << "," << y << " " << std::hex << t;
      const QRgb m = At(p.mask, x, y);
      ASSERT_TRUE(m == kBlack || m == kWhite) << x << "," << y;
    }
}

// Every decoration against the plain glyph coverage painted at the decoration's offsets.
TEST_F(TextTest, DecorationsPaintTheirPassesInOrder) {
  const QStringList lines{u"Ag"_s, u"ok"_s};
  const TextStyle base = Style(pv::kDecorationPlain, 3);
  // Taken from the renderer's own plain picture, so the cases below test where and in which colour
  // the glyphs are painted, given that the plain rendering is right.
  const auto covered = Coverage(lines, base);
  const QRgb text = kLight;
  const QRgb deco = kDark;
  // The passes in painting order. For the outline, eight copies surround (1, 1) and the text goes
  // on top there; the shadow is painted first at (1, 1) and the text stays at (0, 0). Raised and
  // sunken leave out the corners (0, 2) and (2, 0) and swap white with black. Mask passes are all
  // black, so their order does not matter. The unknown decorations 5 and -1 paint nothing and
  // leave both grounds bare.
  const struct {
    int decoration;
    std::vector<Pass> mask;
    std::vector<Pass> text;
  } cases[] = {
      {pv::kDecorationPlain, {{0, 0, kBlack}}, {{0, 0, text}}},
      {pv::kDecorationOutline,
       {{0, 0, kBlack},
        {0, 1, kBlack},
        {0, 2, kBlack},
        {1, 0, kBlack},
        {1, 1, kBlack},
        {1, 2, kBlack},
        {2, 0, kBlack},
        {2, 1, kBlack},
        {2, 2, kBlack}},
       {{0, 0, deco},
        {0, 1, deco},
        {0, 2, deco},
        {1, 0, deco},
        {1, 2, deco},
        {2, 0, deco},
        {2, 1, deco},
        {2, 2, deco},
        {1, 1, text}}},
      {pv::kDecorationShadow, {{0, 0, kBlack}, {1, 1, kBlack}}, {{1, 1, deco}, {0, 0, text}}},
      {pv::kDecorationRaised,
       {{0, 0, kBlack},
        {0, 1, kBlack},
        {1, 0, kBlack},
        {1, 1, kBlack},
        {1, 2, kBlack},
        {2, 1, kBlack},
        {2, 2, kBlack}},
       {{0, 0, kWhite},
        {0, 1, kWhite},
        {1, 0, kWhite},
        {1, 2, kBlack},
        {2, 1, kBlack},
        {2, 2, kBlack},
        {1, 1, text}}},
      {pv::kDecorationSunken,
       {{0, 0, kBlack},
        {0, 1, kBlack},
        {1, 0, kBlack},
        {1, 1, kBlack},
        {1, 2, kBlack},
        {2, 1, kBlack},
        {2, 2, kBlack}},
       {{0, 0, kBlack},
        {0, 1, kBlack},
        {1, 0, kBlack},
        {1, 2, kWhite},
        {2, 1, kWhite},
        {2, 2, kWhite},
        {1, 1, text}}},
      {5, {}, {}},
      {-1, {}, {}},
  };
  for (const auto& c : cases) {
    TextStyle style = base;
    style.decoration = c.decoration;
    // These levels must agree with `text` and `deco` above: 2 is light and 1 is dark.
    style.textGrey = 2;
    style.decorationGrey = 1;
    const TextPictures p = pv::RenderTextPictures(lines, style);
    EXPECT_IMAGES_EQ(p.mask, Paint(covered, kWhite, c.mask)) << "decoration " << c.decoration;
    EXPECT_IMAGES_EQ(p.text, Paint(covered, kBlack, c.text)) << "decoration " << c.decoration;
  }
}

TEST_F(TextTest, OutlineMaskIsThePlainMaskDilatedByOneDot) {
  const QStringList lines{u"Hi!"_s};
  TextStyle style = Style(pv::kDecorationPlain, 3);
  const QImage plainMask = pv::RenderTextPictures(lines, style).mask;
  const QImage plainText = pv::RenderTextPictures(lines, style).text;
  style.decoration = pv::kDecorationOutline;
  // Black on the black ground: the outline cannot be seen in the text picture, so the mask alone
  // has to carry it.
  style.decorationGrey = 0;
  const TextPictures outline = pv::RenderTextPictures(lines, style);
  ASSERT_EQ(outline.mask.size(), plainMask.size());

  // The outline sits one dot right and down of the plain text, one dot thick on every side.
  const int w = plainMask.width(), h = plainMask.height();
  QImage dilated = pv::test::SolidImage(w, h, kWhite);
  QImage shifted = pv::test::SolidImage(w, h, kBlack);
  int glyphDots = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A glyph dot at (4, 7) turns (5, 8) white in `shifted` and blackens columns 4 to 6 of rows
      // 7 to 9 in `dilated`, which is one dot around the moved glyph.
      if (At(plainMask, x, y) != kBlack) continue;
      ++glyphDots;
      if (x + 1 < w && y + 1 < h) shifted.setPixel(x + 1, y + 1, 0xFFFFFFFFu);
      for (int ey = 0; ey <= 2; ++ey)
        for (int ex = 0; ex <= 2; ++ex)
          if (x + ex < w && y + ey < h) dilated.setPixel(x + ex, y + ey, 0xFF000000u);
    }
  // Without a glyph dot the comparisons below would hold for blank pictures and prove nothing.
  ASSERT_GT(glyphDots, 0);
  EXPECT_IMAGES_EQ(outline.mask, dilated);
  EXPECT_IMAGES_EQ(outline.text, shifted) << "only the white glyphs; the black outline is the mask's";
  EXPECT_IMAGES_EQ(plainText, Paint(Coverage(lines, style), kBlack, {{0, 0, kWhite}}));
}

TEST_F(TextTest, ShadowMaskIsThePlainMaskOrItsShift) {
  const QStringList lines{u"Ty"_s};
  TextStyle style = Style(pv::kDecorationPlain, 0);
  const QImage plain = pv::RenderTextPictures(lines, style).mask;
  style.decoration = pv::kDecorationShadow;
  const QImage shadow = pv::RenderTextPictures(lines, style).mask;
  // Starts with the plain mask and adds its copy one dot right and down. The loop reads `plain`
  // and writes `expected`, so an added dot is not shifted again, and it stops one short of the
  // last row and column, where the shifted dot would fall outside.
  QImage expected = plain.copy();
  for (int y = 0; y + 1 < plain.height(); ++y)
    for (int x = 0; x + 1 < plain.width(); ++x)
      if (At(plain, x, y) == kBlack) expected.setPixel(x + 1, y + 1, 0xFF000000u);
  EXPECT_IMAGES_EQ(shadow, expected);
}

TEST_F(TextTest, StyleBoxesMakeTheFont) {
  TextStyle style = Style(pv::kDecorationPlain, 3);
  style.italic = true;
  style.underline = true;
  const QFont font = pv::TextFont(style);
  EXPECT_TRUE(font.italic());
  EXPECT_TRUE(font.underline());
  EXPECT_FALSE(font.bold());
  EXPECT_FALSE(font.strikeOut());
  EXPECT_EQ(font.pointSize(), 14);
  EXPECT_EQ(font.family(), u"DejaVu Sans"_s);
  // Smoothed edges would bring greys outside the four levels, so antialiasing has to be off.
  EXPECT_TRUE(font.styleStrategy() & QFont::NoAntialias);

  // The underline shows: the underlined picture has glyph dots the plain one lacks.
  const QImage plain = pv::RenderTextPictures({u"a a"_s}, Style(pv::kDecorationPlain, 3)).text;
  const QImage under = pv::RenderTextPictures({u"a a"_s}, style).text;
  int extra = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) extra += At(under, x, y) == kWhite && At(plain, x, y) != kWhite;
  EXPECT_GT(extra, 0);
}

// Level 0 text cannot be told from the ground of the text picture. The mask is what makes black
// text appear on a frame, so it must still hold the glyphs.
TEST_F(TextTest, BlackPlainTextLeavesTheTextImageBlack) {
  const TextPictures p = pv::RenderTextPictures({u"Hello"_s}, Style(pv::kDecorationPlain, 0));
  EXPECT_IMAGES_EQ(p.text, pv::test::SolidImage(p.text.width(), p.text.height(), kBlack));
  int masked = 0;
  for (int y = 0; y < p.mask.height(); ++y)
    for (int x = 0; x < p.mask.width(); ++x) masked += At(p.mask, x, y) == kBlack;
  EXPECT_GT(masked, 0) << "the text still shows through the mask";
}

TEST_F(TextTest, JapaneseLinesRender) {
  if (!QFontDatabase::families().contains(u"IPAGothic"_s)) GTEST_SKIP() << "IPAGothic is not installed";
  TextStyle style = Style(pv::kDecorationPlain, 3);
  style.family = u"IPAGothic"_s;
  const QImage a = pv::RenderTextPictures({u"日本語"_s}, style).text;
  // The same three characters in another order give a picture of the same size. If the font lacked
  // them, equal substitute boxes would make both pictures alike.
  const QImage b = pv::RenderTextPictures({u"語本日"_s}, style).text;
  ASSERT_EQ(a.size(), b.size());
  int dots = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) dots += At(a, x, y) == kWhite;
  EXPECT_GT(dots, 50);
  EXPECT_FALSE(pv::test::ImagesMatch(a, b)) << "real glyphs, not three equal boxes";
}

TEST_F(TextTest, MakeTextPicturesReducesToGreysAndRotates) {
  const QStringList lines{u"Ab"_s};
  const TextStyle style = Style(pv::kDecorationShadow, 2, 1);
  const TextPictures p = pv::RenderTextPictures(lines, style);
  TLEAD wk1, wk2;
  // With no rotation the stored pictures must equal the rendered ones dot for dot, at 24 bits.
  pv::MakeTextPictures(lines, style, 0, wk1, wk2);
  EXPECT_EQ(wk1.bitmapBits(), 24);
  EXPECT_EQ(wk2.bitmapBits(), 24);
  EXPECT_IMAGES_EQ(wk1.bitmap(), p.text);
  EXPECT_IMAGES_EQ(wk2.bitmap(), p.mask);

  // Reuses both leads on purpose: the new pictures replace the old ones, so the list count below
  // stays 1. A quarter turn swaps width and height.
  pv::MakeTextPictures(lines, style, 90, wk1, wk2);
  EXPECT_EQ(wk1.srcWidth(), p.text.height());
  EXPECT_EQ(wk1.srcHeight(), p.text.width());
  EXPECT_EQ(wk2.srcWidth(), p.mask.height());
  EXPECT_EQ(wk1.bitmapListCount(), 1);
  // Rotated pictures must still hold nothing but the four levels, as they are stamped into 4-level
  // frames.
  for (const TLEAD* lead : {&wk1, &wk2}) {
    const QImage picture = lead->bitmap();
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb c = At(picture, x, y);
        ASSERT_TRUE(c == kBlack || c == kDark || c == kLight || c == kWhite) << std::hex << c;
      }
  }
  // A quarter turn of pure black and white pictures keeps their dots.
  int before = 0, after = 0;
  for (int y = 0; y < p.mask.height(); ++y)
    for (int x = 0; x < p.mask.width(); ++x) before += At(p.mask, x, y) == kBlack;
  const QImage rotated = wk2.bitmap();
  for (int y = 0; y < rotated.height(); ++y)
    for (int x = 0; x < rotated.width(); ++x) after += At(rotated, x, y) == kBlack;
  EXPECT_EQ(after, before);
}

TEST_F(TextTest, ComposingShowsTheTextWhereTheMaskIsBlack) {
  const QStringList lines{u"Ok"_s};
  const TextStyle style = Style(pv::kDecorationOutline, 3, 0);
  TLEAD wk1, wk2, grWk;
  pv::MakeTextPictures(lines, style, 0, wk1, wk2);
  const QImage text = wk1.bitmap();
  const QImage mask = wk2.bitmap();
  // The text goes to (3, 2), so a margin of frame stays on all sides: 3 dots left, 7 right, 2
  // above and 4 below.
  const int fw = text.width() + 10, fh = text.height() + 6;
  const QImage frame = MonoFrame(fw, fh, 2);

  const QImage out = pv::ComposeTextOnFrame(frame, grWk, wk1, wk2, 3, 2);
  ASSERT_EQ(out.format(), QImage::Format_Indexed8);
  ASSERT_EQ(out.colorCount(), 4);
  // The result carries the grey table in place of the green ramp of the given frame, with the
  // levels in the same order.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(out.color(i) & 0xFFFFFFu, (std::array{kBlack, kDark, kLight, kWhite})[size_t(i)]);
  int textDots = 0;
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x) {
      const int tx = x - 3, ty = y - 2;
      const bool inside = tx >= 0 && ty >= 0 && tx < text.width() && ty < text.height();
      const bool masked = inside && At(mask, tx, ty) == kBlack;
      // Under a black mask dot the text picture shows, its black outline included; elsewhere the
      // frame keeps level 2, which is light grey.
      const QRgb expected = masked ? At(text, tx, ty) : kLight;
      textDots += masked;
      ASSERT_EQ(At(out, x, y), expected) << x << "," << y;
    }
  EXPECT_GT(textDots, 0);
  EXPECT_TRUE(frame.color(2) == qRgb(0, 170, 0)) << "the given frame is not touched";
  // A null frame gives a null image back.
  EXPECT_TRUE(pv::ComposeTextOnFrame(QImage(), grWk, wk1, wk2, 0, 0).isNull());
}

TEST_F(TextTest, StampingARangeAndStampingTwice) {
  const TextStyle style = Style(pv::kDecorationShadow, 3, 1);
  TLEAD wk1, wk2, grWk, mono;
  pv::MakeTextPictures({u"Go"_s}, style, 30, wk1, wk2);
  for (int i = 0; i < 6; ++i)
    mono.insertBitmapListItem(-1, MonoFrame(wk1.bitmap().width() + 4, wk1.bitmap().height() + 4, i % 4));
  // Makes a frame outside the stamped range current, so the check below can tell that stamping
  // leaves the list's current index where it was.
  mono.setBitmapListIndex(4);
  std::vector<QImage> before;
  // Deep copies, so the originals stay at hand for comparison whatever stamping does to the list.
  for (int i = 0; i < 6; ++i) before.push_back(mono.bitmapListItem(i).copy());

  // Frame numbers count from 1 and include both ends, while list items count from 0: frames 2 to 4
  // are items 1, 2 and 3.
  pv::StampTextIntoFrames(mono, grWk, wk1, wk2, 1.0, 2.0, 2, 4);
  EXPECT_EQ(mono.bitmapListIndex(), 4);
  for (int i : {0, 4, 5}) EXPECT_IMAGES_EQ(mono.bitmapListItem(i), before[size_t(i)]) << i;
  for (int i : {1, 2, 3}) {
    EXPECT_IMAGES_EQ(mono.bitmapListItem(i),
                     pv::ComposeTextOnFrame(before[size_t(i)], grWk, wk1, wk2, 1.0, 2.0))
        << i;
    EXPECT_EQ(mono.bitmapListItem(i).format(), QImage::Format_Indexed8);
  }

  // The second stamp covers the first exactly.
  std::vector<QImage> once;
  for (int i = 0; i < 6; ++i) once.push_back(mono.bitmapListItem(i).copy());
  pv::StampTextIntoFrames(mono, grWk, wk1, wk2, 1.0, 2.0, 2, 4);
  for (int i = 0; i < 6; ++i) EXPECT_IMAGES_EQ(mono.bitmapListItem(i), once[size_t(i)]) << i;

  // A start above the end, or numbers outside the list, stamp nothing.
  pv::StampTextIntoFrames(mono, grWk, wk1, wk2, 1.0, 2.0, 5, 4);
  pv::StampTextIntoFrames(mono, grWk, wk1, wk2, 1.0, 2.0, 7, 9);
  pv::StampTextIntoFrames(mono, grWk, wk1, wk2, 1.0, 2.0, -3, 0);
  for (int i = 0; i < 6; ++i) EXPECT_IMAGES_EQ(mono.bitmapListItem(i), once[size_t(i)]) << i;
  // An end beyond the list is accepted and adds no frames. Frame 5 is item 4, which the earlier
  // stamps left alone, so it is compared with its state in `before`.
  pv::StampTextIntoFrames(mono, grWk, wk1, wk2, 1.0, 2.0, 5, 40);
  EXPECT_IMAGES_EQ(mono.bitmapListItem(4), pv::ComposeTextOnFrame(before[4], grWk, wk1, wk2, 1.0, 2.0));
  EXPECT_EQ(mono.bitmapListCount(), 6);
  EXPECT_EQ(mono.bitmapListIndex(), 4);
}

}  // namespace
