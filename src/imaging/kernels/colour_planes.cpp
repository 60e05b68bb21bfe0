/*
 * Splits a picture into three 8-bit planes (RGB, HSV or HLS), joins such planes again and
 * equalizes the levels of a picture. Hue is plane 0 in both hue models, followed by saturation and
 * value for HSV, but lightness and saturation for HLS. Splitting works in exact integers, joining
 * in floating point through one shared hue routine. A colour picture is equalized by splitting it
 * to HLS, equalizing the lightness and joining it again. Failure is passed along as null pictures.
 */
#include "imaging/kernels/colour_planes.h"

#include "imaging/picture_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace pv::kernels {

namespace {

// Rounded quotient of non-negative integers (32-bit: every quotient here has a numerator below
// 2^20).
inline int roundedQuotient(int numerator, int denominator) {
  // Adds half the denominator before dividing, so halves go up: 7 / 2 gives 16 / 4 = 4. The
  // denominator must be positive.
  return (2 * numerator + denominator) / (2 * denominator);
}

// Hue on the wrapping 0..255 scale: round(h * 256 / 360) mod 256, computed exactly in integers.
inline int hueByte(int r, int g, int b, int mx, int mn) {
  const int d = mx - mn;
  // Greys have no hue and get 0; this also keeps the division below from a zero denominator.
  if (d == 0) return 0;
  int sixths;  // hue / 60 degrees, times d
  if (mx == r)
    sixths = g - b;  // -d..d
  else if (mx == g)
    sixths = 2 * d + (b - r);
  else
    sixths = 4 * d + (r - g);
  // Reds with more blue than green come out negative and are moved up by a full turn.
  if (sixths < 0) sixths += 6 * d;
  // The mask closes the circle: for 255, 0, 1 the steps give -1, then 1529, which rounds to 256
  // and becomes 0. Pure blue gives 1020 of 1530 and so 171.
  return roundedQuotient(sixths * 256, 6 * d) & 0xFF;
}

// RGB from hue (0..255 scale), chroma c and offset m, all channel values in 0..255.
inline QRgb fromHueChroma(int hue, double c, double m) {
  // The whole part picks one of six sectors. Hue 255 gives 5.98, so the default case is sector 5.
  const double h = hue * 6.0 / 256.0;  // 0..6
  // The middle channel rises and falls between 0 and c within each pair of sectors. Hue 171 gives
  // h = 4.008 and, with c = 255, x = 2: pure blue comes back as 2, 0, 255, because the hue was
  // rounded to a byte.
  const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    default:
      r = c;
      b = x;
      break;
  }
  auto channel = [m](double v) { return std::clamp(static_cast<int>(std::lround(v + m)), 0, 255); };
  return qRgb(channel(r), channel(g), channel(b));
}

// Reads the dots of one row as r, g, b: RGB32 (one QRgb a dot) or RGB888 (R, G, B bytes).
struct Rgb32Row {
  static void read(const uchar* row, int x, int& r, int& g, int& b) {
    const QRgb c = reinterpret_cast<const QRgb*>(row)[x];
    r = qRed(c);
    g = qGreen(c);
    b = qBlue(c);
  }
};

struct Rgb888Row {
  static void read(const uchar* row, int x, int& r, int& g, int& b) {
    const uchar* p = row + 3 * x;
    r = p[0];
    g = p[1];
    b = p[2];
  }
};

template <typename Row>
void separateRows(const QImage& in, PlaneModel model, ColourPlanes& planes) {
  const int w = in.width();
  for (int y = 0; y < in.height(); ++y) {
    const uchar* src = in.constScanLine(y);
    uchar* p0 = planes[0].scanLine(y);
    uchar* p1 = planes[1].scanLine(y);
    uchar* p2 = planes[2].scanLine(y);
    for (int x = 0; x < w; ++x) {
      int r = 0, g = 0, b = 0;
      Row::read(src, x, r, g, b);
      if (model == PlaneModel::Rgb) {
        p0[x] = static_cast<uchar>(r);
        p1[x] = static_cast<uchar>(g);
        p2[x] = static_cast<uchar>(b);
        continue;
      }
      const int mx = std::max({r, g, b});
      const int mn = std::min({r, g, b});
      const int d = mx - mn;
      p0[x] = static_cast<uchar>(hueByte(r, g, b, mx, mn));
      if (model == PlaneModel::Hsv) {
        // Black has no saturation and would divide by zero. For 200, 100, 50 the result is 255 *
        // 150 / 200, rounded to 191.
        p1[x] = static_cast<uchar>(mx == 0 ? 0 : roundedQuotient(255 * d, mx));
        p2[x] = static_cast<uchar>(mx);
      } else {
        const int sum = mx + mn;
        p1[x] = static_cast<uchar>((sum + 1) / 2);
        // The largest spread possible at this lightness. It is 0 only for black and white, where d
        // is 0 too and the division is skipped. For 200, 100, 50 the sum is 250, lightness 125 and
        // saturation 255 * 150 / 250 = 153.
        const int den = sum <= 255 ? sum : 510 - sum;
        p2[x] = static_cast<uchar>(d == 0 ? 0 : roundedQuotient(255 * d, den));
      }
    }
  }
}

}  // namespace

