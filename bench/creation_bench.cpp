// Creating a 90-frame run on the default 160 x 54 panel from two 203 x 55 input frames, by each
// family that builds frames dot by dot or band by band, against storing 90 copies of one frame.
#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>
#include <vector>

#include "cut/animation.h"

namespace {

using pv::TLEAD;

constexpr int kPanelW = 160;
constexpr int kPanelH = 54;
constexpr int kFrames = 90;

QImage Gradient(int w, int h, int phase) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 3 + phase) % 256, (y * 5 + phase) % 256, 128));
  return img;
}

struct Setup {
  TLEAD colour, mono, grWk, wk1, wk2, wkCom;
  pv::OutputLists out{colour, mono, grWk};
  pv::CreationWork work{wk1, wk2, wkCom};
  std::vector<std::unique_ptr<TLEAD>> inputs;
  pv::FrameRect start = pv::InitialCut(pv::PanelGeometry{}, pv::kStartCut);
  pv::FrameRect end = pv::InitialCut(pv::PanelGeometry{}, pv::kEndCut);
  pv::FrameSelector select = [this](int i) -> TLEAD& { return *inputs.at(static_cast<size_t>(i)); };

  Setup() {
    for (int i = 0; i < 2; ++i) {
      inputs.push_back(std::make_unique<TLEAD>());
      // Input frames as the loader stores them: 3 bytes a dot.
      inputs.back()->setBitmap(Gradient(203, 55, i * 90).convertToFormat(QImage::Format_RGB888));
    }
    end.FrameNo = 2;
  }
  void Clear() {
    colour.clearBitmapList();
    mono.clearBitmapList();
  }
};

// The benchmark's argument is the dithering choice: 0 Burkes (the start-up choice), 2 nearest grey.
void BM_Store90CopiesBaseline(benchmark::State& state) {
  const pv::DitherChoice dither = pv::DitherMethodAt(static_cast<int>(state.range(0)));
  Setup s;
  TLEAD frame;
  frame.setBitmap(Gradient(kPanelW, kPanelH, 0));
  TLEAD black;
  black.createBitmap(kPanelW, kPanelH, 24);
  for (auto _ : state) {
    s.Clear();
    for (int i = 0; i < kFrames; ++i) pv::StoreOutputFrame(s.out, frame, black, i, dither);
    benchmark::DoNotOptimize(s.mono.bitmapListCount());
  }
}

// Arguments: the dithering choice, and for BM_Dissolve90Threads the mono conversion's threads
// (0: one per core, the creation's own setting).
void Create(benchmark::State& state, int method, int threads = 0) {
  const pv::DitherChoice dither = pv::DitherMethodAt(static_cast<int>(state.range(0)));
  Setup s;
  for (auto _ : state) {
    s.Clear();
    pv::DissolveRandom random;
    const pv::CreationRequest request{s.start, s.end, kFrames, method, dither, kPanelW, kPanelH, threads};
    benchmark::DoNotOptimize(pv::CreateAnimation(request, s.select, s.work, s.out, random));
  }
  if (s.mono.bitmapListCount() != kFrames) state.SkipWithError("wrong number of frames");
}

void BM_Dissolve90(benchmark::State& state) { Create(state, 2); }
void BM_WipeDown90(benchmark::State& state) { Create(state, 4); }
void BM_WipeRight90(benchmark::State& state) { Create(state, 6); }
void BM_Dissolve90Threads(benchmark::State& state) { Create(state, 2, static_cast<int>(state.range(1))); }

BENCHMARK(BM_Store90CopiesBaseline)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dissolve90)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WipeDown90)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WipeRight90)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dissolve90Threads)
    ->ArgNames({"dither", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 1})
    ->Args({static_cast<int>(pv::DitherMethod::kOptimised), 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
