#include "input/movie_decoder.h"

#include "imaging/picture_memory.h"

#include "imaging/lead.h"
#include "input/ffmpeg_log.h"
#include "input/frame_convert.h"
#include "input/movie_index.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace pv {
namespace {

Q_LOGGING_CATEGORY(lcMovie, "pv.input.movie")

std::atomic<std::int64_t> packetsSent{0};      // by every decoder of the process
std::atomic<std::int64_t> picturesDecoded{0};  // frames given back by every decoder of the process

// A decoder of the stream's codec on `threads` threads (0: libavcodec's choice), opened; nullptr
// when it cannot be.
AVCodecContext* OpenDecoder(const AVStream* stream, int threads) {
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  if (codec && avcodec_parameters_to_context(codec, stream->codecpar) >= 0) {
    // A VP9 frame's entropy decoding waits for that of the frame before: beyond a few frame
    // threads it gets no faster, and each more thread holds frames and costs time to hand over.
    constexpr int kVp9Threads = 6;
    if (threads == 0 && stream->codecpar->codec_id == AV_CODEC_ID_VP9)
      threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned{kVp9Threads}));
    codec->thread_count = threads;
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec, decoder, nullptr) >= 0) return codec;
  }
  avcodec_free_context(&codec);
  return nullptr;
}

// Packets held for decoding side by side, freed with the list.
struct Packets : std::vector<AVPacket*> {
  Packets() = default;
  Packets(const Packets&) = delete;
  Packets& operator=(const Packets&) = delete;
  ~Packets() {
    for (AVPacket*& p : *this) av_packet_free(&p);
  }
};