ColourPlanes separatePlanes(const QImage& source, PlaneModel model) {
  ColourPlanes planes;
  if (source.isNull()) return planes;
  // Only these two layouts have a row reader; other formats are converted first.
  const bool direct = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_RGB888;
  const QImage in = direct ? source : ConvertPicture(source, QImage::Format_RGB32);
  if (in.isNull()) return {};
  for (QImage& p : planes) {
    p = NewPicture(in.width(), in.height(), QImage::Format_Grayscale8);
    // One failed plane empties the whole result, so callers need to test only the first plane.
    if (p.isNull()) return {};
  }
  if (in.format() == QImage::Format_RGB888)
    separateRows<Rgb888Row>(in, model, planes);
  else
    separateRows<Rgb32Row>(in, model, planes);
  return planes;
}

QImage mergePlanes(const ColourPlanes& planes, PlaneModel model) {
  for (const QImage& p : planes)
    if (p.isNull() || p.size() != planes[0].size()) return {};
  std::array<QImage, 3> grey;
  for (size_t i = 0; i < 3; ++i)
    grey[i] = planes[i].format() == QImage::Format_Grayscale8
                  ? planes[i]
                  : ConvertPicture(planes[i], QImage::Format_Grayscale8);
  for (const QImage& p : grey)
    if (p.isNull()) return {};
  const int w = grey[0].width();
  QImage out = NewPicture(w, grey[0].height(), QImage::Format_RGB32);
  if (out.isNull()) return {};
  for (int y = 0; y < out.height(); ++y) {
    const uchar* p0 = grey[0].constScanLine(y);
    const uchar* p1 = grey[1].constScanLine(y);
    const uchar* p2 = grey[2].constScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      switch (model) {
        case PlaneModel::Rgb:
          dst[x] = qRgb(p0[x], p1[x], p2[x]);
          break;
        case PlaneModel::Hsv: {
          const double v = p2[x];
          // The value is the largest channel and v - c the smallest, the reverse of the split.
          const double c = v * p1[x] / 255.0;
          dst[x] = fromHueChroma(p0[x], c, v - c);
          break;
        }
        case PlaneModel::Hls: {
          const double l = p1[x];
          // The bracket is the largest chroma at this lightness, 0 at both ends. Lightness 125 and
          // saturation 153 give 250 * 153 / 255 = 150, and the offset 125 - 75 = 50 is the
          // smallest channel of 200, 100, 50 again.
          const double c = (255.0 - std::fabs(2.0 * l - 255.0)) * p2[x] / 255.0;
          dst[x] = fromHueChroma(p0[x], c, l - c / 2.0);
          break;
        }
      }
    }
  }
  return out;
}

QImage equalizeHistogram(const QImage& source) {
  if (source.isNull()) return {};
  if (source.format() != QImage::Format_Grayscale8) {
    ColourPlanes planes = separatePlanes(source, PlaneModel::Hls);
    if (planes[0].isNull()) return {};
    // The lightness plane is 8-bit grey, so the inner call takes the grey path below. If it fails,
    // its null plane makes mergePlanes return a null picture.
    planes[1] = equalizeHistogram(planes[1]);
    return mergePlanes(planes, PlaneModel::Hls);
  }
  // Counts are 64-bit because 510 times a count passes 32 bits from about 4.2 million dots.
  std::array<int64_t, 256> histogram{};
  const int w = source.width();
  for (int y = 0; y < source.height(); ++y) {
    const uchar* in = source.constScanLine(y);
    for (int x = 0; x < w; ++x) ++histogram[in[x]];
  }
  const int64_t total = static_cast<int64_t>(w) * source.height();
  // The count of the darkest level in use, which is mapped to 0.
  int64_t cdfMin = 0;
  for (int64_t count : histogram)
    if (count != 0) {
      cdfMin = count;
      break;
    }
  // Also keeps total - cdfMin above 0 for the division below.
  if (total == cdfMin) return source;  // one level only
  std::array<uchar, 256> map{};
  int64_t cdf = 0;
  for (size_t v = 0; v < 256; ++v) {
    cdf += histogram[v];
    // Rounds 255 * (cdf - cdfMin) / (total - cdfMin). With 2, 1 and 1 dots at levels 10, 20 and
    // 30, cdfMin is 2 and total 4, so the levels become 0, 512 / 4 = 128 and 1022 / 4 = 255.
    // Levels below the darkest one have a negative difference and get 0.
    map[v] = static_cast<uchar>(
        cdf <= cdfMin ? 0 : (510 * (cdf - cdfMin) + (total - cdfMin)) / (2 * (total - cdfMin)));
  }
  QImage out = NewPicture(source.width(), source.height(), QImage::Format_Grayscale8);
  if (out.isNull()) return {};
  for (int y = 0; y < source.height(); ++y) {
    const uchar* in = source.constScanLine(y);
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = map[in[x]];
  }
  return out;
}

}  // namespace pv::kernels
