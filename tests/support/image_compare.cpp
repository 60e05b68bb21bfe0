/*
 * Compares test pictures pixel by pixel and draws simple ones to compare. ImagesMatch rejects
 * pictures that differ in null state or size, then brings both to Format_RGB32 and scans all
 * pixels, counting differences, before it reports; the drawing functions give that same format.
 */
#include "support/image_compare.h"

#include <cstdlib>

namespace pv::test {

::testing::AssertionResult ImagesMatch(const QImage& actual, const QImage& expected, int tolerance) {
  // Two null pictures match: their sizes are equal and the loops below never run.
  if (actual.isNull() != expected.isNull())
    return ::testing::AssertionFailure() << "one picture is null, the other is not";
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                         << " differs from expected " << expected.width() << "x"
                                         << expected.height();
  // Both must hold four bytes per pixel before their scan lines are read as QRgb.
  const QImage a = actual.convertToFormat(QImage::Format_RGB32);
  const QImage e = expected.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  int firstX = -1, firstY = -1;
  QRgb firstA = 0, firstE = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* re = reinterpret_cast<const QRgb*>(e.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const bool near = std::abs(qRed(ra[x]) - qRed(re[x])) <= tolerance &&
                        std::abs(qGreen(ra[x]) - qGreen(re[x])) <= tolerance &&
                        std::abs(qBlue(ra[x]) - qBlue(re[x])) <= tolerance;
      if (!near) {
        // The scan goes row by row, so the first hit is the topmost, then leftmost, difference.
        if (differing++ == 0) {
          firstX = x;
          firstY = y;
          firstA = ra[x];
          firstE = re[x];
        }
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ (tolerance " << tolerance << "); first at (" << firstX << ","
         << firstY << "): got " << std::hex << (firstA & 0xFFFFFF) << " expected " << (firstE & 0xFFFFFF);
}

QImage SolidImage(int width, int height, QRgb colour) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(colour);
  return img;
}

QImage GradientImage(int width, int height, int blueStep) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Width 1 would divide by zero, so its column is 0; width 5 gives 0, 63, 127, 191, 255.
      const int v = width > 1 ? (x * 255) / (width - 1) : 0;
      img.setPixel(x, y, qRgb(v, v, (v + y * blueStep) % 256));
    }
  return img;
}

}  // namespace pv::test