// Decoders for up to 8 packets at once, one per core.
std::size_t SideBySide(std::size_t packets) {
  return std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8u, std::max<std::size_t>(packets, 1)});
}

}  // namespace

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
  std::atomic<std::int64_t> decoded{0};  // packets sent to the decoders
  void countSent(std::int64_t packets) {
    decoded += packets;
    packetsSent += packets;
  }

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
  std::int64_t skipBelow = -1;   // timed: frames before it are not wanted
  // Timed: the frames the reader is going to ask for (sorted; empty: not known) and the decode-order
  // number of the last one's packet. While `planned` holds, the packets of other frames are sent to
  // be skipped where no frame refers to them, and none is sent after sendUpTo's.
  std::vector<std::int64_t> plan;
  std::int64_t planEnd = -1;
  bool planned = false;
  std::int64_t sendUpTo = -1;
  std::int64_t drainedAfter = -1;  // the decoder was drained after this packet, before the stream's end
  std::int64_t firstPacket = -1;  // timed: packets before this decode-order number are passed over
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

  void restart() {
    avcodec_flush_buffers(codec);
    dropHeld();
    firstPacket = -1;
    flushed = false;
    drainedAfter = -1;
    running = true;
    lastOut = -1;
  }

  // Back to the stream's first packet: by its timestamp, else by the file's first byte (a
  // transport stream's timestamp seek may land a little after its start).
  void rewindToStart() {
    restart();
    bool back = av_seek_frame(format, streamIndex, firstTimestamp, AVSEEK_FLAG_BACKWARD) >= 0 ||
                avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, 0) >= 0;
    if (back && !atStart()) {
      dropHeld();
      back = av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) >= 0 && atStart();
    }
    if (!back) {
      qCDebug(lcMovie) << "cannot go back to the start";
      running = false;
    }
    needKey = false;
    minFrame = 0;
    lastSent = -1;
    countedNext = 0;
  }

  // Reads the stream's next packet into `held`; false at the end of the file.
  bool readHeld() {
    if (hasHeld) return true;
    for (;;) {
      if (av_read_frame(format, held) < 0) return false;
      if (held->stream_index == streamIndex) {
        hasHeld = true;
        return true;
      }
      av_packet_unref(held);
    }
  }

  // Whether the reading stands at the stream's first packet (read and held). A stream numbered by
  // counting is told by the packet's place in the file: a program stream's timestamp seek to its
  // start may land a group of pictures later.
  bool atStart() {
    if (timed()) return landing() == 0;
    if (!readHeld()) return false;
    return index->firstPos < 0 || held->pos < 0 || held->pos == index->firstPos;
  }

  // Decode-order number of the first packet read after a seek, which stays held; -1 at the end.
  std::int64_t landing() {
    std::int64_t landed = -1;
    while (readHeld() && (landed = index->packetNumberOf(held)) < 0) dropHeld();
    return landed;
  }

  // Places the reading so that frame n is among the next frames decoded: a seek to the key frame
  // it decodes from, `back` key frames earlier still; where the seek landed is checked on the first
  // packet read, and a seek that landed past that key frame goes a key frame further back.
  void seekFor(std::int64_t n, int back) {
    if (!timed()) {
      rewindToStart();
      return;
    }
    std::int64_t k = index->startKey[static_cast<std::size_t>(n)] - back;
    for (int tries = 0; k >= 0 && tries < 8; ++tries) {
      restart();
      const std::int64_t key = index->keys[static_cast<std::size_t>(k)];
      if (av_seek_frame(format, streamIndex, index->keyTarget[static_cast<std::size_t>(k)], AVSEEK_FLAG_BACKWARD) < 0)
        break;
      const std::int64_t landed = landing();
      if (landed >= 0 && landed <= key) {
        // Landed on an earlier key frame: its packets up to the one wanted are passed over unread.
        firstPacket = key;
        needKey = true;
        minFrame = index->keyFrame[static_cast<std::size_t>(k)];
        lastSent = landed - 1;
        return;
      }
      k -= 1 + tries;  // landed past it
    }
    rewindToStart();
  }

  // The decoder's next frame, into `frame`, with its number; false at the end of the stream or on
  // a decoding error (*error tells which).
  bool nextFrame(std::int64_t* number, bool* error) {
    *error = false;
    for (;;) {
      const int r = avcodec_receive_frame(codec, frame);
      if (r == 0) {
        ++picturesDecoded;
        std::int64_t n = -1;
        if (timed()) {
          n = index->frameOf(frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp);
        } else {
          n = countedNext++;
        }
        if (n < 0 || n < minFrame) {
          av_frame_unref(frame);
          continue;
        }
        lastOut = n;
        *number = n;
        return true;
      }
      if (r == AVERROR_EOF || flushed) {
        running = false;
        return false;
      }
      if (r != AVERROR(EAGAIN)) {
        *error = true;
        running = false;
        return false;
      }
      if (!readHeld()) {
        flushed = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (firstPacket >= 0) {
        if (index->packetNumberOf(held) < firstPacket) {
          dropHeld();
          continue;
        }
        firstPacket = -1;
      }
      if (needKey && !(held->flags & AV_PKT_FLAG_KEY)) {
        dropHeld();
        continue;
      }
      needKey = false;
      if (timed()) {
        // A frame before the one wanted that no other frame refers to is not decoded at all; of an
        // intra-only stream, its packet is not even sent. Nor are the frames between the planned
        // ones: the decoder's threads take packets well ahead of the frame it gives.
        const std::int64_t m = index->frameOf(held->pts);
        const bool before = m >= 0 && m < skipBelow;
        if (before && intraOnly) {
          dropHeld();
          continue;
        }
        if (planned && sendUpTo >= 0 && index->packetNumberOf(held) > sendUpTo) {
          // Nothing after the last planned frame's packet is wanted: the decoder gives what it holds.
          flushed = true;
          drainedAfter = sendUpTo;
          avcodec_send_packet(codec, nullptr);
          continue;
        }
        const bool unplanned = planned && m > skipBelow && !std::binary_search(plan.begin(), plan.end(), m);
        codec->skip_frame = before || unplanned ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
      }
      const std::int64_t sentNumber = timed() ? index->packetNumberOf(held) : lastSent + 1;
      const int sent = avcodec_send_packet(codec, held);
      if (sent == AVERROR(EAGAIN)) continue;  // taken after the frames waiting
      dropHeld();
      countSent(1);
      if (sentNumber >= 0) lastSent = sentNumber;
      // A packet that does not decode leaves a gap in the timestamps; counted frames cannot tell
      // one, so it fails their run.
      if (sent < 0 && !timed()) {
        *error = true;
        running = false;
        return false;
      }
    }
  }

  // How far ahead of the last packet sent a key frame may lie and still be decoded up to rather
  // than seeked: about the frames the decoder holds.
  std::int64_t lookAhead() const { return 2 * std::max(1, codec->thread_count) + codec->has_b_frames + 2; }

  // Whether frame n is had by decoding on from the current position.
  bool near(std::int64_t n) const {
    if (!running || n <= lastOut) return false;
    if (!timed()) return countedNext <= n;
    if (drainedAfter >= 0 && index->packetOf[static_cast<std::size_t>(n)] > drainedAfter) return false;
    const std::int32_t k = index->startKey[static_cast<std::size_t>(n)];
    if (k < 0) return true;
    return index->keys[static_cast<std::size_t>(k)] <= lastSent + lookAhead();
  }

  // Frame n into `frame`; false when it cannot be had (*error: it exists but did not decode).
  // withPlan: the frames between the planned ones may be skipped.
  bool reach(std::int64_t n, bool* error, bool withPlan) {
    *error = false;
    if (n < 0 || n >= index->frames) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0 || !near(n)) seekFor(n, attempt);
      skipBelow = attempt == 0 ? n : -1;  // a retry decodes every frame
      planned = attempt == 0 && withPlan && timed() && !plan.empty();
      sendUpTo = planned ? std::max<std::int64_t>(planEnd, index->packetOf[static_cast<std::size_t>(n)]) : -1;
      std::int64_t got = -1;
      bool failed = false;
      while (nextFrame(&got, &failed) && got < n) av_frame_unref(frame);
      if (got == n) return true;
      if (got > n) av_frame_unref(frame);
      if (!timed() && attempt > 0) break;
      running = false;  // n was passed over or the stream ended before it: seek again
    }
    qCDebug(lcMovie) << "frame" << n << "cannot be decoded";
    *error = true;
    return false;
  }

  QImage convert(const std::optional<QRect>& region = {}) {
    return ConvertFrame(frame, sws, orientation, region);
  }

  // Moves the held packet to the end of the list; false when there is no memory for it.
  bool takeHeld(Packets& packets) {
    AVPacket* kept = av_packet_alloc();
    if (!kept) return false;
    av_packet_move_ref(kept, held);
    hasHeld = false;
    packets.push_back(kept);
    return true;
  }

  // After packets were decoded by the workers: the serial decoder starts afresh from the next key
  // packet.
  void resumeAfterRun() {
    avcodec_flush_buffers(codec);
    needKey = true;
    flushed = false;
    drainedAfter = -1;
  }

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
std::vector<QImage> MovieDecoder::State::decodeSparse(const std::vector<int>& frames,
                                                      const std::vector<std::optional<QRect>>& regions) {
  std::vector<QImage> images;
  if (frames.empty()) return images;
  if (!near(frames.front())) seekFor(frames.front(), 0);
  Packets packets;
  for (const int wanted : frames) {
    std::int64_t number = -1;
    while (running && readHeld() && (number = index->frameOf(held->pts)) < wanted) dropHeld();
    if (!hasHeld || number != wanted) break;
    if (!takeHeld(packets)) break;
  }
  resumeAfterRun();

  const std::size_t n = packets.size();
  const std::size_t wantedWorkers = SideBySide(n);
  while (workers.size() < wantedWorkers) {
    auto w = std::make_unique<Worker>();
    w->frame = av_frame_alloc();
    w->codec = OpenDecoder(stream, 1);
    if (!w->frame || !w->codec) break;
    workers.push_back(std::move(w));
  }
  if (workers.empty()) return images;
  images.resize(n);
  std::atomic<std::size_t> next{0};
  const auto work = [&](Worker& w) {
    for (std::size_t k = next++; k < n; k = next++) {
      if (avcodec_send_packet(w.codec, packets[k]) >= 0 && avcodec_send_packet(w.codec, nullptr) >= 0 &&
          avcodec_receive_frame(w.codec, w.frame) == 0) {
        ++picturesDecoded;
        images[k] = ConvertFrame(w.frame, w.sws, orientation, k < regions.size() ? regions[k] : std::nullopt);
        av_frame_unref(w.frame);
      }
      avcodec_flush_buffers(w.codec);
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers.size(); ++i) {
    try {
      threads.emplace_back(work, std::ref(*workers[i]));
    } catch (const std::system_error&) {
      break;
    }
  }
  work(*workers[0]);
  for (std::thread& t : threads) t.join();
  countSent(static_cast<std::int64_t>(n));
  // The pictures up to the first that did not decode.
  const auto bad = std::find_if(images.begin(), images.end(), [](const QImage& i) { return i.isNull(); });
  images.erase(bad, images.end());
  if (images.empty()) {
    running = false;
  } else {
    lastOut = frames[images.size() - 1];
    lastSent = index->packetOf[static_cast<std::size_t>(lastOut)];
  }
  return images;
}

int MovieDecoder::State::decodeIndependent(std::int64_t first, int count, bool continuing, bool* failed,
                                           const std::function<void(QImage&&)>& onFrame) {
  // The run's packets, one a frame, read in order from the reading position.
  Packets packets;
  while (static_cast<int>(packets.size()) < count && running && readHeld()) {
    const std::int64_t number = index->frameOf(held->pts);
    const std::int64_t wanted = first + static_cast<std::int64_t>(packets.size());
    if (number < wanted) {
      dropHeld();
      continue;
    }
    if (number != wanted) break;  // the packet stays for the reading that goes on
    if (!takeHeld(packets)) {
      *failed = true;
      return 0;
    }
  }
  resumeAfterRun();

  const std::size_t n = packets.size();
  const std::size_t wantedWorkers = SideBySide(n);
  // A decoder carries tables from one packet to the next (a damaged packet decodes with those of
  // the one before): the first decoder starts afresh as a new serial one would, or goes on from the
  // last packet of the run it continues; the others decode the packet before their share first.
  const auto openWorker = [&](Worker& w) {
    avcodec_free_context(&w.codec);
    w.codec = OpenDecoder(stream, 1);
    return w.codec != nullptr;
  };
  while (workers.size() < wantedWorkers) {
    auto w = std::make_unique<Worker>();
    w->frame = av_frame_alloc();
    if (!w->frame || !openWorker(*w)) break;
    workers.push_back(std::move(w));
  }
  if (workers.empty() || (!continuing && !openWorker(*workers[0]))) {
    *failed = true;
    return 0;
  }

  // Each worker decodes a run of neighbouring packets; each packet's frame is taken before the next
  // packet is sent.
  enum class Outcome { kFrame, kNoFrame, kError };
  std::vector<QImage> images(n);
  std::vector<Outcome> outcomes(n, Outcome::kNoFrame);
  std::atomic<std::int64_t> decodedCount{0};
  const std::size_t share = (n + workers.size() - 1) / std::max<std::size_t>(workers.size(), 1);
  const auto decodeOne = [&](Worker& w, const AVPacket* p, QImage* image) {
    Outcome outcome = Outcome::kNoFrame;
    // A packet the decoder refuses is passed over, as one after another.
    const int sent = avcodec_send_packet(w.codec, p);
    if (image) ++decodedCount;
    if (sent >= 0) {
      avcodec_send_packet(w.codec, nullptr);
      for (;;) {
        const int r = avcodec_receive_frame(w.codec, w.frame);
        if (r == AVERROR_EOF || r == AVERROR(EAGAIN)) break;
        if (r < 0) {
          if (outcome == Outcome::kNoFrame) outcome = Outcome::kError;
          break;
        }
        if (image) ++picturesDecoded;
        if (outcome == Outcome::kNoFrame && image) {
          *image = ConvertFrame(w.frame, w.sws, orientation);
          outcome = image->isNull() ? Outcome::kError : Outcome::kFrame;
        }
        av_frame_unref(w.frame);
      }
    }
    avcodec_flush_buffers(w.codec);
    return outcome;
  };
  const auto work = [&](std::size_t worker) {
    Worker& w = *workers[worker];
    const std::size_t begin = worker * share;
    const std::size_t end = std::min(n, begin + share);
    if (begin >= end) return;
    if (begin > 0) {
      decodeOne(w, packets[begin - 1], nullptr);
    } else if (continuing && previous && previous->data) {
      decodeOne(w, previous, nullptr);
    }
    for (std::size_t k = begin; k < end; ++k) outcomes[k] = decodeOne(w, packets[k], &images[k]);
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;
  for (; started < workers.size(); ++started) {
    try {
      threads.emplace_back(work, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  work(0);
  for (std::size_t i = started; i < workers.size(); ++i) work(i);
  for (std::thread& t : threads) t.join();
  countSent(decodedCount);

  int delivered = 0;
  for (std::size_t k = 0; k < packets.size(); ++k) {
    if (outcomes[k] != Outcome::kFrame) {
      qCDebug(lcMovie) << "frame" << first + delivered << "cannot be decoded";
      break;
    }
    // The last frame given stays, shared, for a reader that asks for it next.
    if (k + 1 == packets.size() || outcomes[k + 1] != Outcome::kFrame)
      keepLast(first + delivered, images[k], {});
    onFrame(std::move(images[k]));
    ++delivered;
  }
  *failed = delivered < count;
  if (delivered > 0) {
    lastOut = first + delivered - 1;
    lastSent = index->packetOf[static_cast<std::size_t>(lastOut)];
  } else {
    running = false;
  }
  if (!previous) previous = av_packet_alloc();
  if (previous) {
    av_packet_unref(previous);
    if (n > 0) av_packet_ref(previous, packets[n - 1]);
  }
  return delivered;
}


MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const QString& fileName, int streamIndex, std::uint32_t scale, std::uint32_t rate,
                        std::uint32_t start, int threads) {
  return openImpl(fileName, true, streamIndex, scale, rate, start, threads);
}

bool MovieDecoder::openBest(const QString& fileName, int threads) {
  return openImpl(fileName, false, -1, 0, 0, 0, threads);
}

bool MovieDecoder::openImpl(const QString& fileName, bool avi, int streamIndex, std::uint32_t scale,
                            std::uint32_t rate, std::uint32_t start, int threads) {
  RouteFfmpegMessagesToLog();
  d_ = std::make_unique<State>();
  State& s = *d_;
  failure_ = Failure::kUnreadable;

  s.format = OpenContainer(fileName, avi ? av_find_input_format("avi") : nullptr);
  if (!s.format) return false;
  if (!avi) {
    if (avformat_find_stream_info(s.format, nullptr) < 0) return false;
    streamIndex = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
      failure_ = streamIndex == AVERROR_STREAM_NOT_FOUND ? Failure::kNoVideoStream : Failure::kNoDecoder;
      return false;
    }
  }
  if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= s.format->nb_streams) return false;
  s.stream = s.format->streams[streamIndex];
  s.streamIndex = streamIndex;
  const AVCodecParameters* par = s.stream->codecpar;
  if (par->codec_type != AVMEDIA_TYPE_VIDEO) {
    failure_ = Failure::kNoVideoStream;
    return false;
  }
  if (par->width <= 0 || par->height <= 0) return false;
  if (static_cast<qint64>(par->width) * par->height > kMaxPictureDots) {
    failure_ = Failure::kTooLarge;
    return false;
  }
  if (s.stream->time_base.num <= 0 || s.stream->time_base.den <= 0) return false;
  DiscardOtherStreams(s.format, streamIndex);
  s.orientation = OrientationOf(s.stream);

  bool counted = false;
  if (avi) {
    // The demuxer counts timestamps from the stream's start position (its start_time says 0 all
    // the same): take the first index entry, or the start of the stream header without an index.
    if (const AVIndexEntry* e = avformat_index_get_entry(s.stream, 0)) {
      s.firstTimestamp = e->timestamp;
    } else if (scale != 0 && rate != 0) {
      const AVRational frame{static_cast<int>(std::min<std::uint32_t>(scale, INT32_MAX)),
                             static_cast<int>(std::min<std::uint32_t>(rate, INT32_MAX))};
      s.firstTimestamp = av_rescale_q(start, frame, s.stream->time_base);
    }
  } else {
    s.firstTimestamp = s.stream->start_time != AV_NOPTS_VALUE ? s.stream->start_time : 0;
    // Animations carry one delay per frame: their frames are counted, not timed.
    counted = par->codec_id == AV_CODEC_ID_GIF || par->codec_id == AV_CODEC_ID_APNG;
  }

  s.packet = av_packet_alloc();
  s.held = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.packet || !s.held || !s.frame) return false;
  const QFileInfo info(fileName);
  s.index = CachedIndexOf(info, streamIndex);
  const bool built = !s.index;
  if (built) {
    std::shared_ptr<const StreamIndex> index =
        ReadStreamIndex(s.format, fileName, streamIndex, counted).index;
    CacheIndex(info, streamIndex, index);
    s.index = std::move(index);
  }

  failure_ = Failure::kNoDecoder;
  s.codec = OpenDecoder(s.stream, threads);
  if (!s.codec) return false;
  if (const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id)) {
    // A palette of raw frames may come with one packet and hold for the next: not independent.
    const bool palette = par->codec_id == AV_CODEC_ID_RAWVIDEO && par->bits_per_coded_sample <= 8;
    s.intraOnly = (desc->props & AV_CODEC_PROP_INTRA_ONLY) != 0 && s.index->timed && !palette;
  }
  if (built) {
    s.rewindToStart();
  } else {
    s.running = true;
  }
  failure_ = Failure::kNone;
  return true;
}

