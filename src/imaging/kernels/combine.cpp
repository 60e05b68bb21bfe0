#include "imaging/kernels/combine.h"

#include "imaging/picture_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pv::kernels {

namespace {

// Far beyond any picture, small enough for int arithmetic on differences.
constexpr double kCoordinateLimit = 1.0e8;

}  // namespace

bool roundCoordinate(double v, int& out) {
  if (!std::isfinite(v)) return false;
  out = static_cast<int>(std::floor(std::clamp(v, -kCoordinateLimit, kCoordinateLimit) + 0.5));
  return true;
}

namespace {

inline QRgb addSaturating(QRgb a, QRgb b) {
  const int r = std::min(255, qRed(a) + qRed(b));
  const int g = std::min(255, qGreen(a) + qGreen(b));
  const int bl = std::min(255, qBlue(a) + qBlue(b));
  return qRgb(r, g, bl);
}

// Combines the pixels of the RGB32 source from `at` on into `area` of the RGB32 target.
void combineRows(QImage& target, const QRect& area, const QImage& source, QPoint at, int flags) {
  const int w = area.width();
  for (int y = 0; y < area.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(at.y() + y)) + at.x();
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(area.top() + y)) + area.left();
    switch (flags) {
      case 800:
        for (int x = 0; x < w; ++x) out[x] = in[x] | 0xFF000000u;
        break;
      case 768:
        for (int x = 0; x < w; ++x) out[x] = addSaturating(out[x], in[x]);
        break;
      case 0:
        for (int x = 0; x < w; ++x) out[x] = (out[x] & in[x]) | 0xFF000000u;
        break;
      default:  // 256
        for (int x = 0; x < w; ++x) out[x] = out[x] | in[x] | 0xFF000000u;
        break;
    }
  }
}

}  // namespace

QRect roundedBounds(double left, double top, double width, double height) {
  int l = 0, t = 0, r = 0, b = 0;
  if (!roundCoordinate(left, l) || !roundCoordinate(top, t) || !roundCoordinate(left + width, r) ||
      !roundCoordinate(top + height, b))
    return {};
  if (r <= l || b <= t) return {};
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

Made combinePictures(QImage& target, double dl, double dt, double dw, double dh, const QImage& sourceIn,
                     double sl, double st, int flags) {
  // A shared copy: writing into the target then detaches it, even when both name one picture.
  const QImage source = sourceIn;
  if (target.isNull() || source.isNull()) return {};
  if (flags != 800 && flags != 768 && flags != 0 && flags != 256) return {};
  const QRect bounds = roundedBounds(dl, dt, dw, dh);
  int sx = 0, sy = 0;
  if (bounds.isEmpty() || !roundCoordinate(sl, sx) || !roundCoordinate(st, sy)) return {};
  if (target.format() != QImage::Format_RGB32) {
    QImage wide = ConvertPicture(target, QImage::Format_RGB32);
    if (wide.isNull()) return Made::NoRoomFor(target.size());
    target = std::move(wide);
  }

  // Clip the destination rectangle against the target and against the source (shifted).
  const int dx = sx - bounds.left();  // source x = destination x + dx
  const int dy = sy - bounds.top();
  const QRect inTarget = bounds.intersected(target.rect());
  const QRect inSource = QRect(source.rect()).translated(-dx, -dy);
  const QRect area = inTarget.intersected(inSource);
  if (area.isEmpty()) return {};

  // RGB32 sources are read in place. Of any other format only the needed part is converted; an
  // RGB888 part (a loaded picture) is converted straight from the source's rows, without a copy.
  const QRect from = area.translated(dx, dy);
  QImage part;
  QPoint at(0, 0);
  if (source.format() == QImage::Format_RGB32) {
    part = source;
    at = from.topLeft();
  } else if (source.format() == QImage::Format_RGB888) {
    const QImage view(source.constScanLine(from.top()) + 3 * static_cast<qsizetype>(from.left()),
                      from.width(), from.height(), source.bytesPerLine(), QImage::Format_RGB888);
    part = ConvertPicture(view, QImage::Format_RGB32);
  } else {
    const QImage copied = source.copy(from);
    if (!copied.isNull()) part = ConvertPicture(copied, QImage::Format_RGB32);
  }
  if (part.isNull()) return Made::NoRoomFor(from.size());
  // Writing detaches a target shared with the caller's copy of it.
  if (!target.isDetached()) {
    QImage own = CopyPicture(target);
    if (own.isNull()) return Made::NoRoomFor(target.size());
    target = std::move(own);
  }
  combineRows(target, area, part, at, flags);
  return {};
}

}  // namespace pv::kernels
