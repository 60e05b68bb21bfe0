/*
 * Measures how far two colours stand apart and picks readable ones from that. Luminance feeds the
 * contrast ratio, the ratio decides whether a background counts as light, and that settles black
 * or white when a preferred colour falls short.
 */
#include "widgets/contrast.h"

#include <algorithm>
#include <cmath>

namespace pv {

namespace {

double Linear(int component) {
  const double c = component / 255.0;
  // The sRGB curve turned back into linear light, since luminance is a weighted sum of linear
  // components; 0 stays 0 and 255 becomes 1.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(const QColor& colour) {
  const QColor c = colour.toRgb();
  return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsLight(const QColor& background) {
  return ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white);
}

QColor ReadableColour(const QColor& background, const QColor& preferred, double minimum) {
  if (ContrastRatio(background, preferred) >= minimum) return preferred;
  return IsLight(background) ? QColor(Qt::black) : QColor(Qt::white);
}

QColor Mix(const QColor& from, const QColor& to, double amount) {
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  // Rounds to the nearest step: from 52 to 255 by 0.6 is 173.8, stored as 174.
  const auto mix = [amount](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * amount)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}

}  // namespace pv
