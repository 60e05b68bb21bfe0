/*
 * Lets QSlider paint the groove and handle, then draws tick marks over the result. TickValues
 * decides which values are marked from the style, range and frequency, and paintEvent turns each
 * value into a pixel column.
 */
#include "widgets/track_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace pv {

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // Qt's own ticks stay off so that they do not appear beside the ones drawn here.
  setTickPosition(QSlider::NoTicks);
  setPageStep(1);
  setSingleStep(1);
}

void TTrackBar::SetTickStyle(TickStyle style) {
  tickStyle_ = style;
  if (style == TickStyle::None) ticks_.clear();
  update();
}

void TTrackBar::SetFrequency(int every) {
  // A step of at least 1 keeps the loop in TickValues moving forward.
  frequency_ = std::max(every, 1);
  update();
}

void TTrackBar::SetTick(int value) {
  // Values outside the range are stored too; TickValues leaves them out until the range includes
  // them.
  if (std::find(ticks_.begin(), ticks_.end(), value) == ticks_.end()) ticks_.push_back(value);
  update();
}

void TTrackBar::ClearTicks() {
  ticks_.clear();
  update();
}

std::vector<int> TTrackBar::TickValues() const {
  std::vector<int> values;
  switch (tickStyle_) {
    case TickStyle::None:
      break;
    case TickStyle::Auto:
      // The wide counter cannot overflow when the maximum is near the int limit. Range 0 to 10
      // with frequency 4 gives 0, 4 and 8.
      for (long long v = minimum(); v <= maximum(); v += frequency_) values.push_back(static_cast<int>(v));
      break;
    case TickStyle::Manual:
      values.push_back(minimum());
      for (int v : ticks_) {
        if (v > minimum() && v < maximum()) values.push_back(v);
      }
      if (maximum() != minimum()) values.push_back(maximum());
      break;
  }
  return values;
}

void TTrackBar::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  const std::vector<int> values = TickValues();
  if (values.empty()) return;
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  // The handle's centre travels this span, starting half a handle in. With width 200 and handle
  // 10, value 50 of 0 to 100 lands at 95 + 5 = 100.
  const int span = width() - handle.width();
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  const int y1 = height() - 5;
  const int y2 = height() - 2;
  for (int v : values) {
    const int x =
        QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, opt.upsideDown) + handle.width() / 2;
    p.drawLine(x, y1, x, y2);
  }
}

}  // namespace pv