std::int64_t MoviePacketsSent() { return packetsSent.load(); }

std::int64_t MoviePicturesDecoded() { return picturesDecoded.load(); }

std::int64_t MovieDecoder::decodedFrames() const { return d_ ? d_->decoded.load() : 0; }

std::int64_t MovieDecoder::frameCount() const { return d_ && d_->index ? d_->index->frames : 0; }

QSize MovieDecoder::frameSize() const {
  if (!d_ || !d_->stream) return {};
  const AVCodecParameters* par = d_->stream->codecpar;
  return d_->orientation.swapsSides() ? QSize(par->height, par->width) : QSize(par->width, par->height);
}

QImage MovieDecoder::frameAt(int n, const std::optional<QRect>& region) {
  if (!d_ || !d_->codec || n < 0) return {};
  State& s = *d_;
  if (s.hasLast(n, region)) return s.last;
  s.keepLast(-1, {}, {});
  bool error = false;
  if (!s.reach(n, &error, true)) return {};
  QImage image = s.convert(region);
  av_frame_unref(s.frame);
  s.keepLast(n, image, region);
  return image;
}

std::int64_t MovieDecoder::indexEntryCount() const {
  return d_ && d_->stream ? avformat_index_get_entries_count(d_->stream) : 0;
}

std::int64_t MovieDecoder::containerFrameCount() const {
  return d_ && d_->stream ? std::max<std::int64_t>(d_->stream->nb_frames, 0) : 0;
}

