#pragma once
// Which packets of a movie stream give a picture. A packet may give none: one before an edit list's
// start, the leading pictures of an open group whose group before the file no longer holds, the
// pictures before the first key frame of a stream cut anywhere, and those that refer to a picture
// cut off at its end. The container tells the first; the others are found by decoding the first
// and the last group once, where the stream's start or end is in doubt.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
struct AVFormatContext;
}

namespace pv {

// A packet of the stream as the index reads it.
struct PacketInfo {
  std::int64_t pts, dts, pos;
  int flags;  // AV_PKT_FLAG_*
  int size;
};

struct Pictures {
  std::vector<bool> gives;  // by decode-order number: the packet gives a picture
  // False when the decoder gives the pictures in another order than their timestamps say (every
  // presentation timestamp the decoding one, with B-frames): the frames are then counted.
  bool timestampsInOrder = true;
};

// The pictures of `packets` (the stream's packets in decode order, read from `model` opened on
// `fileName`; keys: the decode-order numbers of its key packets). `counted`: the frames are
// numbered by counting, so only how many packets give none matters.
Pictures PicturesOf(const QString& fileName, const AVFormatContext* model, int stream,
                    const std::vector<PacketInfo>& packets, const std::vector<std::size_t>& keys,
                    bool counted);

}  // namespace pv
