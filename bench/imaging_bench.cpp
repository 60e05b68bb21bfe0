// Imaging kernels against baselines measured in the same run:
//   resize 640x480 -> 160x54 (from RGB32 and from RGB888) against QImage::scaled with
//   Qt::SmoothTransformation;
//   reduce to four greys (Burkes) and HSV separation at 160x54 against a plain copy loop over the
//   same pixels;
//   every other dithering method at 160x54 against Burkes;
//   the checked, banded conversion of a loaded picture (ConvertPicture) against
//   QImage::convertToFormat, which spreads a large picture over Qt's thread pool.
#include "imaging/kernels/colour_planes.h"
#include "imaging/kernels/dither.h"
#include "imaging/kernels/resample.h"
#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <benchmark/benchmark.h>
#include <QImage>

#include <random>

namespace {

QImage Noise(int w, int h) {
  std::mt19937 gen(42);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb(gen() & 255, gen() & 255, gen() & 255);
  }
  return img;
}

// A smooth picture, closer to a photograph than noise.
QImage Gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb(x * 255 / w, y * 255 / h, (x + y) & 255);
  }
  return img;
}

const QList<QRgb> kGreys = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};

// The baseline of the panel-size kernels: every pixel read and written once.
QImage CopyLoop(const QImage& in) {
  QImage out(in.size(), QImage::Format_RGB32);
  const int w = in.width();
  for (int y = 0; y < in.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) dst[x] = src[x];
  }
  return out;
}

void BM_Resize640x480To160x54_Kernel(benchmark::State& state) {
  const QImage frame = Noise(640, 480);
  for (auto _ : state) benchmark::DoNotOptimize(pv::kernels::resizePicture(frame, 160, 54).picture);
}
BENCHMARK(BM_Resize640x480To160x54_Kernel);

// The same on a loaded picture (RGB888, 3 bytes a dot), read in place.
void BM_Resize640x480To160x54_KernelRgb888(benchmark::State& state) {
  const QImage frame = Noise(640, 480).convertToFormat(QImage::Format_RGB888);
  for (auto _ : state) benchmark::DoNotOptimize(pv::kernels::resizePicture(frame, 160, 54).picture);
}
BENCHMARK(BM_Resize640x480To160x54_KernelRgb888);

// A cut as the cut code makes it: a 474 x 160 part of a 640 x 480 input frame combined into a
// fresh 24-bit picture, then sized to the panel. Argument: 0 input frame RGB32, 1 RGB888.
void BM_CutToPanel(benchmark::State& state) {
  QImage frame = Noise(640, 480);
  if (state.range(0) == 1) frame = frame.convertToFormat(QImage::Format_RGB888);
  pv::TLEAD target;
  for (auto _ : state) {
    target.createBitmap(474, 160, 24);
    target.combine(0, 0, 474, 160, frame, 83.4, 160.2, pv::kCombineCopy);
    target.size(160, 54, 0);
    benchmark::DoNotOptimize(target.bitmap());
  }
}
BENCHMARK(BM_CutToPanel)->Arg(0)->Arg(1);