int MovieDecoder::frameDelayMs() const {
  if (!d_ || !d_->stream) return 0;
  AVRational r = d_->stream->avg_frame_rate;
  if (r.num <= 0 || r.den <= 0) r = d_->stream->r_frame_rate;
  if (r.num <= 0 || r.den <= 0) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(r.den) * 1000 / r.num, 0, INT32_MAX));
}

std::int64_t MovieDecoder::streamFrameCount() const {
  if (!d_ || !d_->stream) return 0;
  if (d_->stream->nb_frames > 0) return d_->stream->nb_frames;
  return avformat_index_get_entries_count(d_->stream);
}

bool MovieDecoder::intraOnly() const { return d_ && d_->intraOnly; }

std::vector<QImage> MovieDecoder::framesAt(const std::vector<int>& frames,
                                           const std::vector<std::optional<QRect>>& regions) {
  std::vector<QImage> images;
  if (!d_ || !d_->codec || frames.empty()) return images;
  State& s = *d_;
  const bool rising = std::adjacent_find(frames.begin(), frames.end(), std::greater_equal<>()) == frames.end();
  const bool inStream = frames.front() >= 0 && frames.back() < s.index->frames;
  if (s.intraOnly && independent_ && rising && inStream && frames.size() > 1) {
    s.keepLast(-1, {}, {});
    images = s.decodeSparse(frames, regions);
    if (!images.empty()) {
      const std::size_t k = images.size() - 1;
      s.keepLast(frames[k], images.back(), k < regions.size() ? regions[k] : std::nullopt);
    }
    return images;
  }
  for (std::size_t k = 0; k < frames.size(); ++k) {
    QImage image = frameAt(frames[k], k < regions.size() ? regions[k] : std::nullopt);
    if (image.isNull()) break;
    images.push_back(std::move(image));
  }
  return images;
}

