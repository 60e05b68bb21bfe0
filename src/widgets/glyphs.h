#pragma once
// The pictures of the main window, drawn in code: the four-cell glyphs of the picture-only buttons
// (cell 0 up, 1 disabled, 2 down, 3 pressed), the background of the captioned buttons, the logo
// pictures and the application icons.
#include <QPixmap>

namespace pv {

enum class GlyphId {
  // Tool bar, 40 x 40 cells.
  ImportPicture,
  DeleteFile,
  DeleteAll,
  LoadPanelFile,
  SavePanelFile,
  ExportAnimation,
  Help,
  Web,
  Exit,
  // Transport, 22 x 18 cells.
  Top,
  Back,
  Play,
  Pause,
  Stop,
  Next,
  End,
  Repeat,
  // Captioned buttons: one picture, stretched over the button.
  CaptionBackground,
};

inline constexpr int kToolCell = 40;
inline constexpr int kTransportCellWidth = 22;
inline constexpr int kTransportCellHeight = 18;

// Four cells side by side for the button glyphs; one picture for CaptionBackground.
QPixmap Glyph(GlyphId id);

// The logo pictures, 244 x 43; variant 0, 1 or 2.
QPixmap LogoPicture(int variant);

// The application icons: index 0 the document icon, 1 the application icon. `size` in pixels.
QPixmap AppIcon(int index, int size);
inline constexpr int kAppIconCount = 2;

}  // namespace pv
