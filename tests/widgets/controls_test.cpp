// The small controls: track bar ticks, up-down with its number box, glyph pictures.
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include "widgets/glyphs.h"
#include "widgets/number_box.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {
namespace {

// Manual ticks are returned together with both ends of the range.
TEST(TTrackBar, ManualTicksSitWithinTheRangeWithItsEnds) {
  TTrackBar bar;
  bar.SetTickStyle(TickStyle::Manual);
  bar.setRange(1, 35);
  // The first tick, 1, falls on the minimum and is not counted twice: 1, the eleven values 4 to
  // 34, and 35 make 13.
  for (int v = 1; v < 35; v += 3) bar.SetTick(v);
  const std::vector<int> values = bar.TickValues();
  EXPECT_EQ(values.front(), 1);
  EXPECT_EQ(values.back(), 35);
  EXPECT_EQ(values.size(), 13u);  // 1, then 4 .. 34, then 35

  // Style None hides the ticks set by hand as well as the ends.
  bar.SetTickStyle(TickStyle::None);
  EXPECT_TRUE(bar.Ticks().empty());
  EXPECT_TRUE(bar.TickValues().empty());
}

TEST(TTrackBar, AutoTicksEveryFrequency) {
  TTrackBar bar;
  bar.setRange(0, 360);
  bar.SetFrequency(15);
  // 360 / 15 gives 24 steps, and both ends count, so 25 ticks.
  EXPECT_EQ(bar.TickValues().size(), 25u);
  bar.setRange(0, 3);
  // A frequency of 0 behaves like 1 and gives a tick at each value.
  bar.SetFrequency(0);
  EXPECT_EQ(bar.TickValues(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(NumberBoxRule, DigitsOnlyWithinTheRange) {
  struct Case {
    const char16_t* text;
    std::optional<int> value;  // within 1..90
  };
  // Text that breaks the rule gives no value at all instead of being clamped: 91 is refused, not
  // turned into 90. Leading zeros are accepted, while signs and spaces are not.
  const Case cases[] = {
      {u"1", 1},       {u"90", 90},      {u"007", 7},       {u"", std::nullopt},  {u"0", std::nullopt},
      {u"91", std::nullopt},  {u"-1", std::nullopt},  {u"+5", std::nullopt},  {u" 5", std::nullopt},
      {u"5a", std::nullopt},  {u"\uFF15", std::nullopt},  // a full-width digit is no digit here
      {u"99999999999", std::nullopt},                    // beyond int
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberInRange(QString::fromUtf16(c.text), 1, 90), c.value) << QString::fromUtf16(c.text).toStdString();
}

// An empty text stays empty, so the box can be cleared while typing. Zero and text that is no
// number become 1, and 95 is cut to the maximum of 90.
TEST(NumberBoxRule, KeyReleaseCapsAtTheMaximumAndNeverShowsZero) {
  EXPECT_EQ(CappedNumberText(QString(), 90), QString());
  EXPECT_EQ(CappedNumberText(QStringLiteral("95"), 90), QStringLiteral("90"));
  EXPECT_EQ(CappedNumberText(QStringLiteral("0"), 90), QStringLiteral("1"));
  EXPECT_EQ(CappedNumberText(QStringLiteral("x"), 90), QStringLiteral("1"));
  EXPECT_EQ(CappedNumberText(QStringLiteral("12"), 90), QStringLiteral("12"));
}

TEST(TUpDown, PositionIsClampedAndWrittenIntoItsBox) {
  QLineEdit box;
  TUpDown ud;
  ud.SetMin(1);
  ud.SetMax(100);
  ud.SetAssociate(&box);
  // The maximum is lowered after the box is attached, so the clamp of 500 to 90 below shows that
  // the current limit applies and not the earlier 100.
  ud.SetMax(90);
  ud.SetPosition(30);
  EXPECT_EQ(box.text(), QStringLiteral("30"));
  ud.SetPosition(500);
  EXPECT_EQ(ud.Position(), 90);
  EXPECT_EQ(box.text(), QStringLiteral("90"));
  ud.SetPosition(-4);
  EXPECT_EQ(ud.Position(), 1);
}

TEST(TUpDown, ArrowsStepWithinTheRange) {
  QLineEdit box;
  TUpDown ud;
  ud.SetMin(10);
  ud.SetMax(11);
  ud.SetAssociate(&box);
  std::vector<int> changes;
  // Connected after the limits are set, so only the steps made by the arrows are recorded.
  QObject::connect(&ud, &TUpDown::changed, [&](int p) { changes.push_back(p); });
  const auto buttons = ud.findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // The arrow direction tells the two buttons apart, so the test does not depend on the order in
  // which they were created.
  QToolButton* up = buttons[0]->arrowType() == Qt::UpArrow ? buttons[0] : buttons[1];
  QToolButton* down = up == buttons[0] ? buttons[1] : buttons[0];
  up->click();
  up->click();  // at the maximum: no change
  down->click();
  EXPECT_EQ(changes, (std::vector<int>{11, 10}));
  EXPECT_EQ(box.text(), QStringLiteral("10"));
}

// Each glyph is a row of four equally wide cells. All six pairs of cells are compared, because two
// equal cells would make two button states look the same.
TEST(Glyphs, ButtonGlyphsHoldFourDistinctCells) {
  for (GlyphId id : {GlyphId::ImportPicture, GlyphId::Exit, GlyphId::Play, GlyphId::Repeat}) {
    const QImage g = Glyph(id).toImage();
    // The first two glyphs use square tool cells, the other two the transport cell size.
    const bool tool = id == GlyphId::ImportPicture || id == GlyphId::Exit;
    EXPECT_EQ(g.width(), 4 * (tool ? kToolCell : kTransportCellWidth));
    EXPECT_EQ(g.height(), tool ? kToolCell : kTransportCellHeight);
    const int w = g.width() / 4;
    for (int a = 0; a < 4; ++a) {
      for (int b = a + 1; b < 4; ++b) {
        EXPECT_NE(g.copy(a * w, 0, w, g.height()), g.copy(b * w, 0, w, g.height())) << int(id) << a << b;
      }
    }
  }
}

}  // namespace
}  // namespace pv