void MovieDecoder::plan(const std::vector<int>& frames) {
  if (!d_ || !d_->index) return;
  State& s = *d_;
  s.plan.clear();
  s.planEnd = -1;
  if (!s.timed()) return;
  for (const int n : frames) {
    if (n < 0 || n >= s.index->frames) continue;
    s.plan.push_back(n);
    s.planEnd = std::max<std::int64_t>(s.planEnd, s.index->packetOf[static_cast<std::size_t>(n)]);
  }
  std::sort(s.plan.begin(), s.plan.end());
  s.plan.erase(std::unique(s.plan.begin(), s.plan.end()), s.plan.end());
}

bool MovieDecoder::continues(int first) const { return d_ && d_->codec && d_->near(first); }

int MovieDecoder::decode(int first, int count, const std::function<void(QImage&&)>& onFrame) {
  decodeFailed_ = false;
  if (!d_ || !d_->codec || first < 0 || count <= 0) return 0;
  State& s = *d_;
  if (first >= s.index->frames) return 0;
  count = static_cast<int>(std::min<std::int64_t>(count, s.index->frames - first));
  s.keepLast(-1, {}, {});
  if (s.intraOnly && independent_) {
    const bool continuing = s.running && s.lastOut >= 0 && s.lastOut + 1 == first;
    if (!continuing) s.seekFor(first, 0);
    bool failed = false;
    const int delivered = s.decodeIndependent(first, count, continuing, &failed, onFrame);
    decodeFailed_ = failed;
    return delivered;
  }
  int delivered = 0;
  for (; delivered < count; ++delivered) {
    bool error = false;
    if (!s.reach(first + delivered, &error, false)) {
      decodeFailed_ = error;
      break;
    }
    QImage image = s.convert();
    av_frame_unref(s.frame);
    if (image.isNull()) {
      decodeFailed_ = true;
      break;
    }
    if (delivered + 1 == count) s.keepLast(first + delivered, image, {});  // shared, for a reader asking next
    onFrame(std::move(image));
  }
  return delivered;
}

}  // namespace pv
