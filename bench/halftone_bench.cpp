// The halftone methods on natural pictures: quality as the eye sees it, speed, and stillness across
// frames, in one run.
//
// Pictures: the 18 photographs among the data pictures of Debian's python3-skimage (which
// scripts/install-deps installs), or every PNG and JPEG of PV_HALFTONE_PICTURES, each made into a
// continuous-grey 160 x 54
// target: BT.601 luma, the centre part of the panel's shape, area-resampled. Every method turns the
// same target (a Grayscale8 plane, as the mono conversion's value plane) into the four panel greys.
//
// Quality (BM_Quality, one iteration): the eye-filtered PSNR of tests/support/eye_error (both
// pictures blurred by a Gaussian of sigma 1.0 and 1.5 dots), the mean over the pictures, and the
// dots shown at neither of the two greys around their target. Arguments: the method's list index,
// 1 for serpentine, the eye width in tenths of a dot (the optimised method's; 0: its default).
// BM_DbsReference: plain multi-level direct binary search, every dot free to take any grey,
// started from Floyd-Steinberg and run until a pass changes nothing, for the eye width given.
//
// Speed (BM_Frame): one frame on one thread; arguments the method and the panel width (the height
// keeps the panel's shape), Floyd-Steinberg of the same frame the baseline.
// Stillness (BM_StableRun): 90 frames of a still, textured picture with light noise (each frame,
// about 0.1 % of the dots change their grey by 4 to 8); counters: the share of the still dots
// (those whose grey did not change from the frame before) that change, the mean and the worst
// frame, and the time per frame.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "imaging/dither_choice.h"
#include "imaging/kernels/dither.h"
#include "imaging/kernels/dither_search.h"
#include "imaging/kernels/dither_stable.h"
#include "support/eye_error.h"

namespace {

const QList<QRgb> kGreys = {qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)};
constexpr int kPanelW = 160, kPanelH = 54;

QString PictureFolder() {
  const QByteArray given = qgetenv("PV_HALFTONE_PICTURES");
  return given.isEmpty() ? QStringLiteral("/usr/lib/python3/dist-packages/skimage/data")
                         : QString::fromLocal8Bit(given);
}

// BT.601 luma of the centre part of `picture` of the shape w x h, each dot the mean over the
// source area it covers (parts of source pixels weighted by their share).
QImage TargetOf(const QImage& picture, int w, int h) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const double sw = rgb.width(), sh = rgb.height();
  double cw = sw, ch = sw * h / w;
  if (ch > sh) {
    ch = sh;
    cw = sh * w / h;
  }
  const double left = (sw - cw) / 2, top = (sh - ch) / 2;
  std::vector<double> luma(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      luma[static_cast<size_t>(y) * static_cast<size_t>(rgb.width()) + static_cast<size_t>(x)] =
          0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x]);
  }
  QImage target(w, h, QImage::Format_Grayscale8);
  const double fx = cw / w, fy = ch / h;
  for (int ty = 0; ty < h; ++ty)
    for (int tx = 0; tx < w; ++tx) {
      const double x0 = left + tx * fx, x1 = x0 + fx, y0 = top + ty * fy, y1 = y0 + fy;
      double sum = 0, area = 0;
      for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)) && y < rgb.height(); ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)) && x < rgb.width(); ++x) {
          const double a = (std::min<double>(x + 1, x1) - std::max<double>(x, x0)) *
                           (std::min<double>(y + 1, y1) - std::max<double>(y, y0));
          sum += a * luma[static_cast<size_t>(y) * static_cast<size_t>(rgb.width()) + static_cast<size_t>(x)];
          area += a;
        }
      target.scanLine(ty)[tx] = static_cast<uchar>(std::clamp(std::lround(sum / area), 0L, 255L));
    }
  return target;
}

struct Picture {
  QString name;
  QImage full;
  QImage target;
};

