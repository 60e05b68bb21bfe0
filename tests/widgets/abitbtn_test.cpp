/*
 * Checks a glyph button by what it paints and by the state it reports. A glyph of four differently
 * coloured cells makes the displayed state readable from one pixel, while frame and caption are
 * judged by exact colours at chosen points or over the whole picture. Mouse events are sent
 * straight to the widget, so each press or release has taken effect when the next line looks at
 * the button.
 */
#include "widgets/abitbtn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>


namespace pv {
namespace {

const QColor kCell[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(200, 200, 0)};

// A 128 x 32 glyph whose four 32 x 32 cells are solid colours.
QPixmap FourColourGlyph() {
  QPixmap glyph(128, 32);
  QPainter p(&glyph);
  for (int i = 0; i < 4; ++i) p.fillRect(i * 32, 0, 32, 32, kCell[i]);
  return glyph;
}

// Reads the pixel at (16, 16), near the centre of the 34 x 34 button and well inside a 32 x 32
// cell, and returns the index of the cell with that colour, or -1 if none matches.
int CellShown(TABitBtn& b) {
  const QImage shot = b.grab().toImage();
  const QColor centre = shot.pixelColor(16, 16);
  for (int i = 0; i < 4; ++i) {
    if (centre == kCell[i]) return i;
  }
  return -1;
}

void SendMouse(QWidget& w, QEvent::Type type) {
  const QPointF at(10, 10);
  // The last button argument is the set of buttons still held after the event, hence none on a
  // release.
  QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

class TABitBtnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    button.resize(34, 34);
    button.SetGlyph(FourColourGlyph());
    // Flat keeps the raised frame out of the picture while the button is up.
    button.SetFlat(true);
  }
  TABitBtn button;
};

TEST_F(TABitBtnTest, ShowsTheCellOfItsState) {
  // Cell 0 is up, 1 disabled, 2 down and 3 held.
  EXPECT_EQ(CellShown(button), 0);

  button.setEnabled(false);
  EXPECT_EQ(CellShown(button), 1);
  button.setEnabled(true);

  // A two-state button clicked with the mouse stays down: cell 2 once released.
  button.SetBtnMode(abbmExt);
  SendMouse(button, QEvent::MouseButtonPress);
  EXPECT_EQ(CellShown(button), 3) << "held";
  SendMouse(button, QEvent::MouseButtonRelease);
  EXPECT_TRUE(button.Down());
  EXPECT_FALSE(button.Pressing());
  EXPECT_EQ(CellShown(button), 2);

  // Disabled wins over down.
  button.setEnabled(false);
  EXPECT_EQ(CellShown(button), 1);
}

// Down set by code counts as pressing and shows cell 3, whereas a finished mouse click leaves the
// button down but not pressing and shows cell 2.
TEST_F(TABitBtnTest, SettingDownFromCodeSetsThePressingFlag) {
  button.SetDown(true);
  EXPECT_TRUE(button.Pressing());
  EXPECT_EQ(CellShown(button), 3);
  button.SetDown(false);
  EXPECT_FALSE(button.Pressing());
  EXPECT_EQ(CellShown(button), 0);
}

TEST_F(TABitBtnTest, TwoStateClickTogglesDownBeforeTheHandler) {
  button.SetBtnMode(abbmExt);
  std::vector<bool> seen;
  // The handler records Down() at the moment of the signal, so the order of toggling and
  // signalling is what is tested: the first click must already read true, the second false.
  QObject::connect(&button, &TABitBtn::clicked, [&] { seen.push_back(button.Down()); });
  button.click();
  SendMouse(button, QEvent::MouseButtonPress);
  SendMouse(button, QEvent::MouseButtonRelease);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// In the default mode a click only emits the signal; Down() stays false.
TEST_F(TABitBtnTest, PlainButtonClickLeavesDownAlone) {
  int clicks = 0;
  QObject::connect(&button, &TABitBtn::clicked, [&] { ++clicks; });
  button.click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.Down());
}

TEST_F(TABitBtnTest, BevelWidthBelowOneIsStoredAsOne) {
  EXPECT_EQ(button.BevelWidth(), 1);
  for (const auto& [given, stored] : {std::pair{0, 1}, std::pair{-3, 1}, std::pair{4, 4}}) {
    button.SetBevelWidth(given);
    EXPECT_EQ(button.BevelWidth(), stored) << given;
  }
}

// On a 20 x 20 button (1, 1) lies on the top left edge and (18, 18) on the bottom right one.
// Raised, the first is light and the second dark; sunken, they swap.
TEST(TABitBtnFrame, FlatUpShowsNoFrameAndSunkenShowsTheDarkEdgeTopLeft) {
  TABitBtn b;
  b.resize(20, 20);
  b.SetColor(QColor(160, 160, 160));
  const QColor face = QApplication::palette().color(QPalette::Button);

  b.SetFlat(true);
  // A flat button that is up shows the palette's button colour here, not the colour given to
  // SetColor.
  EXPECT_EQ(b.grab().toImage().pixelColor(1, 1), face);
  b.SetFlat(false);
  EXPECT_EQ(b.grab().toImage().pixelColor(1, 1), TABitBtn::Lighten(b.Color(), 128));
  EXPECT_EQ(b.grab().toImage().pixelColor(18, 18), TABitBtn::Darken(b.Color(), 128));
  b.SetFlat(true);
  // Being down brings the frame back even on a flat button.
  b.SetDown(true);
  EXPECT_EQ(b.grab().toImage().pixelColor(1, 1), TABitBtn::Darken(b.Color(), 128));
  EXPECT_EQ(b.grab().toImage().pixelColor(18, 18), TABitBtn::Lighten(b.Color(), 128));
}

TEST(TABitBtnCaption, DisabledCaptionIsGreyOverItsWhiteCopy) {
  TABitBtn b;
  b.resize(80, 24);
  QPixmap ground(8, 8);
  // Dark blue is none of the three colours counted below, so the ground adds nothing to the
  // counts.
  ground.fill(QColor(0, 0, 128));
  b.SetGlyph(ground);
  b.setText(QStringLiteral("MMMM"));
  QFont f = b.font();
  f.setPixelSize(14);
  // Smoothed glyph edges would blend with the ground and miss the exact colour comparisons.
  f.setStyleStrategy(QFont::NoAntialias);
  b.setFont(f);

  const auto colours = [&b] {
    const QImage shot = b.grab().toImage();
    int white = 0, black = 0, grey = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        white += c == QColor(Qt::white);
        black += c == QColor(Qt::black);
        grey += c == QColor(0x80, 0x80, 0x80);
      }
    }
    return std::array<int, 3>{white, black, grey};
  };
  // Enabled text is black with a white copy; disabled text swaps the black for grey and keeps the
  // white.
  const auto enabled = colours();
  EXPECT_GT(enabled[0], 0);
  EXPECT_GT(enabled[1], 0);
  EXPECT_EQ(enabled[2], 0);
  b.setEnabled(false);
  const auto disabled = colours();
  EXPECT_GT(disabled[0], 0);
  EXPECT_EQ(disabled[1], 0);
  EXPECT_GT(disabled[2], 0);
}

}  // namespace
}  // namespace pv
