#pragma once
// TTrackBar: a horizontal slider that paints its tick marks itself, below the groove: none, one at
// every Frequency-th value (auto), or at the values given with SetTick (manual).
#include <QSlider>

#include <vector>

namespace pv {

enum class TickStyle { None, Auto, Manual };

class TTrackBar : public QSlider {
  Q_OBJECT

 public:
  explicit TTrackBar(QWidget* parent = nullptr);

  TickStyle tickStyle() const { return tickStyle_; }
  // Switching to None drops the manual ticks.
  void SetTickStyle(TickStyle style);
  int Frequency() const { return frequency_; }
  void SetFrequency(int every);  // auto ticks; at least 1
  void SetTick(int value);       // adds a manual tick
  void ClearTicks();
  const std::vector<int>& Ticks() const { return ticks_; }
  // The values that carry a tick mark with the current style and range.
  std::vector<int> TickValues() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TickStyle tickStyle_ = TickStyle::Auto;
  int frequency_ = 1;
  std::vector<int> ticks_;
};

}  // namespace pv
