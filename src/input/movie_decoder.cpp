#include "input/movie_decoder.h"

#include "imaging/lead.h"
#include "imaging/picture_memory.h"
#include "input/ffmpeg_log.h"
#include "input/movie_decoder_state.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <QFileInfo>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace pv {
namespace movie_decoding {

Q_LOGGING_CATEGORY(lcMovie, "pv.input.movie")

std::atomic<std::int64_t> packetsSent{0};
std::atomic<std::int64_t> picturesDecoded{0};

namespace {

// Automatic frame threads for very large pictures: each frame thread holds a picture of its own
// besides the references, and each one's first packet sets up its context on the sending thread
// (about 55 ms for an 8K H.264 frame) before the first frame comes. The pictures in flight are kept
// within about kFramesInFlightBytes; 0 (libavcodec's choice: a core each and one more, up to 16)
// where that allows as many.
int FrameThreadsByMemory(const AVCodecParameters* par) {
  constexpr qint64 kFramesInFlightBytes = 512LL << 20;
  constexpr int kAutomaticMost = 16;
  const int automatic =
      std::min(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 1, kAutomaticMost);
  const int bytes =
      av_image_get_buffer_size(static_cast<AVPixelFormat>(par->format), par->width, par->height, 1);
  if (bytes <= 0) return 0;
  const qint64 held = kFramesInFlightBytes / bytes;
  return held >= automatic ? 0 : static_cast<int>(std::max<qint64>(held, 2));
}

}  // namespace

AVCodecContext* OpenDecoder(const AVStream* stream, int threads) {
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  const auto opened = [&](int count) {
    if (avcodec_parameters_to_context(codec, stream->codecpar) < 0) return false;
    codec->thread_count = count;
    codec->pkt_timebase = stream->time_base;
    return avcodec_open2(codec, decoder, nullptr) >= 0;
  };
  if (codec) {
    // A VP9 frame's entropy decoding waits for that of the frame before: beyond a few frame
    // threads it gets no faster, and each more thread holds frames and costs time to hand over.
    constexpr int kVp9Threads = 6;
    if (threads == 0 && stream->codecpar->codec_id == AV_CODEC_ID_VP9)
      threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned{kVp9Threads}));
    if (threads == 0) threads = FrameThreadsByMemory(stream->codecpar);
    if (opened(threads)) return codec;
    // Threads that cannot be had (memory short) leave the decoder on the calling thread.
    avcodec_free_context(&codec);
    codec = threads != 1 ? avcodec_alloc_context3(decoder) : nullptr;
    if (codec && opened(1)) return codec;
  }
  avcodec_free_context(&codec);
  return nullptr;
}

}  // namespace movie_decoding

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
  // The sizes the container declares before a decoder has looked (a GIF's logical screen): a
  // decoder refuses a picture too large for it, and the size is then lost.
  std::vector<qint64> declaredDots;
  for (unsigned i = 0; i < s.format->nb_streams; ++i)
    declaredDots.push_back(static_cast<qint64>(s.format->streams[i]->codecpar->width) *
                           s.format->streams[i]->codecpar->height);
  const auto tooLarge = [&](int index) {
    return index >= 0 && static_cast<size_t>(index) < declaredDots.size() &&
           declaredDots[index] > kMaxPictureDots;
  };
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
  if ((par->width <= 0 || par->height <= 0) && !tooLarge(streamIndex)) return false;
  if (static_cast<qint64>(par->width) * par->height > kMaxPictureDots || tooLarge(streamIndex)) {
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
  // An intra-only stream's packets go to as many decoders side by side as threads, up to 8.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  s.sideBySide = std::min(threads > 0 ? static_cast<unsigned>(threads) : cores, 8u);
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

std::int64_t MovieDecoder::frameCount() const { return d_ && d_->index ? d_->index->frames : 0; }

QSize MovieDecoder::frameSize() const {
  if (!d_ || !d_->stream) return {};
  const AVCodecParameters* par = d_->stream->codecpar;
  return d_->orientation.swapsSides() ? QSize(par->height, par->width) : QSize(par->width, par->height);
}

int MovieDecoder::frameDelayMs() const {
  if (!d_ || !d_->stream) return 0;
  AVRational r = d_->stream->avg_frame_rate;
  if (r.num <= 0 || r.den <= 0) r = d_->stream->r_frame_rate;
  if (r.num <= 0 || r.den <= 0) return 0;
  return static_cast<int>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(r.den) * 1000 / r.num, 0, INT32_MAX));
}

bool MovieDecoder::intraOnly() const { return d_ && d_->intraOnly; }

}  // namespace pv
