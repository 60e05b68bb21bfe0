#pragma once
// Colour planes: separation of a picture into three Grayscale8 planes and the way back.
//
// HSV (model 2): plane 0 hue, plane 1 saturation, plane 2 value.
//   value = max(R, G, B) exactly; saturation = round(255 (max - min) / max), 0 for black;
//   hue = round(h * 256 / 360) mod 256 for h in degrees [0, 360), 0 for greys. The hue scale wraps
//   (256 would be 360 degrees again), so the whole 0..255 range is used.
// HLS (model 3): plane 0 hue (as above), plane 1 lightness = round((max + min) / 2), plane 2
//   saturation = round(255 (max - min) / (max + min)) when lightness <= 127.5, else
//   round(255 (max - min) / (510 - max - min)); 0 for greys.
// RGB (model 0): planes red, green, blue.
// Merging rebuilds RGB32. With 8-bit hue the round trip is exact for greys and within 3 levels per
// channel for saturated colours (half a hue step is 0.7 degrees).
#include <QImage>

#include <array>

namespace pv::kernels {

enum class PlaneModel { Rgb = 0, Hsv = 2, Hls = 3 };

using ColourPlanes = std::array<QImage, 3>;

// The three planes of `source` (any format). A null source gives three null planes.
ColourPlanes separatePlanes(const QImage& source, PlaneModel model);

// The RGB32 picture of three planes (Grayscale8 or convertible to it) of one size; a null picture
// when they are missing or differ in size.
QImage mergePlanes(const ColourPlanes& planes, PlaneModel model);

// Classic histogram equalisation of a Grayscale8 picture: level v becomes
// round(255 (cdf(v) - cdf_min) / (N - cdf_min)), cdf_min being the count of the darkest level
// present. A picture of one level stays as it is. Other formats are equalised on their HLS
// lightness and returned as RGB32.
QImage equalizeHistogram(const QImage& source);

}  // namespace pv::kernels
