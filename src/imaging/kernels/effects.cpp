/*
 * Changes a picture in place: brightness, contrast, inversion, sharpening or softening, and median
 * smoothing. Each operation returns true at once for a null picture; otherwise prepare first
 * leaves it as RGB32 or Grayscale8 with data of its own, or reports failure. The tone changes
 * build a 256-entry table for applyTable, while the neighbourhood filters split the picture into
 * channel planes, filter each plane into a spare buffer and join them again. Colour channels are
 * handled independently of each other.
 */
#include "imaging/kernels/effects.h"

#include "imaging/picture_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pv::kernels {

namespace {

// RGB32 and Grayscale8 are worked on as they are; anything else becomes RGB32. A picture shared
// with another copy gets data of its own first. False, the picture unchanged, when memory runs out.
bool prepare(QImage& picture) {
  QImage ready = picture;
  if (ready.format() != QImage::Format_RGB32 && ready.format() != QImage::Format_Grayscale8)
    ready = ConvertPicture(picture, QImage::Format_RGB32);
  else if (!picture.isDetached())
    ready = CopyPicture(picture);
  // The caller's picture is replaced only once the new data exists, which lets every operation
  // return false with its input intact.
  if (ready.isNull()) return false;
  picture = std::move(ready);
  return true;
}

// One table serves all the channels, so grey pixels stay grey in an RGB32 picture.
bool applyTable(QImage& picture, const std::array<uchar, 256>& table) {
  if (!prepare(picture)) return false;
  const int w = picture.width();
  for (int y = 0; y < picture.height(); ++y) {
    if (picture.format() == QImage::Format_Grayscale8) {
      uchar* p = picture.scanLine(y);
      for (int x = 0; x < w; ++x) p[x] = table[p[x]];
    } else {
      auto* p = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < w; ++x)
        p[x] = qRgb(table[static_cast<size_t>(qRed(p[x]))], table[static_cast<size_t>(qGreen(p[x]))],
                    table[static_cast<size_t>(qBlue(p[x]))]);
    }
  }
  return true;
}

inline uchar clampByte(long v) { return static_cast<uchar>(std::clamp(v, 0L, 255L)); }

// Rounds halves away from zero so that opposite strengths act symmetrically: 3 / 2 gives 2 and -3
// / 2 gives -2. The divisor must be positive.
inline int roundDiv(int numerator, int divisor) {
  return numerator >= 0 ? (numerator + divisor / 2) / divisor : -((-numerator + divisor / 2) / divisor);
}

// The picture as separate channel planes (1 for grey, 3 for RGB32) and back.
struct Planes {
  int width = 0, height = 0;
  // Each plane holds width * height bytes with no padding between rows.
  std::vector<std::vector<uchar>> channel;
};

Planes split(const QImage& picture) {
  Planes planes;
  planes.width = picture.width();
  planes.height = picture.height();
  const bool grey = picture.format() == QImage::Format_Grayscale8;
  const size_t n = static_cast<size_t>(planes.width) * static_cast<size_t>(planes.height);
  planes.channel.assign(grey ? 1 : 3, std::vector<uchar>(n));
  for (int y = 0; y < planes.height; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(planes.width);
    if (grey) {
      // Copied row by row because the picture's scan lines may be padded while the planes are not.
      std::copy_n(picture.constScanLine(y), planes.width, planes.channel[0].begin() + static_cast<long>(row));
      continue;
    }
    const auto* p = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < planes.width; ++x) {
      planes.channel[0][row + static_cast<size_t>(x)] = static_cast<uchar>(qRed(p[x]));
      planes.channel[1][row + static_cast<size_t>(x)] = static_cast<uchar>(qGreen(p[x]));
      planes.channel[2][row + static_cast<size_t>(x)] = static_cast<uchar>(qBlue(p[x]));
    }
  }
  return planes;
}

// The picture must have the size and format the planes were split from, since the number of planes
// alone decides how its rows are written.
void join(const Planes& planes, QImage& picture) {
  for (int y = 0; y < planes.height; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(planes.width);
    if (planes.channel.size() == 1) {
      std::copy_n(planes.channel[0].begin() + static_cast<long>(row), planes.width, picture.scanLine(y));
      continue;
    }
    auto* p = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < planes.width; ++x)
      p[x] = qRgb(planes.channel[0][row + static_cast<size_t>(x)],
                  planes.channel[1][row + static_cast<size_t>(x)],
                  planes.channel[2][row + static_cast<size_t>(x)]);
  }
}

// Column indices x - r .. x + r clamped to the picture, for every x.
std::vector<int> clampedIndex(int length, int radius) {
  // For length 4 and radius 1 the result is 0, 0, 1, 2, 3, 3, so filters repeat the edge pixels
  // and need no border case. Entry x + k stands for position x - radius + k. The length must be at
  // least 1.
  std::vector<int> index(static_cast<size_t>(length + 2 * radius));
  for (int i = -radius; i < length + radius; ++i)
    index[static_cast<size_t>(i + radius)] = std::clamp(i, 0, length - 1);
  return index;
}

}  // namespace

bool adjustIntensity(QImage& picture, int strength) {
  strength = std::clamp(strength, -1000, 1000);
  if (strength == 0 || picture.isNull()) return true;
  // Full strength shifts by 128 levels; a strength of 100 gives 12.8, rounded to 13, and -100
  // gives -13.
  const int offset = roundDiv(128 * strength, 1000);
  std::array<uchar, 256> table{};
  for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = clampByte(v + offset);
  return applyTable(picture, table);
}