// The photographs among python3-skimage's data pictures (its masks, label maps, test patterns and
// pictures smaller than the panel left out); with PV_HALFTONE_PICTURES, every PNG and JPEG there.
const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = [] {
    std::vector<Picture> found;
    const QDir folder(PictureFolder());
    QStringList names{QStringLiteral("astronaut.png"),
                      QStringLiteral("brick.png"),
                      QStringLiteral("camera.png"),
                      QStringLiteral("cell.png"),
                      QStringLiteral("chelsea.png"),
                      QStringLiteral("clock_motion.png"),
                      QStringLiteral("coffee.png"),
                      QStringLiteral("coins.png"),
                      QStringLiteral("grass.png"),
                      QStringLiteral("gravel.png"),
                      QStringLiteral("hubble_deep_field.jpg"),
                      QStringLiteral("ihc.png"),
                      QStringLiteral("moon.png"),
                      QStringLiteral("motorcycle_left.png"),
                      QStringLiteral("page.png"),
                      QStringLiteral("retina.jpg"),
                      QStringLiteral("rocket.jpg"),
                      QStringLiteral("text.png")};
    if (!qEnvironmentVariableIsEmpty("PV_HALFTONE_PICTURES"))
      names = folder.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
      const QImage picture(folder.filePath(name));
      if (picture.isNull() || picture.width() < kPanelW || picture.height() < kPanelH) continue;
      found.push_back({name, picture, TargetOf(picture, kPanelW, kPanelH)});
    }
    return found;
  }();
  return pictures;
}

float EyeOf(const benchmark::State& state) {
  return state.range(2) == 0 ? pv::kDefaultEyeSigma : static_cast<float>(state.range(2)) / 10.0f;
}

void Score(benchmark::State& state, const std::vector<QImage>& made) {
  const std::vector<Picture>& pictures = Pictures();
  double s10 = 0, s15 = 0;
  int off = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    s10 += pv::test::EyeFilteredPsnr(made[i], pictures[i].target, 1.0);
    s15 += pv::test::EyeFilteredPsnr(made[i], pictures[i].target, 1.5);
    off += pv::test::DotsOffTheirPair(made[i], pictures[i].target, kGreys);
  }
  const double n = static_cast<double>(pictures.size());
  state.counters["psnr_s10"] = s10 / n;
  state.counters["psnr_s15"] = s15 / n;
  state.counters["off_pair"] = off;
  state.counters["pictures"] = n;
}

bool HavePictures(benchmark::State& state) {
  if (!Pictures().empty()) return true;
  state.SkipWithError("no pictures (install python3-skimage or set PV_HALFTONE_PICTURES)");
  return false;
}

void BM_Quality(benchmark::State& state) {
  if (!HavePictures(state)) return;
  const pv::DitherChoice choice{pv::DitherMethodAt(static_cast<int>(state.range(0))), state.range(1) != 0,
                                false, EyeOf(state)};
  std::vector<QImage> made;
  for (auto _ : state) {
    made.clear();
    for (const Picture& p : Pictures())
      made.push_back(pv::kernels::reduceToPalette(p.target, kGreys, choice));
  }
  Score(state, made);
}

// The reference: every dot may take any of the four greys.
void BM_DbsReference(benchmark::State& state) {
  if (!HavePictures(state)) return;
  const float sigma = static_cast<float>(state.range(0)) / 10.0f;
  std::vector<QImage> made;
  double passes = 0;
  for (auto _ : state) {
    made.clear();
    passes = 0;
    for (const Picture& p : Pictures()) {
      const QImage start = pv::kernels::reduceToPalette(p.target, kGreys, pv::DitherMethod::kFloydSteinberg);
      pv::kernels::LevelSearch s;
      s.width = kPanelW;
      s.height = kPanelH;
      s.sigma = sigma;
      s.maxPasses = 1000;
      s.levels = {0, 85, 170, 255};
      for (int y = 0; y < kPanelH; ++y)
        for (int x = 0; x < kPanelW; ++x) {
          s.target.push_back(p.target.constScanLine(y)[x]);
          s.dots.push_back(static_cast<uint8_t>(start.pixelIndex(x, y)));
        }
      s.low.assign(s.dots.size(), 0);
      s.high.assign(s.dots.size(), 3);
      passes += pv::kernels::SearchLevels(s);
      QImage out = start.copy();
      for (int y = 0; y < kPanelH; ++y)
        for (int x = 0; x < kPanelW; ++x) out.setPixel(x, y, s.dots[static_cast<size_t>(y * kPanelW + x)]);
      made.push_back(out);
    }
  }
  Score(state, made);
  state.counters["passes"] = passes / static_cast<double>(Pictures().size());
}

