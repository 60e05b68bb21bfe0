// Animated preview export of 90 mono frames (160 x 54, Burkes-dithered moving gradients) at scale 4
// (640 x 216 pixels a frame), to GIF and APNG files, against two baselines on the same frames:
// scaling them into raw RGB in memory, and writing them as 90 PNG pictures with QImageWriter.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <vector>

#include "colour/colour_conversion.h"
#include "export/preview_export.h"
#include "imaging/lead.h"

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kFrames = 90;
constexpr int kScale = 4;

// Builds the frames on the first call and hands out the same list from then on, so the exports and
// both baselines work on identical pictures.
const std::vector<QImage>& MonoFrames() {
  static const std::vector<QImage> frames = [] {
    std::vector<QImage> out;
    pv::TLEAD work;
    for (int i = 0; i < kFrames; ++i) {
      QImage img(160, 54, QImage::Format_RGB32);
      // Red moves on by 3 levels a frame and green by 1, each wrapping at 256: at x = 100, frame
      // 20 gives 200 + 60 = 260, stored as 4.
      for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 160; ++x) img.setPixel(x, y, qRgb((x * 2 + i * 3) % 256, (y * 4 + i) % 256, 96));
      work.setBitmap(img);
      // Converts in place: the mono picture replaces the gradient in work and is read back from
      // there.
      pv::ToMonochrome(work, pv::DitherChoice{});
      out.push_back(work.bitmap());
    }
    return out;
  }();
  return frames;
}

const std::array<QRgb, 4> kRamp = pv::ColourRamp(48, pv::PanelGeometry{});

// The request is filled before the timed loop, and each iteration writes the same path again.
void BM_Export(benchmark::State& state, const QString& name, pv::ExportLook look) {
  QTemporaryDir dir;
  pv::ExportRequest request;
  request.frames = MonoFrames();
  request.ramp = kRamp;
  request.scale = kScale;
  request.look = look;
  request.path = dir.filePath(name);
  for (auto _ : state) {
    const pv::ExportResult r = pv::ExportAnimation(request);
    if (!r.ok()) state.SkipWithError(qPrintable(r.text));
  }
  // Reads the size of the last iteration's file, which must happen before dir goes out of scope
  // and deletes its folder.
  state.counters["bytes"] = static_cast<double>(QFileInfo(request.path).size());
}
// Process CPU time also counts threads other than the benchmark's own, while wall time decides the
// iteration count.
BENCHMARK_CAPTURE(BM_Export, gif_plain, u"a.gif"_s, pv::ExportLook::kPlain)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, gif_dots, u"b.gif"_s, pv::ExportLook::kDots)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, apng_plain, u"a.png"_s, pv::ExportLook::kPlain)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, apng_dots, u"b.png"_s, pv::ExportLook::kDots)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The frames shown in the ramp and scaled by Qt, as raw RGB in memory.
QImage Shown(const QImage& mono) {
  // Recolours a copy, so the shared frames keep their greys. Only the colour table changes: dots
  // of index i take ramp colour i.
  QImage shown = mono.copy();
  for (int i = 0; i < 4; ++i) shown.setColor(i, kRamp[static_cast<size_t>(i)]);
  // Fast transformation repeats dots without blending, so each becomes a 4 x 4 block.
  return shown.convertToFormat(QImage::Format_RGB888)
      .scaled(mono.width() * kScale, mono.height() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void BM_BaselineRawRgb(benchmark::State& state) {
  QByteArray raw;
  for (auto _ : state) {
    raw.clear();
    for (const QImage& mono : MonoFrames()) {
      const QImage rgb = Shown(mono);
      // A row is 640 x 3 = 1920 bytes, a multiple of 4, so no padding is included; a frame adds
      // 1920 x 216 = 414720 bytes.
      raw.append(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes());
    }
    benchmark::DoNotOptimize(raw.data());
  }
  state.counters["bytes"] = static_cast<double>(raw.size());
}
BENCHMARK(BM_BaselineRawRgb)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_BaselinePngs(benchmark::State& state) {
  qint64 bytes = 0;
  for (auto _ : state) {
    // Restarted each iteration, so the counter gives one set of 90 pictures rather than a running
    // sum.
    bytes = 0;
    for (const QImage& mono : MonoFrames()) {
      QBuffer buffer;
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "png");
      writer.write(Shown(mono));
      bytes += buffer.size();
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BaselinePngs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
