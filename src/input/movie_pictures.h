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

// A key packet of the stream: its decode-order number, decoding timestamp and place in the file.
struct KeyPacket {
  std::size_t number;
  std::int64_t dts, pos;
};

// How many of the stream's first packets keep their decoding timestamps.
constexpr std::size_t kHeadPackets = 1024;

// The stream's packets as the index reads them, in decode order: each one's presentation timestamp,
// size and flags (AV_PKT_FLAG_KEY, _CORRUPT, _DISCARD), a column each, so that a packet takes 13
// bytes; the key packets apart, and the decoding timestamps of the first kHeadPackets.
// `Sequence`: std::vector, or std::deque for a list that grows in blocks.
template <template <class, class...> class Sequence>
struct PacketsIn {
  Sequence<std::int64_t> pts;
  Sequence<std::int32_t> size;
  Sequence<std::uint8_t> flags;
  std::vector<std::int64_t> headDts;
  std::vector<KeyPacket> keys;
  std::int64_t firstPos = -1;  // the first packet's place in the file

  std::size_t count() const { return pts.size(); }
  void add(std::int64_t packetPts, std::int64_t dts, std::int64_t pos, int packetFlags, int packetSize) {
    if (pts.empty()) firstPos = pos;
    if (packetFlags & 1) keys.push_back({pts.size(), dts, pos});  // AV_PKT_FLAG_KEY
    if (headDts.size() < kHeadPackets && headDts.size() == pts.size()) headDts.push_back(dts);
    pts.push_back(packetPts);
    size.push_back(packetSize);
    flags.push_back(static_cast<std::uint8_t>(packetFlags & 0x7));  // key, corrupt, discard
  }
};
using StreamPackets = PacketsIn<std::vector>;

struct Pictures {
  std::vector<bool> gives;  // by decode-order number: the packet gives a picture
  // False when the decoder gives the pictures in another order than their timestamps say (every
  // presentation timestamp the decoding one, with B-frames): the frames are then counted.
  bool timestampsInOrder = true;
};

// The pictures of `packets` (the stream's packets in decode order, read from `model` opened on
// `fileName`). `counted`: the frames are numbered by counting, so only how many packets give none
// matters.
Pictures PicturesOf(const QString& fileName, const AVFormatContext* model, int stream,
                    const StreamPackets& packets, bool counted);

}  // namespace pv
