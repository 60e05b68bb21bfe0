/*
 * Makes a movie of a chequered box sliding over an unchanging textured background and measures how
 * much pictures made from it flicker. MeasureShimmer compares each picture with the one before,
 * byte by byte, keeping dots outside the box's path apart from dots the box covers. Drawing and
 * measuring share the box geometry below, so picture i must belong to movie frame i.
 */
#include "support/shimmer_movie.h"

#include <algorithm>

#include "support/fixtures.h"

namespace pv::test {

namespace {

constexpr int kBoxSize = 32;
constexpr int kBoxTop = 38;
constexpr int kBoxStartLeft = 8;
constexpr int kBoxStep = 4;
constexpr int kDotsWide = 160;
constexpr int kDotsHigh = 54;
// The coding's noise reaches one 16-pixel macroblock (chroma is halved) from the box; a dot beside
// changed pixels is made again too.
constexpr int kMarginPixels = 20;

int BoxLeft(int index) { return kBoxStartLeft + kBoxStep * index; }

// Whether dot (x, y) lies under the box's path widened by the margin (in movie pixels, two per dot).
bool OnBoxPath(int x, int y) {
  // The path spans the box's first to last place; vertically it is pixels 18 to 89, so dot rows 9
  // to 44.
  const int left = BoxLeft(0) - kMarginPixels;
  const int right = BoxLeft(kShimmerFrames - 1) + kBoxSize + kMarginPixels;
  const int top = kBoxTop - kMarginPixels;
  const int bottom = kBoxTop + kBoxSize + kMarginPixels;
  return 2 * x + 1 >= left && 2 * x < right && 2 * y + 1 >= top && 2 * y < bottom;
}

// Whether dot (x, y) shows part of the box in movie frame `index`.
bool UnderBox(int x, int y, int index) {
  const int left = BoxLeft(index);
  // A dot covers pixels 2x and 2x + 1, and touching the box with either counts: for index 1 the
  // box starts at 12, giving columns 6 to 21.
  return 2 * x + 1 >= left && 2 * x < left + kBoxSize && 2 * y + 1 >= kBoxTop && 2 * y < kBoxTop + kBoxSize;
}

}  // namespace

QImage ShimmerFrame(int index) {
  static const QImage background = TexturedFrame(0, kShimmerWidth, kShimmerHeight);
  QImage frame = background.copy();
  const int left = BoxLeft(index);
  for (int y = kBoxTop; y < kBoxTop + kBoxSize; ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
    for (int x = left; x < left + kBoxSize && x < kShimmerWidth; ++x)
      line[x] = ((x - left) / 8 + (y - kBoxTop) / 8) % 2 ? qRgb(230, 200, 60) : qRgb(30, 40, 120);
  }
  return frame;
}

bool WriteShimmerMovie(const QString& path) {
  return WriteEncodedAvi(path, "mjpeg", kShimmerFrames, ShimmerFrame, 25, 1);
}

// Each picture needs at least 54 rows of 160 bytes, one byte per dot.
ShimmerFigures MeasureShimmer(const std::vector<QImage>& frames) {
  ShimmerFigures f;
  if (frames.empty()) return f;
  long stillDots = 0;
  long stillSum = 0;
  long stillChanges = 0;
  long boxChanges = 0;
  long boxDots = 0;
  for (int y = 0; y < kDotsHigh; ++y)
    for (int x = 0; x < kDotsWide; ++x) stillDots += OnBoxPath(x, y) ? 0 : 1;
  for (size_t i = 0; i < frames.size(); ++i) {
    long changedHere = 0;
    for (int y = 0; y < kDotsHigh; ++y) {
      const uchar* now = frames[i].constScanLine(y);
      // The first picture is compared with itself and so adds no changes.
      const uchar* before = i > 0 ? frames[i - 1].constScanLine(y) : now;
      for (int x = 0; x < kDotsWide; ++x) {
        const bool changed = now[x] != before[x];
        // Testing both places catches dots the box has just left as well as those it entered.
        if (i > 0 && (UnderBox(x, y, static_cast<int>(i)) || UnderBox(x, y, static_cast<int>(i) - 1))) {
          boxChanges += changed ? 1 : 0;
          ++boxDots;
        }
        if (!OnBoxPath(x, y)) {
          stillSum += now[x];
          changedHere += changed ? 1 : 0;
        }
      }
    }
    stillChanges += changedHere;
    if (i > 0)
      f.maxStillChanged =
          std::max(f.maxStillChanged, static_cast<double>(changedHere) / static_cast<double>(stillDots));
  }
  // A single picture has no pairs; 1 avoids dividing by zero.
  const auto pairs = static_cast<double>(std::max<size_t>(frames.size() - 1, 1));
  f.stillChanged = static_cast<double>(stillChanges) / static_cast<double>(stillDots) / pairs;
  f.boxChanged = boxDots == 0 ? 0 : static_cast<double>(boxChanges) / static_cast<double>(boxDots);
  f.stillMean =
      static_cast<double>(stillSum) / static_cast<double>(stillDots) / static_cast<double>(frames.size());
  return f;
}

}  // namespace pv::test
