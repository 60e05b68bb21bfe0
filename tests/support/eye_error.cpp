/*
 * Scores a dithered picture against the grey picture it stands for. One measure blurs the
 * dot-by-dot difference and averages its square, with the PSNR as the same figure in decibels; the
 * other counts dots whose grey is not next to the target grey. The target sets the size of the
 * walk, so `dots` must cover at least that area.
 */
#include "support/eye_error.h"

#include <cmath>
#include <vector>

namespace pv::test {

double EyeFilteredMse(const QImage& dots, const QImage& target, double sigma) {
  const int w = target.width(), h = target.height();
  const int r = static_cast<int>(std::floor(4 * sigma));
  std::vector<double> taps;
  double total = 0;
  for (int k = -r; k <= r; ++k) {
    taps.push_back(std::exp(-(k * k) / (2 * sigma * sigma)));
    total += taps.back();
  }
  // Scaled to sum to 1, so the products of two taps do too.
  for (double& t : taps) t /= total;
  std::vector<double> difference(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      difference[static_cast<size_t>(y * w + x)] =
          qRed(dots.color(dots.pixelIndex(x, y))) - static_cast<double>(target.constScanLine(y)[x]);
  double energy = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double blurred = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          blurred += taps[static_cast<size_t>(dx + r)] * taps[static_cast<size_t>(dy + r)] *
                     difference[static_cast<size_t>(sy * w + sx)];
        }
      energy += blurred * blurred;
    }
  return energy / (w * h);
}

double EyeFilteredPsnr(const QImage& dots, const QImage& target, double sigma) {
  // Without any blurred difference the division gives infinity.
  return 10 * std::log10(255.0 * 255.0 / EyeFilteredMse(dots, target, sigma));
}

int DotsOffTheirPair(const QImage& dots, const QImage& target, const QList<QRgb>& greys) {
  int off = 0;
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x) {
      const int t = target.constScanLine(y)[x];
      const int shown = qRed(dots.color(dots.pixelIndex(x, y)));
      int below = qRed(greys.front()), above = qRed(greys.back());
      for (QRgb g : greys) {
        // With greys 0, 85, 170, 255 a target of 100 gives 85 and 170; a target of 85 gives 85
        // twice.
        if (qRed(g) <= t) below = qRed(g);
        if (qRed(g) >= t && qRed(g) < above) above = qRed(g);
      }
      if (shown != below && shown != above) ++off;
    }
  return off;
}

}  // namespace pv::test