void BM_Frame(benchmark::State& state) {
  if (!HavePictures(state)) return;
  const int w = static_cast<int>(state.range(1));
  const int h = w * kPanelH / kPanelW;
  const QImage target = TargetOf(Pictures().front().full, w, h);
  const pv::DitherChoice choice = pv::DitherMethodAt(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pv::kernels::reduceToPalette(target, kGreys, choice));
  state.counters["dots"] = w * h;
  state.counters["ns_per_dot"] =
      benchmark::Counter(static_cast<double>(w * h),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The 90 frames of a still picture with light noise, and the still dots of each.
struct NoisyRun {
  std::vector<QImage> frames;
  NoisyRun() {
    const QImage base = Pictures().front().target;
    std::mt19937 random(7);
    const int dots = kPanelW * kPanelH;
    for (int f = 0; f < 90; ++f) {
      QImage frame = base.copy();
      for (int n = 0; n < dots / 1000; ++n) {
        const int x = static_cast<int>(random() % kPanelW), y = static_cast<int>(random() % kPanelH);
        const int change = 4 + static_cast<int>(random() % 5);
        uchar& v = frame.scanLine(y)[x];
        v = static_cast<uchar>(v + change <= 255 ? v + change : v - change);
      }
      frames.push_back(frame);
    }
  }
};

void BM_StableRun(benchmark::State& state) {
  if (!HavePictures(state)) return;
  static const NoisyRun run;
  const pv::DitherChoice choice{pv::DitherMethodAt(static_cast<int>(state.range(0))), false,
                                state.range(1) != 0};
  std::vector<QImage> made(run.frames.size());
  for (auto _ : state) {
    pv::kernels::StableDitherMemory memory;
    for (size_t i = 0; i < run.frames.size(); ++i)
      made[i] = choice.stable ? pv::kernels::reduceToPaletteStable(run.frames[i], kGreys, choice, memory)
                              : pv::kernels::reduceToPalette(run.frames[i], kGreys, choice);
  }
  double sum = 0, worst = 0;
  for (size_t i = 1; i < made.size(); ++i) {
    int still = 0, changed = 0;
    for (int y = 0; y < kPanelH; ++y)
      for (int x = 0; x < kPanelW; ++x) {
        if (std::abs(run.frames[i].constScanLine(y)[x] - run.frames[i - 1].constScanLine(y)[x]) > 3) continue;
        ++still;
        if (made[i].pixelIndex(x, y) != made[i - 1].pixelIndex(x, y)) ++changed;
      }
    const double share = 100.0 * changed / still;
    sum += share;
    worst = std::max(worst, share);
  }
  state.counters["still_pct"] = sum / static_cast<double>(made.size() - 1);
  state.counters["still_max_pct"] = worst;
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(made.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void AllMethods(benchmark::internal::Benchmark* b) {
  for (const pv::DitherMethodEntry& entry : pv::kDitherMethods)
    for (int serpentine : {0, 1})
      if (serpentine == 0 || entry.diffusion) b->Args({static_cast<int>(entry.method), serpentine, 0});
  for (int eye : {10, 11, 12, 13, 15}) b->Args({static_cast<int>(pv::DitherMethod::kOptimised), 0, eye});
  b->ArgNames({"method", "serpentine", "eye"})->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Quality)->Apply(AllMethods);
BENCHMARK(BM_DbsReference)->Arg(10)->Arg(15)->ArgName("eye")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame)
    ->ArgNames({"method", "width"})
    ->Args({static_cast<int>(pv::DitherMethod::kFloydSteinberg), 160})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 80})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 160})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 320})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 640})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StableRun)
    ->ArgNames({"method", "stable"})
    ->Args({static_cast<int>(pv::DitherMethod::kBurkes), 0})
    ->Args({static_cast<int>(pv::DitherMethod::kBurkes), 1})
    ->Args({static_cast<int>(pv::DitherMethod::kFloydSteinberg), 1})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 0})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
