#pragma once
// TLEAD: a holder of a current bitmap and an optional bitmap list, with the imaging operations the
// program needs. It is plain data plus pixel kernels; visible views are widgets that paint one.
//
// Storage model: the holder keeps a list of pictures and a current index. A holder with one picture
// and no list is a list of one, so `Bitmap` is always the list item at the current index.
//
// Picture formats used:
//   - 24-bit colour: QImage::Format_RGB32 (BitmapBits 24); pictures and movie frames from the
//     loader are QImage::Format_RGB888 (3 bytes a dot, also BitmapBits 24). Every operation
//     accepts both; painting on a picture (GetBitmapDC) widens it to RGB32.
//   - 1/2/4/8-bit paletted: QImage::Format_Indexed8 whose colour table has 2, 4, 16 or 256
//     entries; BitmapBits is derived from the table size (a 2-bit mono frame keeps 4 entries).
//   - 8-bit grey planes (ColorSeparate): QImage::Format_Grayscale8 (BitmapBits 8).
// Colours passed in and out (Fill, Pixel, palettes, pen) are QRgb values; Pixel() reads 0x00RRGGBB
// with the alpha byte cleared, so black reads as 0.
//
// Memory: the operations that make a picture give back a Made (imaging/picture_memory.h): false, with
// the size that could not be had, when a picture cannot be made; the holder is then as it was.
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/dither_choice.h"
#include "imaging/picture_memory.h"

namespace pv {

// Combine flags.
enum CombineFlag : int {
  kCombineAnd = 0,     // destination AND source
  kCombineOr = 256,    // destination OR source
  kCombineAdd = 768,   // destination + source per component, saturating (black adds nothing)
  kCombineCopy = 800,  // source copied over destination
};

// ColorRes palette flags.
enum PaletteFlag : int {
  kPaletteFixed = 0,
  kPaletteBgr = 4,       // blue-green-red byte order (to 24 bits: same result as 0 here)
  kPaletteUser = 16,     // use UserPalette entries
};

// Load result codes (besides 0 = success).
enum LoadResult : int {
  kLoadOk = 0,
  kLoadFileMissing = -2,   // the file does not exist or cannot be read
  kLoadBadFormat = -9,     // not a picture the reader understands
  kLoadNoMemory = 12,      // the picture cannot be held in memory
  kLoadTooLarge = -13,     // beyond kMaxPictureDots
};

// Decoded pictures beyond this many dots are refused by every reader of outside pictures.
inline constexpr qint64 kMaxPictureDots = 64LL * 1024 * 1024;

class TLEAD {
 public:
  TLEAD();
  TLEAD(const TLEAD&) = delete;
  TLEAD& operator=(const TLEAD&) = delete;
  ~TLEAD();

  // ---- Bitmap and bitmap list -------------------------------------------------------------
  bool hasBitmap() const { return !items_.empty(); }          // Bitmap != 0
  QImage bitmap() const;                                      // current picture; null when none
  // Bitmap = picture: stores a copy, into the current list item when a list exists. A null
  // picture means Bitmap = 0.
  Made setBitmap(const QImage& picture);
  void clearBitmap();  // Bitmap = 0: removes the current item

  bool hasBitmapList() const { return !items_.empty(); }      // BitmapList != 0 (one picture counts)
  void clearBitmapList();                                     // BitmapList = 0: empties everything
  int bitmapListCount() const { return static_cast<int>(items_.size()); }
  int bitmapListIndex() const { return index_; }
  void setBitmapListIndex(int index);                         // out of range: ignored
  // Inserts a copy at index (-1 or >= count appends). The current index keeps its number, except
  // that inserting into an empty holder makes the new item current.
  Made insertBitmapListItem(int index, const QImage& picture);
  const QImage& bitmapListItem(int index) const;  // read without selecting
  // Replaces the whole list (for loaders): index 0 becomes current.
  void setBitmapList(std::vector<QImage> pictures);

  int bitmapDelay() const { return bitmapDelay_; }            // ms per movie frame
  void setBitmapDelay(int ms) { bitmapDelay_ = ms; }
  int bitmapBits() const;                                     // 0 without a bitmap
  double srcWidth() const;                                    // width of the current picture
  double srcHeight() const;

  // ---- Painting properties (used by the view widgets) ---------------------------------------
  double dstLeft() const { return dstLeft_; }
  double dstTop() const { return dstTop_; }
  // Displayed size: the picture at PaintZoomFactor percent (PaintSizeMode 4), else the set size.
  double dstWidth() const;
  double dstHeight() const;
  void setDstLeft(double v) { dstLeft_ = v; }
  void setDstTop(double v) { dstTop_ = v; }
  void setDstSize(double w, double h) { dstWidth_ = w; dstHeight_ = h; }
  double dstClipLeft() const { return dstClipLeft_; }
  double dstClipTop() const { return dstClipTop_; }
  void setDstClipLeft(double v) { dstClipLeft_ = v; }
  void setDstClipTop(double v) { dstClipTop_ = v; }
  int scaleMode() const { return scaleMode_; }
  void setScaleMode(int v) { scaleMode_ = v; }
  int paintSizeMode() const { return paintSizeMode_; }
  void setPaintSizeMode(int v) { paintSizeMode_ = v; }
  double paintZoomFactor() const { return paintZoomFactor_; }
  void setPaintZoomFactor(double percent);
  bool autoRepaint() const { return autoRepaint_; }
  void setAutoRepaint(bool on);
  int drawMode() const { return drawMode_; }
  void setDrawMode(int v) { drawMode_ = v; }
  QRgb drawPenColor() const { return drawPenColor_; }
  void setDrawPenColor(QRgb c) { drawPenColor_ = c; }
  int drawPenWidth() const { return drawPenWidth_; }
  void setDrawPenWidth(int v) { drawPenWidth_ = v; }
  QRgb backColor() const { return backColor_; }
  void setBackColor(QRgb c) { backColor_ = c; notifyChanged(); }

