/*
 * Copies the leading frames and replaces only their palettes, leaving the pixel indices alone,
 * then hands over the whole list at once.
 */
#include "files/panel_levels.h"

#include <QImage>

#include <algorithm>
#include <vector>

#include "imaging/lead.h"

namespace pv {

void PanelLevelFrames(const TLEAD& mono, int count, TLEAD& out) {
  std::vector<QImage> frames;
  frames.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    QImage frame = mono.bitmapListItem(i);
    if (frame.format() == QImage::Format_Indexed8 && frame.colorCount() > 0) {
      int bits = 1;
      while ((1 << bits) < frame.colorCount()) bits *= 2;  // 1, 2, 4 or 8, as the writer counts them
      // Three colours need 2 bits, so the step is 85 and index 2 becomes grey 170, which the
      // writer's shift by 6 turns back into 2.
      const int step = 255 / ((1 << bits) - 1);
      QList<QRgb> greys(frame.colorCount());
      for (int k = 0; k < greys.size(); ++k) greys[k] = qRgb(k * step, k * step, k * step);
      frame.setColorTable(greys);
    }
    frames.push_back(std::move(frame));
  }
  out.setBitmapList(std::move(frames));
}

}  // namespace pv
