#include "input/movie_decoder.h"

#include "imaging/lead.h"
#include "input/ffmpeg_log.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace pv {
namespace {

Q_LOGGING_CATEGORY(lcMovie, "pv.input.movie")

// Converts a decoded frame with the cached context `sws`; a null picture on failure.
QImage ConvertFrame(const AVFrame* frame, SwsContext*& sws) {
  const int w = frame->width;
  const int h = frame->height;
  if (w <= 0 || h <= 0 || static_cast<qint64>(w) * h > kMaxPictureDots) return {};
  // R, G, B bytes: QImage::Format_RGB888 in memory, written by swscale straight into the picture.
  // Chroma of full height (4:4:4, 4:2:2) is only widened, if at all: swscale's fast bilinear
  // path does that at about 0.6 of the time of its exact one (which took half of a 4:4:4
  // movie's decoding time).
  const auto format = static_cast<AVPixelFormat>(frame->format);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  const bool fullHeightChroma = desc && desc->log2_chroma_h == 0;
  sws = sws_getCachedContext(sws, w, h, format, w, h, AV_PIX_FMT_RGB24, fullHeightChroma ? SWS_FAST_BILINEAR : SWS_BILINEAR,
                             nullptr, nullptr, nullptr);
  if (!sws) return {};
  // swscale's vector code writes whole blocks and may run a few bytes past the last row's pixels:
  // the picture's buffer has room for that (an exact buffer was overrun at widths such as 1080).
  constexpr qsizetype kScaleSlack = 128;
  const qsizetype bytesPerLine = (qsizetype{w} * 3 + 3) & ~qsizetype{3};
  auto* buffer = static_cast<uchar*>(std::malloc(static_cast<std::size_t>(bytesPerLine * h + kScaleSlack)));
  if (!buffer) return {};
  QImage image(buffer, w, h, bytesPerLine, QImage::Format_RGB888, [](void* p) { std::free(p); }, buffer);
  if (image.isNull()) {
    std::free(buffer);
    return {};
  }
  std::uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  if (sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride) != h) return {};
  return image;
}