bool adjustContrast(QImage& picture, int strength) {
  strength = std::clamp(strength, -1000, 1000);
  if (strength == 0 || picture.isNull()) return true;
  // The factor doubles every 500 steps, so it runs from 1/4 to 4 and cannot reach zero or turn
  // negative. Level 128 stays fixed: at strength 500, 160 becomes 128 + 32 * 2 = 192.
  const double factor = std::exp2(strength / 500.0);
  std::array<uchar, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[static_cast<size_t>(v)] = clampByte(std::lround(128.0 + (v - 128) * factor));
  return applyTable(picture, table);
}

bool invertPicture(QImage& picture) {
  if (picture.isNull()) return true;
  std::array<uchar, 256> table{};
  // No value is clamped, so inverting twice restores the levels.
  for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = static_cast<uchar>(255 - v);
  return applyTable(picture, table);
}

bool sharpenPicture(QImage& picture, int strength) {
  strength = std::clamp(strength, -1000, 1000);
  if (strength == 0 || picture.isNull()) return true;
  if (!prepare(picture)) return false;
  Planes planes = split(picture);
  const int w = planes.width, h = planes.height;
  const std::vector<int> xs = clampedIndex(w, 1);
  const std::vector<int> ys = clampedIndex(h, 1);
  const int divisor = strength > 0 ? 8000 : 16000;  // amount n / 500 up, -n / 1000 down, blur x 16
  std::vector<uchar> out(planes.channel[0].size());
  for (auto& channel : planes.channel) {
    const uchar* c = channel.data();
    for (int y = 0; y < h; ++y) {
      const uchar* up = c + static_cast<size_t>(ys[static_cast<size_t>(y)]) * static_cast<size_t>(w);
      const uchar* mid = c + static_cast<size_t>(y) * static_cast<size_t>(w);
      const uchar* down = c + static_cast<size_t>(ys[static_cast<size_t>(y) + 2]) * static_cast<size_t>(w);
      uchar* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (int x = 0; x < w; ++x) {
        const auto l = static_cast<size_t>(xs[static_cast<size_t>(x)]);
        const auto r = static_cast<size_t>(xs[static_cast<size_t>(x) + 2]);
        const auto m = static_cast<size_t>(x);
        // The weights 1 2 1, 2 4 2, 1 2 1 add up to 16. The sum is left undivided so that rounding
        // happens only once, in the step below.
        const int blur16 =
            up[l] + 2 * up[m] + up[r] + 2 * (mid[l] + 2 * mid[m] + mid[r]) + down[l] + 2 * down[m] + down[r];
        const int v = mid[m];
        // With v = 100 and a blurred value of 90 the difference is 1600 - 1440 = 160. Strength 500
        // adds 80000 / 8000 = 10, giving 110; strength -1000 subtracts 10, which is the blur
        // itself. Flat areas have a difference of 0 and do not change. The product stays within
        // 1000 * 4080, well inside an int.
        dst[x] = clampByte(v + roundDiv(strength * (16 * v - blur16), divisor));
      }
    }
    // Results go to a separate buffer because later pixels still need the unfiltered neighbours.
    // After the swap `out` holds the old plane, which the next channel overwrites completely.
    channel.swap(out);
  }
  join(planes, picture);
  return true;
}

bool medianFilter(QImage& picture, int neighbourhood) {
  if (neighbourhood < 3 || picture.isNull()) return true;
  // Even sizes go up to the next odd one, 4 becoming 5, so the window is centred on its pixel and
  // has a single middle value. The cost per pixel grows with the square of this size, which is
  // capped at 15.
  neighbourhood = std::min(15, neighbourhood | 1);
  const int radius = neighbourhood / 2;
  if (!prepare(picture)) return false;
  Planes planes = split(picture);
  const int w = planes.width, h = planes.height;
  const std::vector<int> xs = clampedIndex(w, radius);
  const std::vector<int> ys = clampedIndex(h, radius);
  const size_t count = static_cast<size_t>(neighbourhood) * static_cast<size_t>(neighbourhood);
  std::vector<uchar> window(count);
  std::vector<uchar> out(planes.channel[0].size());
  for (auto& channel : planes.channel) {
    const uchar* c = channel.data();
    for (int y = 0; y < h; ++y) {
      uchar* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (int x = 0; x < w; ++x) {
        size_t n = 0;
        for (int dy = 0; dy < neighbourhood; ++dy) {
          // ys is offset by the radius, so y + dy selects row y - radius + dy, clamped to the
          // picture.
          const uchar* row =
              c + static_cast<size_t>(ys[static_cast<size_t>(y + dy)]) * static_cast<size_t>(w);
          for (int dx = 0; dx < neighbourhood; ++dx)
            window[n++] = row[static_cast<size_t>(xs[static_cast<size_t>(x + dx)])];
        }
        // Only the middle element has to be in its sorted place, index 4 of 9 for a 3x3 window, so
        // a full sort is avoided. The order left behind does not matter because the window is
        // refilled for each pixel.
        std::nth_element(window.begin(), window.begin() + static_cast<long>(count / 2), window.end());
        dst[x] = window[count / 2];
      }
    }
    channel.swap(out);
  }
  join(planes, picture);
  return true;
}

}  // namespace pv::kernels
