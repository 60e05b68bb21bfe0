#pragma once
// The dithering methods, numbered as the items of the dithering list, and the choice that travels
// unchanged from the list to the colour reduction. Every other list of the methods (the converter's
// names and usage, the completion, the manual page, the catalogues) is made from kDitherMethods or
// checked against it.
#include <array>
#include <cstddef>
#include <string_view>

namespace pv {

enum class DitherMethod : int {
  kBurkes = 0,      // Burkes error diffusion (the start-up choice)
  kJarvis,          // Jarvis-Judice-Ninke error diffusion
  kNearest,         // nearest palette colour, no dithering
  kOrdered,         // ordered dithering, Bayer 8x8
  kFloydSteinberg,  // Floyd-Steinberg error diffusion
  kAtkinson,        // Atkinson error diffusion (passes on 3/4 of the error)
  kStucki,          // Stucki error diffusion
  kSierra,          // Sierra (three-row) error diffusion
  kSierraLite,      // Sierra Lite error diffusion
  kBayer2,          // ordered dithering, Bayer 2x2
  kBayer4,          // ordered dithering, Bayer 4x4
  kBlueNoise,       // ordered dithering, 64x64 blue-noise mask
  kOptimised,       // a search for the dots nearest the picture as the eye sees it
};

// The width in dots of the eye's blur that the optimised method works with: its range, and the
// default, chosen to serve viewing from near and far (bench/README.md tells why).
inline constexpr float kMinEyeSigma = 0.5f;
inline constexpr float kMaxEyeSigma = 3.0f;
inline constexpr float kDefaultEyeSigma = 1.1f;

// `value` when it lies in the method's range, else `otherwise`.
inline float EyeSigmaOr(double value, float otherwise) {
  return value >= kMinEyeSigma && value <= kMaxEyeSigma ? static_cast<float>(value) : otherwise;
}

// A method on its own is the plain choice of it.
struct DitherChoice {
  constexpr DitherChoice(DitherMethod m = DitherMethod::kBurkes, bool snake = false, bool keep = false,
                         float eye = kDefaultEyeSigma)
      : method(m), serpentine(snake), stable(keep), eyeSigma(eye) {}

  DitherMethod method;
  bool serpentine;  // error diffusion scans odd rows right to left
  bool stable;      // a run of frames keeps the dots of its still parts (a lone frame ignores it)
  float eyeSigma;   // the optimised method's eye width in dots, kMinEyeSigma to kMaxEyeSigma

  friend bool operator==(const DitherChoice&, const DitherChoice&) = default;
};

// No dithering: each dot the nearest palette colour.
inline constexpr DitherChoice kDitherNone{DitherMethod::kNearest};

struct DitherMethodEntry {
  DitherMethod method;
  std::string_view name;   // the converter's name
  std::string_view usage;  // how the converter's usage text shows it
  bool diffusion;          // an error diffusion (serpentine scanning applies)
};

inline constexpr std::array<DitherMethodEntry, 13> kDitherMethods{{
    {DitherMethod::kBurkes, "burkes", "burkes", true},
    {DitherMethod::kJarvis, "jarvis", "jarvis", true},
    {DitherMethod::kNearest, "none", "none", false},
    {DitherMethod::kOrdered, "ordered", "ordered (Bayer 8x8)", false},
    {DitherMethod::kFloydSteinberg, "floyd-steinberg", "floyd-steinberg", true},
    {DitherMethod::kAtkinson, "atkinson", "atkinson", true},
    {DitherMethod::kStucki, "stucki", "stucki", true},
    {DitherMethod::kSierra, "sierra", "sierra", true},
    {DitherMethod::kSierraLite, "sierra-lite", "sierra-lite", true},
    {DitherMethod::kBayer2, "bayer2", "bayer2", false},
    {DitherMethod::kBayer4, "bayer4", "bayer4", false},
    {DitherMethod::kBlueNoise, "blue-noise", "blue-noise", false},
    {DitherMethod::kOptimised, "optimised", "optimised", false},
}};

constexpr bool TableInListOrder() {
  for (std::size_t i = 0; i < kDitherMethods.size(); ++i)
    if (static_cast<std::size_t>(kDitherMethods[i].method) != i) return false;
  return true;
}
static_assert(TableInListOrder(), "kDitherMethods is in the order of the dithering list");

inline constexpr int kDitherMethodCount = static_cast<int>(kDitherMethods.size());

// The method of list item `index`; any other index (-1, no selection, included) gives the start-up
// method, Burkes.
constexpr DitherMethod DitherMethodAt(int index) {
  return index >= 0 && index < kDitherMethodCount ? static_cast<DitherMethod>(index) : DitherMethod::kBurkes;
}

constexpr const DitherMethodEntry& EntryOf(DitherMethod method) {
  return kDitherMethods[static_cast<std::size_t>(DitherMethodAt(static_cast<int>(method)))];
}

}  // namespace pv