// A decoder of the stream's codec on `threads` threads (0: libavcodec's choice), opened; nullptr
// when it cannot be.
AVCodecContext* OpenDecoder(const AVStream* stream, int threads) {
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  if (codec && avcodec_parameters_to_context(codec, stream->codecpar) >= 0) {
    codec->thread_count = threads;
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec, decoder, nullptr) >= 0) return codec;
  }
  avcodec_free_context(&codec);
  return nullptr;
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
  AVRational frameDuration{0, 1};   // seconds per frame
  std::int64_t firstTimestamp = 0;  // stream time base
  bool counted = false;             // frames numbered by counting from the start, never seeked
  bool rewind = false;              // read position is not at the start (after countPackets)
  // frameAt's reading state: the index of the next frame the decoder gives (-1: unknown, after a
  // seek), whether the end of the file has been sent, and the last frame given.
  std::int64_t position = 0;
  bool flushed = false;
  std::int64_t decoded = 0;
  std::int64_t lastIndex = -1;
  QImage last;
  // decode's continuation: the frame after the last complete run (-1: none), and a packet that the
  // decoder could not take yet when that run ended.
  std::int64_t continueAt = -1;
  AVPacket* pending = nullptr;

  void seekToStart() {
    if (av_seek_frame(format, streamIndex, firstTimestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, 0) < 0) {
      qCDebug(lcMovie) << "cannot go back to the start";
    }
  }

  // Index of the key frame at or before frame n from the stream's index; -1 when unknown.
  std::int64_t keyFrameBefore(std::int64_t n) const {
    const int i = av_index_search_timestamp(stream, timestampOf(n), AVSEEK_FLAG_BACKWARD);
    if (i < 0) return -1;
    const AVIndexEntry* e = avformat_index_get_entry(stream, i);
    return e ? indexOf(e->timestamp) : -1;
  }

  ~State() {
    av_packet_free(&previous);
    av_packet_free(&pending);
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  std::int64_t timestampOf(std::int64_t index) const {
    return firstTimestamp + av_rescale_q(index, frameDuration, stream->time_base);
  }
  std::int64_t indexOf(std::int64_t timestamp) const {
    return av_rescale_q_rnd(timestamp - firstTimestamp, stream->time_base, frameDuration,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  }

  QImage convert() { return ConvertFrame(frame, sws); }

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

  // Frames first .. first + count - 1 of an intra-only stream: the packets are read here in order
  // and decoded each on its own by the workers. Returns the frames delivered; *failed as decode's.
  AVPacket* previous = nullptr;  // the last packet of the last run, for the run that continues it
  int decodeIndependent(std::int64_t first, int count, std::int64_t next, bool continuing, bool* failed,
                        const std::function<void(QImage&&)>& onFrame);
};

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

  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(fileName);
  const int opened =
      avformat_open_input(&s.format, url.constData(), avi ? av_find_input_format("avi") : nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    s.format = nullptr;
    return false;
  }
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
  if (par->width <= 0 || par->height <= 0 ||
      static_cast<qint64>(par->width) * par->height > kMaxPictureDots) {
    return false;
  }
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex) s.format->streams[i]->discard = AVDISCARD_ALL;
  }

  if (scale != 0 && rate != 0) {
    s.frameDuration = AVRational{static_cast<int>(std::min<std::uint32_t>(scale, INT32_MAX)),
                                 static_cast<int>(std::min<std::uint32_t>(rate, INT32_MAX))};
  } else if (s.stream->avg_frame_rate.num > 0 && s.stream->avg_frame_rate.den > 0) {
    s.frameDuration = av_inv_q(s.stream->avg_frame_rate);
  } else if (s.stream->r_frame_rate.num > 0 && s.stream->r_frame_rate.den > 0) {
    s.frameDuration = av_inv_q(s.stream->r_frame_rate);
  } else {
    s.frameDuration = s.stream->time_base;
  }
  if (s.stream->time_base.num <= 0 || s.stream->time_base.den <= 0) return false;
  if (avi) {
    // The demuxer counts timestamps from the stream's start position (its start_time says 0 all
    // the same): take the first index entry, or the start of the stream header without an index.
    if (const AVIndexEntry* e = avformat_index_get_entry(s.stream, 0)) {
      s.firstTimestamp = e->timestamp;
    } else {
      s.firstTimestamp = av_rescale_q(start, s.frameDuration, s.stream->time_base);
    }
  } else {
    s.firstTimestamp = s.stream->start_time != AV_NOPTS_VALUE ? s.stream->start_time : 0;
    // Animations carry one delay per frame: their frames are counted, not timed.
    s.counted = par->codec_id == AV_CODEC_ID_GIF || par->codec_id == AV_CODEC_ID_APNG;
  }

  failure_ = Failure::kNoDecoder;
  s.codec = OpenDecoder(s.stream, threads);
  if (!s.codec) return false;
  if (const AVCodecDescriptor* desc = avcodec_descriptor_get(par->codec_id)) {
    // A palette of raw frames may come with one packet and hold for the next: not independent.
    const bool palette = par->codec_id == AV_CODEC_ID_RAWVIDEO && par->bits_per_coded_sample <= 8;
    s.intraOnly = (desc->props & AV_CODEC_PROP_INTRA_ONLY) != 0 && !s.counted && !palette;
  }
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.packet || !s.frame) return false;
  failure_ = Failure::kNone;
  return true;
}

std::int64_t MovieDecoder::decodedFrames() const { return d_ ? d_->decoded : 0; }

