#pragma once
// The frames of a movie stream as its packets tell them: read once at open and shared by every
// decoder of the same file in a run.
#include "input/file_caches.h"

#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
struct AVFormatContext;
struct AVInputFormat;
struct AVPacket;
}

namespace pv {

struct StreamIndex {
  // Every frame has a presentation timestamp of its own: frames are numbered by it. Otherwise they
  // are numbered by counting the decoder's frames from the start.
  bool timed = false;
  // Frames: the packets that give a picture (not those before an edit list's start, nor those
  // the decoder drops for want of the pictures they refer to).
  std::int64_t frames = 0;
  std::int64_t packets = 0;
  // The file position of the stream's first packet (-1: not known), to tell a rewind that landed
  // past the start of a stream numbered by counting.
  std::int64_t firstPos = -1;
  // Timed: frame n's timestamp (rising), the decode-order number of its packet, and the key packet
  // to decode it from (an entry of keys; -1: from the start). Counted, where the order the pictures
  // are shown in is told (see ShownOrder): packetOf, and for each packet its frame (-1: none), so
  // that each picture the decoder gives is told by its packet.
  std::vector<std::int64_t> pts;
  std::vector<std::int32_t> packetOf;
  std::vector<std::int32_t> startKey;
  std::vector<std::int32_t> frameOfPacket;
  // Key packets in decode order: their decode-order number and the timestamp to seek them by.
  std::vector<std::int32_t> keys;
  std::vector<std::int64_t> keyTarget;
  std::vector<std::int64_t> keyFrame;  // the first frame shown from each on
  // Timed, where some packets give no picture: every packet's decode-order number by its timestamp
  // (rising), also of those (empty: every packet is a frame).
  std::vector<std::int64_t> packetPts;
  std::vector<std::int32_t> packetByPts;
  // The decode-order numbers of the packets found to give no picture (rising).
  std::vector<std::int32_t> silent;

  // Frame number of a presentation timestamp; -1 when no frame has it.
  std::int64_t frameOf(std::int64_t ts) const;
  // Decode-order number of a packet (timed streams), of a frame or not; -1 when unknown.
  std::int64_t packetNumberOf(const AVPacket* p) const;
  // Whether the packet of that decode-order number was found to give no picture.
  bool givesNone(std::int64_t packet) const;
  // Counted: whether each frame's packet is known, and the frame of a packet (-1: none).
  bool countedByPacket() const { return !timed && !frameOfPacket.empty(); }
  std::int64_t frameOfCounted(std::int64_t packet) const;
};

// The numbers of packets with the timestamps `pts` in the order of their timestamps (any order for
// equal ones).
std::vector<std::int32_t> PresentationOrder(const std::vector<std::int64_t>& pts);

// Opens the file for reading with libavformat (its file protocol only) as `format`, or as the
// container probing finds when null; nullptr when it cannot be opened.
AVFormatContext* OpenContainer(const QString& fileName, const AVInputFormat* format);

// The file opened again as `model` was, with the streams found and all but `stream` discarded;
// nullptr when it cannot be or its streams differ.
AVFormatContext* OpenContainerLike(const QString& fileName, const AVFormatContext* model, int stream);

// Marks every stream but `stream` as discarded, so that the demuxer passes their packets over.
void DiscardOtherStreams(AVFormatContext* format, int stream);

struct IndexRead {
  std::shared_ptr<StreamIndex> index;
  int parts = 1;  // how many parts of the file were read side by side and joined
};

// How a file may be split for reading its index side by side.
struct IndexSplit {
  int parts = 0;                         // at most (0: one a core, up to 8)
  std::int64_t minPartBytes = 32 << 20;  // each part at least
};

// The index of stream `stream` of `format` (streams found, the others discarded), its packets read
// through from where the demuxer stands. A large MPEG transport or program stream is read in parts
// side by side, each by a context of its own opened on `fileName` as `format` was and started at a
// byte position; neighbouring parts are joined where both give the same run of packets, and when
// any join cannot be made the file is read in one piece by `format` instead. A large MP4 or
// QuickTime file is read the same way in runs of its sample table, each started by seeking to a key
// sample and checked packet by packet against the table, `format` reading the first. `counted`:
// the frames are numbered by counting (animations), not by their timestamps.
IndexRead ReadStreamIndex(AVFormatContext* format, const QString& fileName, int stream, bool counted,
                          const IndexSplit& split = {});

// The index of the file's best video stream, as a decoder opened on it reads it.
IndexRead ReadMovieIndex(const QString& fileName, const IndexSplit& split = {});

}  // namespace pv
