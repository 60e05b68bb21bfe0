#include "colour/colour_conversion.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace pv {

namespace {

int32_t LevelOf(const LevelTable& table, int value) {
  if (value < 0 || value >= 4 || value >= table.count) return 0;
  return table.levels[static_cast<size_t>(value)];
}

// level * i / 3, truncated, modulo 256 (the low byte, as a byte cast takes it).
uint32_t RampComponent(int32_t level, int i) {
  // Multiplied in 64 bits so that a large level cannot overflow. Level 200 at i = 2 gives 400 / 3
  // = 133; level 300 at i = 3 gives 300, whose low byte is 44.
  const int64_t scaled = static_cast<int64_t>(level) * i / 3;
  return static_cast<uint32_t>(static_cast<uint64_t>(scaled) & 0xFFu);
}

// The one way from a dithering choice to the kernels: the value plane of `grWk` reduced to the panel
// greys. A lone frame starts from an empty memory, which gives the plain reduction.
Made ReduceValuePlane(TLEAD& grWk, DitherChoice dither, kernels::StableDitherMemory* run) {
  if (!grWk.hasBitmap()) return {};
  if (Made made = grWk.colorSeparate(2); !made) return made;
  for (int i = 0; i < 4; ++i) grWk.setUserPalette(i, kPanelGreys[static_cast<size_t>(i)]);
  const QList<QRgb> greys(kPanelGreys.begin(), kPanelGreys.end());
  kernels::StableDitherMemory lone;
  const QImage plane = grWk.colorPlanes(2);
  const QImage reduced = kernels::reduceToPaletteStable(plane, greys, dither, run != nullptr ? *run : lone);
  if (reduced.isNull()) return Made::NoRoomFor(plane.size());
  return grWk.setBitmap(reduced);
}

}  // namespace

Made ToMonochrome(TLEAD& grWk, DitherChoice dither) { return ReduceValuePlane(grWk, dither, nullptr); }

Made MonoRun::ToMonochrome(TLEAD& grWk) {
  return ReduceValuePlane(grWk, dither_, dither_.stable ? &memory_ : nullptr);
}

Made MonoRun::Add(TLEAD& grWk) {
  if (!Deferred()) return ToMonochrome(grWk);
  return {};
}

Made MonoRun::Finish(const TLEAD& colour, TLEAD& mono, TLEAD& grWk) {
  if (!Deferred()) return {};
  const int count = std::min(colour.bitmapListCount(), mono.bitmapListCount());
  std::vector<QImage> made(static_cast<size_t>(count));
  // Each frame's outcome comes back beside its picture, from whichever thread made it.
  std::vector<Made> outcomes(static_cast<size_t>(count));
  std::atomic<int> next{0};
  const auto convertOne = [&](TLEAD& work, int i) {
    Made& outcome = outcomes[static_cast<size_t>(i)];
    outcome = work.setBitmap(colour.bitmapListItem(i));
    if (outcome) outcome = ToMonochrome(work);
    if (outcome) made[static_cast<size_t>(i)] = work.bitmap();
  };
  // A thread that runs out of memory ends; the frame it had, and any no thread took, are converted
  // here after the others.
  std::vector<int> unfinished;
  unfinished.reserve(static_cast<size_t>(count));  // no allocation where memory ran out
  std::mutex unfinishedMutex;
  const auto convert = [&] {
    int i = -1;
    try {
      TLEAD work;
      for (i = next++; i < count; i = next++) convertOne(work, i);
    } catch (const std::bad_alloc&) {
      const std::lock_guard lock(unfinishedMutex);
      if (i >= 0 && i < count) unfinished.push_back(i);
    }
  };
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int threads = std::min(threads_ > 0 ? threads_ : cores, count);
  {
    std::vector<std::jthread> helpers;
    for (int t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(convert);
      } catch (const std::system_error&) {
        break;  // no more threads to be had (memory is short): fewer do the frames
      }
    }
    convert();
  }
  {
    TLEAD work;
    for (const int i : unfinished) convertOne(work, i);
    for (int i = next++; i < count; i = next++) convertOne(work, i);
  }
  // The first frame in the run's order that failed tells why.
  for (const Made& outcome : outcomes)
    if (!outcome) return outcome;
  const int index = mono.bitmapListIndex();
  for (int i = 0; i < count; ++i) {
    mono.setBitmapListIndex(i);
    if (Made stored = mono.setBitmap(made[static_cast<size_t>(i)]); !stored) return stored;
  }
  mono.setBitmapListIndex(index);
  return ToMonochrome(grWk);
}

std::array<QRgb, 4> ColourRamp(int code, const PanelGeometry& geometry) {
  const ColourParts parts = SplitColourCode(code);
  const int32_t r = LevelOf(geometry.red, parts.red);
  const int32_t g = LevelOf(geometry.green, parts.green);
  const int32_t b = LevelOf(geometry.blue, parts.blue);
  std::array<QRgb, 4> ramp{};
  for (int i = 0; i < 4; ++i)
    ramp[static_cast<size_t>(i)] =
        (RampComponent(r, i) << 16) | (RampComponent(g, i) << 8) | RampComponent(b, i);
  return ramp;
}

void ApplyColourRamp(TLEAD& lead, int code, const PanelGeometry& geometry) {
  if (!lead.hasBitmap() || lead.bitmapBits() != 2) return;
  const std::array<QRgb, 4> ramp = ColourRamp(code, geometry);
  for (int i = 0; i < 4; ++i) lead.setBitmapPalette(i, ramp[static_cast<size_t>(i)]);
}

// For (5, -1, 2) the parts become 3, 0 and 2, and the code is 48 + 0 + 2 = 50.
int ColourCodeOf(int red, int green, int blue) {
  return std::clamp(red, 0, 3) * 16 + std::clamp(green, 0, 3) * 4 + std::clamp(blue, 0, 3);
}

// Reverses ColourCodeOf: 50 is binary 110010, which gives red 3, green 0 and blue 2.
ColourParts SplitColourCode(int code) {
  const auto bits = static_cast<unsigned>(code);
  return ColourParts{static_cast<int>((bits >> 4) & 3u), static_cast<int>((bits >> 2) & 3u),
                     static_cast<int>(bits & 3u)};
}

}  // namespace pv
