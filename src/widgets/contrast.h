#pragma once
// Text and marks readable on a background: the relative luminance and contrast ratio of sRGB
// colours (as accessibility guidelines measure them), and the choice of a colour that keeps text
// readable on a fixed background whatever the desktop's palette.
#include <QColor>

namespace pv {

// 0 (black) to 1 (white); alpha is ignored.
double RelativeLuminance(const QColor& colour);

// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// Contrast that text needs on its background.
inline constexpr double kTextContrast = 4.5;

// `preferred` when it stands out from `background` by `minimum` or more; otherwise black or white,
// whichever stands out more.
QColor ReadableColour(const QColor& background, const QColor& preferred, double minimum = kTextContrast);

// `from` moved towards `to` by `amount` (0 keeps `from`, 1 gives `to`), per component.
QColor Mix(const QColor& from, const QColor& to, double amount);

// True for backgrounds on which dark ink reads better than light ink.
bool IsLight(const QColor& background);

}  // namespace pv
