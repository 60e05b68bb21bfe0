// The whole creation command's work on a movie: 90 frames by zoom-pan across a 300-frame 640 x 480
// MJPEG movie (start cut on frame 1, end cut on frame 300), read through the input frame store and
// the real loader, against the baseline of the same SelectFrame calls alone (the decoding).
//
// The movie is written into a temporary folder at start. Every timed iteration starts with the
// store in the same state (a warm-up run comes first), so creation and baseline select the same
// frames and load the same movie windows. BM_CreationWorkOnly runs the same creation on the same
// pictures decoded beforehand: the work beyond decoding, measured directly rather than as the
// difference of two noisy totals.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "cut/animation.h"
#include "input/frame_store.h"
#include "support/fixtures.h"

namespace {

using pv::TLEAD;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMovieFrames = 300;
constexpr int kRunFrames = 90;
constexpr int kIterations = 3;

const QString& MoviePath() {
  return pv::test::TexturedMovie(QStringLiteral("creation.avi"), kMovieFrames, kWidth, kHeight);
}

// The window's state for one creation: the store holding the movie, the cuts, the output lists.
struct Setup {
  pv::TFrameControl store;
  TLEAD colour, mono, grWk, wk1, wk2, wkCom;
  pv::OutputLists out{colour, mono, grWk};
  pv::CreationWork work{wk1, wk2, wkCom};
  pv::DissolveRandom random;
  pv::FrameRect start;
  pv::FrameRect end;
  std::vector<int> selected;  // the frames one creation selects, in order

  Setup() {
    store.InsertAfter(MoviePath(), 100);
    start = pv::InitialCut(pv::PanelGeometry{}, pv::kStartCut);  // 203 x 55 at the top left
    start.FrameNo = 1;
    start.SourceWidth = kWidth;
    start.SourceHeight = kHeight;
    end = start;
    end.Kind = pv::kEndCut;
    end.FrameNo = kMovieFrames;
    end.Left = 300;
    end.Top = 250;
    end.Right = 300 + 320;
    end.Bottom = 250 + 108;
  }

  std::optional<int> Create(pv::DitherChoice dither, bool record) {
    colour.clearBitmapList();
    mono.clearBitmapList();
    const pv::FrameSelector select = [this, record](int n) -> TLEAD& {
      if (record) selected.push_back(n);
      return store.SelectFrame(n);
    };
    const pv::CreationRequest request{start, end, kRunFrames, 0, dither, 160, 54};
    return pv::CreateAnimation(request, select, work, out, random).last;
  }

  // The same creation with every selected frame decoded beforehand.
  std::optional<int> CreateFromMemory(pv::DitherChoice dither) {
    if (decoded.empty()) {
      for (int n : selected) {
        auto& held = decoded[n];
        if (!held) {
          held = std::make_unique<TLEAD>();
          held->setBitmap(store.SelectFrame(n).bitmap());
        }
      }
    }
    colour.clearBitmapList();
    mono.clearBitmapList();
    const pv::FrameSelector select = [this](int n) -> TLEAD& { return *decoded.at(n); };
    const pv::CreationRequest request{start, end, kRunFrames, 0, dither, 160, 54};
    return pv::CreateAnimation(request, select, work, out, random).last;
  }
  std::map<int, std::unique_ptr<TLEAD>> decoded;

  // The same selections without cutting or storing.
  void SelectOnly() {
    for (int n : selected) benchmark::DoNotOptimize(store.SelectFrame(n).bitmapListIndex());
  }
};

// Argument: the dithering choice, 0 Burkes (the start-up choice), 2 nearest grey.
void BM_CreateZoomPan90(benchmark::State& state) {
  if (MoviePath().isEmpty()) {
    state.SkipWithError("movie not written");
    return;
  }
  const pv::DitherChoice dither = pv::DitherMethodAt(static_cast<int>(state.range(0)));
  Setup s;
  s.Create(dither, true);  // warm-up: leaves the store where every timed run leaves it
  for (auto _ : state) benchmark::DoNotOptimize(s.Create(dither, false));
  if (s.mono.bitmapListCount() != kRunFrames) state.SkipWithError("wrong number of frames");
  state.counters["selects"] = static_cast<double>(s.selected.size());
}

void BM_DecodeBaseline(benchmark::State& state) {
  if (MoviePath().isEmpty()) {
    state.SkipWithError("movie not written");
    return;
  }
  Setup s;
  s.Create(pv::DitherChoice{}, true);  // records the selections and leaves the store as the creation runs do
  for (auto _ : state) s.SelectOnly();
  state.counters["selects"] = static_cast<double>(s.selected.size());
}

void BM_CreationWorkOnly(benchmark::State& state) {
  if (MoviePath().isEmpty()) {
    state.SkipWithError("movie not written");
    return;
  }
  const pv::DitherChoice dither = pv::DitherMethodAt(static_cast<int>(state.range(0)));
  Setup s;
  s.Create(dither, true);
  s.CreateFromMemory(dither);
  for (auto _ : state) benchmark::DoNotOptimize(s.CreateFromMemory(dither));
  if (s.mono.bitmapListCount() != kRunFrames) state.SkipWithError("wrong number of frames");
}

BENCHMARK(BM_DecodeBaseline)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_CreateZoomPan90)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_CreationWorkOnly)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
