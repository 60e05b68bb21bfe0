#pragma once
// The inside of MovieDecoder, shared by its opening (movie_decoder.cpp), its serial decoding
// (movie_serial_decoder.cpp) and its side-by-side decoding of intra-only streams
// (movie_intra_decoder.cpp).
#include "input/movie_decoder.h"

#include "input/frame_convert.h"
#include "input/movie_index.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace pv {
namespace movie_decoding {

Q_DECLARE_LOGGING_CATEGORY(lcMovie)

extern std::atomic<std::int64_t> packetsSent;      // by every decoder of the process
extern std::atomic<std::int64_t> picturesDecoded;  // frames given back by every decoder of the process

// A decoder of the stream's codec on `threads` threads (0: libavcodec's choice), opened; nullptr
// when it cannot be.
AVCodecContext* OpenDecoder(const AVStream* stream, int threads);

// Packets held for decoding side by side, freed with the list.
struct Packets : std::vector<AVPacket*> {
  Packets() = default;
  Packets(const Packets&) = delete;
  Packets& operator=(const Packets&) = delete;
  ~Packets() {
    for (AVPacket*& p : *this) av_packet_free(&p);
  }
};

}  // namespace movie_decoding

using movie_decoding::lcMovie;
using movie_decoding::OpenDecoder;
using movie_decoding::Packets;
using movie_decoding::packetsSent;
using movie_decoding::picturesDecoded;

struct MovieDecoder::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* sws = nullptr;
  AVStream* stream = nullptr;
  int streamIndex = -1;
  std::int64_t firstTimestamp = 0;  // stream time base: where the start is
  Orientation orientation;
  std::shared_ptr<const StreamIndex> index;
  void countSent(std::int64_t packets) { packetsSent += packets; }

  // The reading position. held: a packet read but not sent yet. needKey: packets are passed over
  // up to the next key packet (after a seek). minFrame: frames before it are passed over (those of
  // the group before the key decoded from). lastOut: the last frame the decoder gave (-1: none
  // since the seek). lastSent: decode-order number of the last packet sent (-1: none, or unknown).
  // countedNext: counted streams' number of the next frame. running: the decoder goes on from
  // there; false after an error or the end.
  AVPacket* held = nullptr;
  bool hasHeld = false;
  bool needKey = false;
  bool flushed = false;
  bool running = false;
  std::int64_t minFrame = 0;
  std::int64_t lastOut = -1;
  std::int64_t lastSent = -1;
  std::int64_t countedNext = 0;
  std::int64_t skipBelow = -1;  // timed: frames before it are not wanted
  // Timed: the frames the reader is going to ask for (sorted; empty: not known) and the decode-order
  // number of the last one's packet. While `planned` holds, the packets of other frames are sent to
  // be skipped where no frame refers to them, and none is sent after sendUpTo's.
  std::vector<std::int64_t> plan;
  std::int64_t planEnd = -1;
  bool planned = false;
  std::int64_t sendUpTo = -1;
  std::int64_t drainedAfter = -1;  // the decoder was drained after this packet, before the stream's end
  std::int64_t firstPacket = -1;   // timed: packets before this decode-order number are passed over
  // The last frame given, so that asking for it again decodes nothing.
  std::int64_t lastIndex = -1;
  std::optional<QRect> lastRegion;  // of `last`; none: the whole frame
  QImage last;
  // Whether `last` holds the region asked of frame n.
  bool hasLast(std::int64_t n, const std::optional<QRect>& region) const {
    return n == lastIndex &&
           (!lastRegion || (region && lastRegion->contains(*region)) || (region && region->isEmpty()));
  }
  void keepLast(std::int64_t n, const QImage& image, const std::optional<QRect>& region) {
    last = image;
    lastIndex = image.isNull() ? -1 : n;
    lastRegion = region;
  }

  ~State() {
    av_packet_free(&previous);
    av_packet_free(&held);
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  bool timed() const { return index->timed; }

  void dropHeld() {
    if (hasHeld) av_packet_unref(held);
    hasHeld = false;
  }

  void restart();

  // Back to the stream's first packet: by its timestamp, else by the file's first byte (a
  // transport stream's timestamp seek may land a little after its start).
  void rewindToStart();

  // Reads the stream's next packet into `held`; false at the end of the file.
  bool readHeld();

  // Whether the reading stands at the stream's first packet (read and held). A stream numbered by
  // counting is told by the packet's place in the file: a program stream's timestamp seek to its
  // start may land a group of pictures later.
  bool atStart();

  // Decode-order number of the first packet read after a seek, which stays held; -1 at the end.
  std::int64_t landing();

  // Places the reading so that frame n is among the next frames decoded: a seek to the key frame
  // it decodes from, `back` key frames earlier still; where the seek landed is checked on the first
  // packet read, and a seek that landed past that key frame goes a key frame further back.
  void seekFor(std::int64_t n, int back);

  // The decoder's next frame, into `frame`, with its number; false at the end of the stream or on
  // a decoding error (*error tells which).
  bool nextFrame(std::int64_t* number, bool* error);

  // How far ahead of the last packet sent a key frame may lie and still be decoded up to rather
  // than seeked: about the frames the decoder holds.
  std::int64_t lookAhead() const { return 2 * std::max(1, codec->thread_count) + codec->has_b_frames + 2; }

  // Whether frame n is had by decoding on from the current position.
  bool near(std::int64_t n) const;

  // Frame n into `frame`; false when it cannot be had (*error: it exists but did not decode).
  // withPlan: the frames between the planned ones may be skipped.
  bool reach(std::int64_t n, bool* error, bool withPlan);

  QImage convert(const std::optional<QRect>& region = {}) {
    return ConvertFrame(frame, sws, orientation, region);
  }

  // Moves the held packet to the end of the list; false when there is no memory for it.
  bool takeHeld(Packets& packets);

  // After packets were decoded by the workers: the serial decoder starts afresh from the next key
  // packet.
  void resumeAfterRun();

  // Decoders of their own for decoding the packets of an intra-only stream side by side.
  struct Worker {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    ~Worker() {
      sws_freeContext(sws);
      av_frame_free(&frame);
      avcodec_free_context(&codec);
    }
  };
  bool intraOnly = false;
  // The decoders an intra-only stream's packets are decoded on side by side; 1: one after another
  // on `codec`.
  std::size_t sideBySide = 1;
  std::vector<std::unique_ptr<Worker>> workers;

  // Frames first .. first + count - 1 of an intra-only timed stream, read here in order from the
  // reading position and decoded each on its own by the workers. Returns the frames delivered;
  // *failed as decode's.
  // Frames of an intra-only timed stream, rising, from the reading position: their packets read
  // here in order, then decoded side by side by the workers.
  std::vector<QImage> decodeSparse(const std::vector<int>& frames,
                                   const std::vector<std::optional<QRect>>& regions);

  AVPacket* previous = nullptr;  // the last packet of the last run, for the run that continues it
  int decodeIndependent(std::int64_t first, int count, bool continuing, bool* failed,
                        const std::function<void(QImage&&)>& onFrame);
};
}  // namespace pv
