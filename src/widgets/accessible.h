#pragma once
// What assistive technology (screen readers, AT-SPI) is told about the window's own controls: a
// captioned panel is a heading named by its caption, a panel without one a pane, a picture view a
// graphic, and a top-level window made from a plain widget a window (a frame to AT-SPI) rather than
// a nameless client area. The Qt controls keep Qt's own interfaces.
namespace pv {

// Installs the interfaces above for every later query; safe to call more than once.
void InstallAccessibleInterfaces();

}  // namespace pv
