#pragma once
// Which packets of a movie stream give a picture. A packet may give none: one before an edit list's
// start, the leading pictures of an open group whose group before the file no longer holds, the
// pictures before the first key frame of a stream cut anywhere, and those that refer to a picture
// cut off at its end. The container tells the first; the others are found by decoding the first
// and the last group once, where the stream's start or end is in doubt.
#include <QString>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <deque>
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

// The stream's packets as the index reads them, in decode order: each one's presentation timestamp
// and flags (AV_PKT_FLAG_KEY, _CORRUPT, _DISCARD), a column each, so that a packet takes 9 bytes;
// the sizes of the packets from the third last key packet on (or all, up to three key packets),
// which the check of the last groups compares; the key packets apart, and the decoding timestamps
// of the first kHeadPackets. `Sequence`: std::vector, or std::deque for a list that grows in blocks.
template <template <class, class...> class Sequence>
struct PacketsIn {
  Sequence<std::int64_t> pts;
  Sequence<std::uint8_t> flags;
  std::deque<std::int32_t> sizes;  // of packets sizesFrom ..
  std::size_t sizesFrom = 0;
  std::vector<std::int64_t> headDts;
  std::vector<KeyPacket> keys;
  std::int64_t firstPos = -1;  // the first packet's place in the file

  std::size_t count() const { return pts.size(); }
  // The packet's size; -1 where it is not kept.
  std::int64_t sizeOf(std::size_t packet) const {
    return packet >= sizesFrom && packet - sizesFrom < sizes.size() ? sizes[packet - sizesFrom] : -1;
  }
  void add(std::int64_t packetPts, std::int64_t dts, std::int64_t pos, int packetFlags, int packetSize) {
    if (pts.empty()) firstPos = pos;
    if (packetFlags & 1) {  // AV_PKT_FLAG_KEY
      keys.push_back({pts.size(), dts, pos});
      for (; keys.size() >= 3 && sizesFrom < keys[keys.size() - 3].number; ++sizesFrom) sizes.pop_front();
    }
    if (headDts.size() < kHeadPackets && headDts.size() == pts.size()) headDts.push_back(dts);
    pts.push_back(packetPts);
    sizes.push_back(packetSize);
    flags.push_back(static_cast<std::uint8_t>(packetFlags & 0x7));  // key, corrupt, discard
  }
  // The sizes of `later`'s packets keepFrom .. keepTo - 1, which follow these from `offset` on (its
  // keys already taken): after the ones kept here where it kept all of its own, else in their place.
  template <class Later>
  void takeSizesOf(Later& later, std::size_t offset, std::size_t keepFrom, std::size_t keepTo) {
    while (!later.sizes.empty() && later.sizesFrom + later.sizes.size() > keepTo) later.sizes.pop_back();
    for (; later.sizesFrom < keepFrom && !later.sizes.empty(); ++later.sizesFrom) later.sizes.pop_front();
    if (later.sizesFrom <= keepFrom && sizesFrom + sizes.size() == offset) {
      sizes.insert(sizes.end(), later.sizes.begin(), later.sizes.end());
    } else {
      sizes = std::move(later.sizes);
      sizesFrom = std::max(later.sizesFrom, keepFrom) - keepFrom + offset;
    }
    for (; keys.size() >= 3 && sizesFrom < keys[keys.size() - 3].number && !sizes.empty(); ++sizesFrom)
      sizes.pop_front();
    later.sizes = {};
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
