#include "cut/cut_pictures.h"

#include "imaging/kernels/combine.h"
#include "imaging/kernels/resample.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pv {

namespace {

int SizeOf(float extent) {
  if (!(extent >= 1.0f)) return 1;  // also NaN
  if (extent >= static_cast<float>(std::numeric_limits<int>::max() / 2))
    return std::numeric_limits<int>::max() / 2;
  return static_cast<int>(extent);
}

// The picture's part (l, t)-(r, b) resized straight from the picture, when the copy CopyPart
// makes would be the picture's pixels throughout (no black border from a part beyond the picture)
// and the picture is read as it is: the result is the same picture, without the copy of the part.
// False when that does not apply; a null `resized` with its failure when a picture on the way
// cannot be made.
bool ResizedInside(const QImage& source, float l, float t, float w, float h, int panelW, int panelH,
                   MadePicture& resized) {
  const QImage::Format format = source.format();
  if (format != QImage::Format_RGB888 && format != QImage::Format_RGB32) return false;
  if (panelW <= 0 || panelH <= 0 || qint64{panelW} * panelH > kMaxPictureDots) return false;
  const QRect part(0, 0, SizeOf(w), SizeOf(h));
  int sx = 0, sy = 0;
  if (!kernels::roundCoordinate(l, sx) || !kernels::roundCoordinate(t, sy)) return false;
  const QRect copied =
      kernels::roundedBounds(0, 0, w, h).intersected(part).intersected(source.rect().translated(-sx, -sy));
  if (copied != part) return false;
  const int bytes = format == QImage::Format_RGB888 ? 3 : 4;
  const QImage view(source.constScanLine(sy) + qsizetype{bytes} * sx, part.width(), part.height(),
                    source.bytesPerLine(), format);
  resized = kernels::resizePicture(view, panelW, panelH);
  return true;
}

// Copies the real-bounded part (l, t)-(r, b) of picture's bitmap into a new bitmap of target and
// resizes it to the panel. False when a picture on the way cannot be made.
Made CopyPart(const TLEAD& picture, float l, float t, float r, float b, TLEAD& target, int panelW,
              int panelH) {
  const float w = r - l;
  const float h = b - t;
  const QImage source = picture.bitmap();
  MadePicture resized;
  if (ResizedInside(source, l, t, w, h, panelW, panelH, resized))
    return resized.made ? target.setBitmap(resized.picture) : resized.made;
  if (Made made = target.createBitmap(SizeOf(w), SizeOf(h), 24); !made) return made;
  if (Made made = target.combine(0, 0, w, h, source, l, t, kCombineCopy); !made) return made;
  return target.size(panelW, panelH, 0);
}

struct Fractions {
  double left = 0, top = 0, right = 0, bottom = 0;
};

Fractions FractionsOf(const FrameRect& cut) {
  const double e = 100.0 / (cut.Zoom > 0 ? cut.Zoom : 100);
  auto fraction = [e](int32_t v, int32_t extent) {
    if (extent == 0) return 0.0;
    return std::min(v * e / extent, 1.0);
  };
  return {fraction(cut.Left, cut.SourceWidth), fraction(cut.Top, cut.SourceHeight),
          fraction(cut.Right, cut.SourceWidth), fraction(cut.Bottom, cut.SourceHeight)};
}

struct Bounds {
  float l, t, r, b;
};

Bounds BoundsOfCut(const FrameRect& cut, int zoom) {
  if (zoom <= 0) zoom = 100;
  const float f = static_cast<float>(zoom) * 0.01f;
  return {static_cast<float>(cut.Left) / f, static_cast<float>(cut.Top) / f,
          static_cast<float>(cut.Right) / f, static_cast<float>(cut.Bottom) / f};
}

Fractions Interpolated(const FrameRect& start, const FrameRect& end, int s, int j) {
  const Fractions fs = FractionsOf(start);
  const Fractions fe = FractionsOf(end);
  auto lerp = [s, j](double a, double b) { return s != 0 ? a + (b - a) * j / s : a; };
  return {lerp(fs.left, fe.left), lerp(fs.top, fe.top), lerp(fs.right, fe.right), lerp(fs.bottom, fe.bottom)};
}

}  // namespace

Made CutToPanelBitmap(const FrameRect& cut, TLEAD& picture, int zoom, TLEAD& target, int panelW, int panelH) {
  if (zoom <= 0) zoom = 100;
  picture.setPaintZoomFactor(zoom);
  const Bounds c = BoundsOfCut(cut, zoom);
  return CopyPart(picture, c.l, c.t, c.r, c.b, target, panelW, panelH);
}

Made CutInterpolated(TLEAD& picture, const FrameRect& start, const FrameRect& end, int s, int j,
                     TLEAD& target, int panelW, int panelH) {
  const Fractions f = Interpolated(start, end, s, j);
  picture.setPaintZoomFactor(100);
  const double sw = picture.srcWidth();
  const double sh = picture.srcHeight();
  return CopyPart(picture, static_cast<float>(f.left * sw), static_cast<float>(f.top * sh),
                  static_cast<float>(f.right * sw), static_cast<float>(f.bottom * sh), target, panelW,
                  panelH);
}

PicturePart PartOfCut(const FrameRect& cut, int zoom) {
  const Bounds c = BoundsOfCut(cut, zoom);
  return {PicturePart::Kind::kPixels, c.l, c.t, c.r, c.b};
}

PicturePart PartOfInterpolated(const FrameRect& start, const FrameRect& end, int s, int j) {
  const Fractions f = Interpolated(start, end, s, j);
  return {PicturePart::Kind::kFractions, f.left, f.top, f.right, f.bottom};
}

}  // namespace pv
