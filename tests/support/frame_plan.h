#pragma once
// A reader's plan of whole frames from their numbers.
#include <vector>

#include "imaging/picture_part.h"

namespace pv::test {

inline std::vector<FramePart> WholeFrames(const std::vector<int>& frames) {
  std::vector<FramePart> parts;
  parts.reserve(frames.size());
  for (const int n : frames) parts.push_back({n, {}});
  return parts;
}

}  // namespace pv::test