void BM_Resize640x480To160x54_QtSmooth(benchmark::State& state) {
  const QImage frame = Noise(640, 480);
  for (auto _ : state)
    benchmark::DoNotOptimize(frame.scaled(160, 54, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
BENCHMARK(BM_Resize640x480To160x54_QtSmooth);

// ColorRes(2, 16, 3, 4) as the monochrome conversion calls it: on the value plane (grey), and on
// the colour picture itself.
void ColorResBurkes(benchmark::State& state, const QImage& panel) {
  pv::TLEAD lead;
  for (int i = 0; i < 4; ++i) lead.setUserPalette(i, kGreys[i]);
  for (auto _ : state) {
    lead.setBitmap(panel);
    lead.colorRes(2, pv::kPaletteUser, pv::DitherMethod::kBurkes, 4);
    benchmark::DoNotOptimize(lead.bitmap());
  }
}

void BM_ColorResBurkes160x54ValuePlane_Kernel(benchmark::State& state) {
  ColorResBurkes(state, pv::kernels::separatePlanes(Gradient(160, 54), pv::kernels::PlaneModel::Hsv)[2]);
}
BENCHMARK(BM_ColorResBurkes160x54ValuePlane_Kernel);

void BM_ColorResBurkes160x54Rgb_Kernel(benchmark::State& state) { ColorResBurkes(state, Gradient(160, 54)); }
BENCHMARK(BM_ColorResBurkes160x54Rgb_Kernel);

// The mono conversion's reduction with each dithering method (argument: the list index; 256 added:
// serpentine) on the value plane of a 160x54 frame. Burkes (0) is the baseline.
void BM_ColorResMethod160x54ValuePlane(benchmark::State& state) {
  const QImage plane = pv::kernels::separatePlanes(Gradient(160, 54), pv::kernels::PlaneModel::Hsv)[2];
  const pv::DitherChoice code{pv::DitherMethodAt(static_cast<int>(state.range(0) & 0xFF)),
                              state.range(0) >= 256};
  pv::TLEAD lead;
  for (int i = 0; i < 4; ++i) lead.setUserPalette(i, kGreys[i]);
  for (auto _ : state) {
    lead.setBitmap(plane);
    lead.colorRes(2, pv::kPaletteUser, code, 4);
    benchmark::DoNotOptimize(lead.bitmap());
  }
}
BENCHMARK(BM_ColorResMethod160x54ValuePlane)
    ->ArgName("method")
    ->Arg(static_cast<int>(pv::DitherMethod::kBurkes))
    ->Arg(static_cast<int>(pv::DitherMethod::kFloydSteinberg))
    ->Arg(static_cast<int>(pv::DitherMethod::kAtkinson))
    ->Arg(static_cast<int>(pv::DitherMethod::kStucki))
    ->Arg(static_cast<int>(pv::DitherMethod::kSierra))
    ->Arg(static_cast<int>(pv::DitherMethod::kSierraLite))
    ->Arg(static_cast<int>(pv::DitherMethod::kBayer2))
    ->Arg(static_cast<int>(pv::DitherMethod::kBayer4))
    ->Arg(static_cast<int>(pv::DitherMethod::kBlueNoise))
    ->Arg(static_cast<int>(pv::DitherMethod::kBurkes) + 256)
    ->Arg(static_cast<int>(pv::DitherMethod::kFloydSteinberg) + 256)
    ->Arg(static_cast<int>(pv::DitherMethod::kStucki) + 256);

void BM_ColorSeparateHsv160x54_Kernel(benchmark::State& state) {
  pv::TLEAD lead;
  lead.setBitmap(Gradient(160, 54));
  for (auto _ : state) {
    lead.colorSeparate(2);
    benchmark::DoNotOptimize(lead.colorPlanes(2));
  }
}
BENCHMARK(BM_ColorSeparateHsv160x54_Kernel);

void BM_CopyLoop160x54_Baseline(benchmark::State& state) {
  const QImage panel = Gradient(160, 54);
  for (auto _ : state) benchmark::DoNotOptimize(CopyLoop(panel));
}
BENCHMARK(BM_CopyLoop160x54_Baseline);

}  // namespace

// RGB32 -> RGB888 (what the loader stores) and back (what a kernel widens), at Full HD and 4K.
void Conversion(benchmark::State& state, bool banded) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const QImage wide = Noise(w, h);
  const QImage narrow = wide.convertToFormat(QImage::Format_RGB888);
  const bool toNarrow = state.range(2) == 1;
  const QImage& from = toNarrow ? narrow : wide;
  const QImage::Format to = toNarrow ? QImage::Format_RGB32 : QImage::Format_RGB888;
  for (auto _ : state)
    benchmark::DoNotOptimize(banded ? pv::ConvertPicture(from, to) : from.convertToFormat(to));
  state.SetBytesProcessed(state.iterations() * qint64{w} * h * 3);
}
void BM_ConvertPicture_Banded(benchmark::State& state) { Conversion(state, true); }
void BM_ConvertPicture_QtConvertToFormat(benchmark::State& state) { Conversion(state, false); }
BENCHMARK(BM_ConvertPicture_Banded)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->UseRealTime();
BENCHMARK(BM_ConvertPicture_QtConvertToFormat)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->UseRealTime();

BENCHMARK_MAIN();