  // ---- Palettes and planes -------------------------------------------------------------------
  QRgb userPalette(int i) const;                              // 0..255
  void setUserPalette(int i, QRgb colour);
  QRgb bitmapPalette(int i) const;            // palette entry of the current picture
  void setBitmapPalette(int i, QRgb colour);  // ignored for 24-bit pictures
  QImage colorPlanes(int i) const;            // plane i after ColorSeparate (Grayscale8)
  Made setColorPlanes(int i, const QImage& plane);

  // ---- Progress and file information ---------------------------------------------------------
  bool enableProgressEvent() const { return enableProgressEvent_; }
  void setEnableProgressEvent(bool on) { enableProgressEvent_ = on; }
  std::function<void(int percent)> onProgressStatus;          // called during Load when enabled
  int infoTotalPages() const { return infoTotalPages_; }

  // ---- Operations ----------------------------------------------------------------------------
  Made createBitmap(int width, int height, int bits);  // 24 (RGB32) or 8 (Grayscale8); black
  Made fill(QRgb colour);                              // every pixel of the current picture
  // Reads a picture file through the generic reader: 0 on success, else a LoadResult code.
  // A picture of several pages loads `page` (0-based) only.
  int load(const QString& fileName, int bits, int page, int pages);
  int getFileInfo(const QString& fileName, int page, int flags);  // 0, then infoTotalPages()
  // Copies a packed device-independent bitmap (BITMAPINFOHEADER + palette + bottom-up rows).
  // Returns false, leaving the holder unchanged, when the data is not such a bitmap.
  bool setDIB(const QByteArray& packedDib);
  // Painter on the current picture (converted to 24 bits first); end it with releaseBitmapDC().
  // Null without a picture or the memory to widen it.
  QPainter* getBitmapDC();
  void releaseBitmapDC();

  Made size(int width, int height, int flags);  // shrink averages, enlarge repeats
  // Combines the part of `source` at (sl, st) into the rectangle (dl, dt, dw, dh) of the current
  // picture. Real bounds are rounded to the nearest pixel; parts outside either picture are
  // skipped. Flags: CombineFlag.
  Made combine(double dl, double dt, double dw, double dh, const QImage& source, double sl, double st,
               int flags);
  // (24, 0 or 4, 0, 0): to 24 bits. (b, 16, d, 2^b) for b = 1, 2, 4, 8: to b bits with the user
  // palette, dithering code d.
  Made colorRes(int bits, int paletteFlags, DitherChoice dither, int colours);
  Made colorSeparate(int model);  // 2: H,S,V planes; 3: H,L,S planes
  Made colorMerge(int model);     // from the planes back to 24 bits
  Made histoEqualize();
  Made intensity(int strength);  // -1000..1000
  Made contrast(int strength);   // -1000..1000
  Made sharpen(int strength);    // -1000..1000
  Made invert();
  Made median(int neighbourhood);
  Made rotate(int hundredthsOfDegree, int flags, QRgb fill);  // grows to hold the rotated picture

  // XOR outline on the displayed view (DrawMode 7). Drawing the same rectangle twice removes it;
  // any repaint of the picture removes all. The rectangles are in view pixels.
  void drawRectangle(double left, double top, double width, double height);
  const std::vector<QRectF>& xorRectangles() const { return xorRects_; }
  void forceRepaint();

  QRgb pixel(int x, int y) const;            // 0x00RRGGBB; 0 outside
  Made setPixel(int x, int y, QRgb colour);  // ignored outside

  // Called whenever what a view shows changes (picture, paint properties, XOR outline).
  std::function<void()> onChanged;

 private:
  QImage& current();
  // The current picture replaced by make(current), or changed in place by change(current); false,
  // the picture as it was, when memory runs out.
  Made replaceCurrent(const std::function<MadePicture(const QImage&)>& make);
  Made changeCurrent(const std::function<Made(QImage&)>& change);
  // The current picture as an RGB32 picture of its own (not shared), for writing dots.
  Made widenCurrent();
  void notifyChanged();
  void pictureChanged();

  std::vector<QImage> items_;
  int index_ = 0;
  int bitmapDelay_ = 0;
  std::array<QRgb, 256> userPalette_{};
  std::array<QImage, 3> planes_;
  int infoTotalPages_ = 0;
  bool enableProgressEvent_ = false;

  double dstLeft_ = 0, dstTop_ = 0, dstWidth_ = 0, dstHeight_ = 0;
  double dstClipLeft_ = 0, dstClipTop_ = 0;
  int scaleMode_ = 1, paintSizeMode_ = 0;
  double paintZoomFactor_ = 100.0;
  bool autoRepaint_ = true;
  int drawMode_ = 0;
  QRgb drawPenColor_ = 0xFFFFFFFF;
  int drawPenWidth_ = 1;
  QRgb backColor_ = 0xFF000000;
  std::vector<QRectF> xorRects_;
  std::unique_ptr<QPainter> dc_;
};

}  // namespace pv
