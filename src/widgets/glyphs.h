#pragma once
// The pictures of the main window, drawn in code: the four-cell glyphs of the picture-only buttons
// (cell 0 up, 1 disabled, 2 down, 3 pressed), the background of the captioned buttons, the logo
// pictures and the application icons. Each is drawn for a device pixel ratio (a 2x picture holds
// twice the pixels and says so), and the button glyphs and the logo for the background they sit on.
#include <QColor>
#include <QIcon>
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

// What a picture is drawn for: the device pixels per logical pixel of the screen that shows it, and
// the colour it sits on. Inks stand out from that colour: dark on light faces, light on dark ones,
// and a disabled cell always nearer the background than an enabled one.
struct GlyphLook {
  double devicePixelRatio = 1.0;
  QColor background = QColor(0xEF, 0xEF, 0xEF);
  bool operator==(const GlyphLook&) const = default;
};

// Four cells side by side for the button glyphs; one picture for CaptionBackground. Sizes in
// logical pixels as below.
QPixmap Glyph(GlyphId id, const GlyphLook& look = {});

// The ink of a glyph's lines, enabled or not, on `background`.
QColor GlyphLineInk(const QColor& background, bool enabled);

// The logo pictures, 244 x 43 logical pixels; variant 0, 1 or 2. Its words are in a colour that
// reads on the background.
QPixmap LogoPicture(int variant, const GlyphLook& look = {});
// The colour of the logo's word on `background`.
QColor LogoWordInk(const QColor& background);

// The application icons: index 0 the document icon, 1 the application icon, drawn at `size`
// pixels.
QPixmap AppIcon(int index, int size);
inline constexpr int kAppIconCount = 2;
// The sizes of the installed icon theme's pictures, each of which AppIconSet draws.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The application icon in every size above.
QIcon AppIconSet(int index);

}  // namespace pv
