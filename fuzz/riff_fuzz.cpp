// AVI header reader and stream choice on arbitrary bytes.
#include "input/avi_riff.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto headers = pv::ReadAviHeaders(std::span<const std::uint8_t>(data, size));
  if (headers) {
    const int chosen = pv::ChooseVideoStream(*headers);
    // The count is cast to int so that a negative choice stays below it; compared as unsigned, -1
    // would turn huge and trap. With no streams, 0 traps.
    if (chosen >= static_cast<int>(headers->streams.size())) __builtin_trap();
    if (chosen >= 0 && !headers->streams[static_cast<std::size_t>(chosen)].isVideo()) __builtin_trap();
  }
  return 0;
}