QImage MovieDecoder::frameAt(int n) {
  if (!d_ || !d_->codec || n < 0) return {};
  State& s = *d_;
  if (n == s.lastIndex) return s.last;
  const bool forward = s.position >= 0 && n >= s.position && !s.rewind;
  const std::int64_t key = s.counted ? -1 : s.keyFrameBefore(n);
  if (!forward || (key > s.position && key <= n)) {
    if (s.counted) {
      s.seekToStart();
      s.position = 0;
    } else {
      if (av_seek_frame(s.format, s.streamIndex, s.timestampOf(n), AVSEEK_FLAG_BACKWARD) < 0) return {};
      s.position = -1;
    }
    avcodec_flush_buffers(s.codec);
    s.flushed = false;
    s.rewind = false;
  }
  s.last = QImage();
  s.lastIndex = -1;
  for (;;) {
    const int r = avcodec_receive_frame(s.codec, s.frame);
    if (r == 0) {
      ++s.decoded;
      const std::int64_t ts = s.frame->best_effort_timestamp;
      std::int64_t index = ts != AV_NOPTS_VALUE && !s.counted ? s.indexOf(ts) : s.position;
      if (index < 0) index = 0;
      s.position = index + 1;
      if (index < n) {
        av_frame_unref(s.frame);
        continue;
      }
      if (index > n) {
        qCDebug(lcMovie) << "frame" << n << "cannot be decoded";
        av_frame_unref(s.frame);
        s.rewind = true;  // the frames after it are past: the next request seeks
        return {};
      }
      QImage image = s.convert();
      av_frame_unref(s.frame);
      if (!image.isNull()) {
        s.last = image;
        s.lastIndex = n;
      }
      return image;
    }
    if (r == AVERROR_EOF) return {};
    if (r != AVERROR(EAGAIN)) return {};
    if (s.flushed) return {};
    const int read = av_read_frame(s.format, s.packet);
    if (read < 0) {
      s.flushed = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.streamIndex) {
      const int sent = avcodec_send_packet(s.codec, s.packet);
      if (sent < 0 && sent != AVERROR(EAGAIN) && s.counted) {
        av_packet_unref(s.packet);
        s.rewind = true;
        return {};
      }
    }
    av_packet_unref(s.packet);
  }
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

std::int64_t MovieDecoder::countPackets() {
  if (!d_ || !d_->format) return 0;
  State& s = *d_;
  std::int64_t n = 0;
  while (av_read_frame(s.format, s.packet) >= 0) {
    if (s.packet->stream_index == s.streamIndex) ++n;
    av_packet_unref(s.packet);
  }
  s.rewind = true;
  return n;
}

std::int64_t MovieDecoder::streamFrameCount() const {
  if (!d_ || !d_->stream) return 0;
  if (d_->stream->nb_frames > 0) return d_->stream->nb_frames;
  return avformat_index_get_entries_count(d_->stream);
}

bool MovieDecoder::continues(int first) const { return d_ && first > 0 && first == d_->continueAt; }

int MovieDecoder::State::decodeIndependent(std::int64_t first, int count, std::int64_t next, bool continuing,
                                           bool* failed,
                                           const std::function<void(QImage&&)>& onFrame) {
  // The run's packets, one a frame, read in order; a gap in their timestamps ends them.
  std::vector<AVPacket*> packets;
  struct FreePackets {
    std::vector<AVPacket*>& list;
    ~FreePackets() {
      for (AVPacket*& p : list) av_packet_free(&p);
    }
  } freePackets{packets};
  bool gap = false;
  bool ended = false;
  while (static_cast<int>(packets.size()) < count) {
    if (av_read_frame(format, packet) < 0) {
      ended = true;
      break;
    }
    if (packet->stream_index != streamIndex) {
      av_packet_unref(packet);
      continue;
    }
    const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    std::int64_t index = ts != AV_NOPTS_VALUE ? indexOf(ts) : next;
    if (index < 0 && ts == AV_NOPTS_VALUE) index = 0;
    next = index + 1;
    const std::int64_t wanted = first + static_cast<std::int64_t>(packets.size());
    if (index != wanted) {
      av_packet_unref(packet);
      if (index < wanted) continue;
      gap = true;
      break;
    }
    AVPacket* kept = av_packet_alloc();
    if (!kept) {
      av_packet_unref(packet);
      *failed = true;
      return 0;
    }
    av_packet_move_ref(kept, packet);
    packets.push_back(kept);
  }

  const std::size_t n = packets.size();
  const std::size_t wantedWorkers =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8u, std::max<std::size_t>(n, 1)});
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
    if (avcodec_send_packet(w.codec, p) >= 0) {
      avcodec_send_packet(w.codec, nullptr);
      for (;;) {
        const int r = avcodec_receive_frame(w.codec, w.frame);
        if (r == AVERROR_EOF || r == AVERROR(EAGAIN)) break;
        if (r < 0) {
          if (outcome == Outcome::kNoFrame) outcome = Outcome::kError;
          break;
        }
        ++decodedCount;
        if (outcome == Outcome::kNoFrame && image) {
          *image = ConvertFrame(w.frame, w.sws);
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
  decoded += decodedCount;

  int delivered = 0;
  for (std::size_t k = 0; k < packets.size(); ++k) {
    if (outcomes[k] != Outcome::kFrame) {
      // A packet without a frame ends the run; it fails it when a later frame shows the gap, as
      // when the packets are decoded one after another.
      bool later = outcomes[k] == Outcome::kError || gap || k + 1 < packets.size();
      if (!later && !ended) {
        for (;;) {
          if (av_read_frame(format, packet) < 0) break;
          const bool ours = packet->stream_index == streamIndex;
          av_packet_unref(packet);
          if (ours) {
            later = true;
            break;
          }
        }
      }
      qCDebug(lcMovie) << "frame" << first + delivered << "cannot be decoded";
      *failed = later;
      return delivered;
    }
    onFrame(std::move(images[k]));
    ++delivered;
  }
  *failed = gap;
  if (!previous) previous = av_packet_alloc();
  if (previous) {
    av_packet_unref(previous);
    if (n > 0) av_packet_ref(previous, packets[n - 1]);
  }
  return delivered;
}

int MovieDecoder::decode(int first, int count, const std::function<void(QImage&&)>& onFrame) {
  decodeFailed_ = false;
  if (!d_ || !d_->codec || first < 0 || count <= 0) return 0;
  State& s = *d_;
  std::int64_t next = 0;  // index of the next frame when it carries no timestamp
  // A run that starts where the last one ended goes on decoding: no seek back to a key frame.
  const bool continuing = first > 0 && first == s.continueAt;
  s.continueAt = -1;
  if (!continuing && s.pending) av_packet_unref(s.pending);
  const bool seek = first > 0 && !s.counted && !continuing;
  if (continuing) {
    next = first;
  } else if (seek) {
    if (av_seek_frame(s.format, s.streamIndex, s.timestampOf(first), AVSEEK_FLAG_BACKWARD) >= 0) {
      next = -1;  // unknown until a frame with a timestamp arrives
    } else {
      qCDebug(lcMovie) << "seek failed; decoding from the start";
    }
  }
  if (!continuing) {
    if ((!seek || next == 0) && (s.rewind || s.decoded > 0)) {
      s.seekToStart();
      next = 0;
    }
    avcodec_flush_buffers(s.codec);
  }
  s.rewind = true;

  int delivered = 0;
  bool failed = false;
  if (s.intraOnly && independent_) {
    delivered = s.decodeIndependent(first, count, next, continuing, &failed, onFrame);
    decodeFailed_ = failed;
    if (!failed && delivered == count) s.continueAt = first + delivered;
    return delivered;
  }
  // Takes every frame the decoder has ready; false when the run is complete or failed.
  auto drain = [&]() -> bool {
    for (;;) {
      const int r = avcodec_receive_frame(s.codec, s.frame);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        failed = true;
        return false;
      }
      const std::int64_t ts = s.frame->best_effort_timestamp;
      std::int64_t index = ts != AV_NOPTS_VALUE && !s.counted ? s.indexOf(ts) : next;
      if (index < 0 && ts == AV_NOPTS_VALUE) index = 0;  // after a seek without timestamps
      next = index + 1;
      if (index > first + delivered) {
        // A frame of the run is missing (a packet that did not decode): stop rather than shift.
        qCDebug(lcMovie) << "frame" << first + delivered << "cannot be decoded";
        av_frame_unref(s.frame);
        failed = true;
        return false;
      }
      if (index == first + delivered) {
        QImage image = s.convert();
        av_frame_unref(s.frame);
        if (image.isNull()) {
          failed = true;
          return false;
        }
        onFrame(std::move(image));
        if (++delivered >= count) return false;
      } else {
        av_frame_unref(s.frame);
      }
    }
  };

  bool more = true;
  // Sends the packet, first taking the frames the decoder holds when it is full; a packet it cannot
  // take because the run is complete waits for the continuation.
  const auto send = [&](AVPacket* packet) -> int {
    int sent = avcodec_send_packet(s.codec, packet);
    while (sent == AVERROR(EAGAIN)) {
      more = drain();
      if (!more) {
        if (!failed) {
          if (!s.pending) s.pending = av_packet_alloc();
          if (s.pending) av_packet_move_ref(s.pending, packet);
        }
        break;
      }
      sent = avcodec_send_packet(s.codec, packet);
    }
    av_packet_unref(packet);
    return sent;
  };
  if (continuing) {
    more = drain();  // frames decoded after the last run
    if (more && s.pending && s.pending->data) {
      const int sent = send(s.pending);
      if (more && sent >= 0) more = drain();
    }
  }
  while (more) {
    const int r = av_read_frame(s.format, s.packet);
    if (r < 0) break;  // end of file or read error: flush below
    if (s.packet->stream_index == s.streamIndex) {
      const int sent = send(s.packet);
      if (!more) break;
      // A damaged packet is skipped; the decoder carries on with the next one, and the gap it
      // leaves in the timestamps ends the run if it falls inside. Counted frames have no such gap.
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        if (s.counted) {
          failed = true;
          break;
        }
        continue;
      }
      more = drain();
    } else {
      av_packet_unref(s.packet);
    }
  }
  if (more && !failed) {
    if (avcodec_send_packet(s.codec, nullptr) >= 0) drain();
  }
  decodeFailed_ = failed;
  if (!failed && delivered == count) s.continueAt = first + delivered;
  return delivered;
}

}  // namespace pv
