// Stable dithering across frames against the plain method, in one run: a 60-frame creation by a
// fixed full-frame cut from frame 1 to frame 60 of a movie with a still, textured background and
// one moving box (tests/support/shimmer_movie), so every output frame shows its own movie frame.
//
// Argument pair: the dithering choice (0 Burkes, 1 Jarvis, 3 Bayer 8x8, 4 Floyd-Steinberg,
// 5 Atkinson, 6 Stucki, 7 Sierra, 11 blue noise, 12 optimised) and 1 for stable. The movie frames are decoded
// once beforehand, so the time is the creation's own work (cut, resample, mono conversion, store);
// BM_MonoRun times the mono conversion alone over the same 60 colour frames. Counters: the share
// of the still dots that change per frame (mean and worst pair, percent), the still dots' mean
// level, and the share of the dots under the box that change (percent).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "colour/colour_conversion.h"
#include "cut/animation.h"
#include "input/frame_store.h"
#include "support/shimmer_movie.h"

namespace {

using pv::TLEAD;

// The decoded movie frames and a creation over them.
struct Movie {
  QTemporaryDir dir;
  std::vector<std::unique_ptr<TLEAD>> frames;

  Movie() {
    const QString path = dir.filePath(QStringLiteral("shimmer.avi"));
    if (!dir.isValid() || !pv::test::WriteShimmerMovie(path)) return;
    pv::TFrameControl store;
    store.InsertAfter(path, 100);
    for (int n = 0; n < pv::test::kShimmerFrames; ++n) {
      auto held = std::make_unique<TLEAD>();
      held->setBitmap(store.SelectFrame(n).bitmap());
      if (!held->hasBitmap()) {
        frames.clear();
        return;
      }
      frames.push_back(std::move(held));
    }
  }

  static Movie& Get() {
    static Movie movie;
    return movie;
  }
};

struct Run {
  TLEAD colour, mono, grWk, wk1, wk2, wkCom;
  pv::OutputLists out{colour, mono, grWk};
  pv::CreationWork work{wk1, wk2, wkCom};
  pv::DissolveRandom random;

  bool Create(Movie& movie, pv::DitherChoice choice) {
    colour.clearBitmapList();
    mono.clearBitmapList();
    pv::FrameRect start;
    start.Left = 0;
    start.Top = 0;
    start.Right = pv::test::kShimmerWidth;
    start.Bottom = pv::test::kShimmerHeight;
    start.FrameNo = 1;
    start.Zoom = 100;
    start.SourceWidth = pv::test::kShimmerWidth;
    start.SourceHeight = pv::test::kShimmerHeight;
    pv::FrameRect end = start;
    end.Kind = pv::kEndCut;
    end.FrameNo = pv::test::kShimmerFrames;
    const pv::FrameSelector select = [&movie](int n) -> TLEAD& {
      return *movie.frames.at(static_cast<size_t>(n));
    };
    const pv::CreationRequest request{start, end, pv::test::kShimmerFrames, 0, choice, 160, 54};
    return pv::CreateAnimation(request, select, work, out, random).last.has_value();
  }

  std::vector<QImage> MonoFrames() const {
    std::vector<QImage> frames;
    for (int i = 0; i < mono.bitmapListCount(); ++i) frames.push_back(mono.bitmapListItem(i));
    return frames;
  }
};

pv::DitherChoice ChoiceOf(const benchmark::State& state) {
  return pv::DitherChoice{pv::DitherMethodAt(static_cast<int>(state.range(0))), false, state.range(1) != 0};
}

void Report(benchmark::State& state, const std::vector<QImage>& frames) {
  const pv::test::ShimmerFigures f = pv::test::MeasureShimmer(frames);
  state.counters["still_pct"] = 100 * f.stillChanged;
  state.counters["still_max_pct"] = 100 * f.maxStillChanged;
  state.counters["still_mean"] = f.stillMean;
  state.counters["box_pct"] = 100 * f.boxChanged;
}

void BM_Create60(benchmark::State& state) {
  Movie& movie = Movie::Get();
  if (movie.frames.empty()) {
    state.SkipWithError("movie not written");
    return;
  }
  Run run;
  for (auto _ : state) benchmark::DoNotOptimize(run.Create(movie, ChoiceOf(state)));
  if (run.mono.bitmapListCount() != pv::test::kShimmerFrames) state.SkipWithError("wrong number of frames");
  Report(state, run.MonoFrames());
}

void BM_MonoRun(benchmark::State& state) {
  Movie& movie = Movie::Get();
  if (movie.frames.empty()) {
    state.SkipWithError("movie not written");
    return;
  }
  Run made;
  made.Create(movie, pv::DitherChoice{});  // the colour frames
  std::vector<QImage> colour;
  for (int i = 0; i < made.colour.bitmapListCount(); ++i) colour.push_back(made.colour.bitmapListItem(i));
  std::vector<QImage> mono(colour.size());
  TLEAD grWk;
  for (auto _ : state) {
    pv::MonoRun run(ChoiceOf(state));
    for (size_t i = 0; i < colour.size(); ++i) {
      grWk.setBitmap(colour[i]);
      run.ToMonochrome(grWk);
      mono[i] = grWk.bitmap();
    }
  }
  Report(state, mono);
}

void Methods(benchmark::internal::Benchmark* b) {
  for (int choice : {0, 1, 4, 5, 6, 7, 3, 11, 12})
    for (int stable : {0, 1}) b->Args({choice, stable});
  b->ArgNames({"choice", "stable"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Create60)->Apply(Methods);
BENCHMARK(BM_MonoRun)->Apply(Methods);

}  // namespace

BENCHMARK_MAIN();
