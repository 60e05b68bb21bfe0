#pragma once
// Dithering choices in test messages: the method's converter name and its flags.
#include <ostream>

#include "imaging/dither_choice.h"

namespace pv {

inline std::ostream& operator<<(std::ostream& out, DitherMethod method) {
  return out << EntryOf(method).name;
}

inline std::ostream& operator<<(std::ostream& out, const DitherChoice& choice) {
  out << choice.method;
  if (choice.serpentine) out << " serpentine";
  if (choice.stable) out << " stable";
  return out;
}

}  // namespace pv
