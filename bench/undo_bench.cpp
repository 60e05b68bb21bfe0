// Undo history: the cost of one snapshot of every output frame, and the memory of a full history.
// Frames are panel-sized (160 x 54): colour RGB32 and its 2-bit mono twin (Indexed8, 4 greys).
#include <benchmark/benchmark.h>

#include <QImage>

#include <vector>

#include "undo/undo_control.h"

namespace {

constexpr int kFrames = 90;
constexpr int kWidth = 160;
constexpr int kHeight = 54;

QImage ColourFrame(int i) {
  QImage frame(kWidth, kHeight, QImage::Format_RGB32);
  frame.fill(qRgb(i, 255 - i, i / 2));
  return frame;
}

QImage MonoFrame(int i) {
  QImage frame(kWidth, kHeight, QImage::Format_Indexed8);
  frame.setColorTable({qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)});
  frame.fill(static_cast<uint>(i & 3));
  return frame;
}

struct Lists {
  Lists() {
    for (int i = 0; i < kFrames; ++i) {
      colour.insertBitmapListItem(-1, ColourFrame(i));
      mono.insertBitmapListItem(-1, MonoFrame(i));
    }
  }
  pv::TLEAD colour;
  pv::TLEAD mono;
};

// Baseline: deep copies of the 90 colour and 90 mono pictures into plain vectors.
void BM_CopyFrames(benchmark::State& state) {
  Lists lists;
  qint64 bytes = 0;
  for (auto _ : state) {
    std::vector<QImage> colour, mono;
    colour.reserve(kFrames);
    mono.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      colour.push_back(lists.colour.bitmapListItem(i).copy());
      mono.push_back(lists.mono.bitmapListItem(i).copy());
    }
    bytes = 0;
    for (int i = 0; i < kFrames; ++i)
      bytes += colour[size_t(i)].sizeInBytes() + mono[size_t(i)].sizeInBytes();
    benchmark::DoNotOptimize(colour.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CopyFrames);

// One snapshot of all 90 frames of both lists (the effect command's snapshot).
void BM_AddSnapshot(benchmark::State& state) {
  Lists lists;
  pv::TUndoControl history(1);
  for (auto _ : state) {
    history.AddSnapshot(0, kFrames, &lists.colour, &lists.mono);
    benchmark::DoNotOptimize(history.Head());
  }
  state.counters["bytes"] = static_cast<double>(history.ByteCount());
}
BENCHMARK(BM_AddSnapshot);

// A full history: ten snapshots of 90 frames each.
void BM_FullHistory(benchmark::State& state) {
  Lists lists;
  qint64 bytes = 0;
  for (auto _ : state) {
    pv::TUndoControl history;
    for (int k = 0; k < pv::TUndoControl::kDefaultDepth; ++k)
      history.AddSnapshot(0, kFrames, &lists.colour, &lists.mono);
    bytes = history.ByteCount();
    benchmark::DoNotOptimize(history.Head());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullHistory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
