#pragma once
// The style the window draws its own controls in. The window's layout is fixed (positions and sizes
// in pixels), drawn for the metrics of Fusion; another style's larger frames, tabs or arrows would
// clip its controls. So the controls are drawn in Fusion whatever the desktop's style, with the
// desktop's palette (light, dark or high contrast) and fonts.
class QStyle;
class QWidget;

namespace pv {

// Fusion, made once for the application; nullptr when the application's style is Fusion already.
QStyle* LayoutStyle();

// Gives `root` and every widget inside it `style` (Qt passes a widget's style to no child).
void ApplyStyle(QWidget* root, QStyle* style);

}  // namespace pv
