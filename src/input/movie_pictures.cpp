#include "input/movie_pictures.h"

#include "input/movie_index.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace pv {
namespace {

Q_LOGGING_CATEGORY(lcPictures, "pv.input.pictures")

// Packets of a group looked through for leading pictures.
constexpr std::size_t kLeadingLook = 1024;
// How many packets before the one a seek is aimed at it may land.
constexpr std::size_t kLandingLook = 4096;

struct Decoding {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~Decoding() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// The timestamps of the pictures the decoder gives, in its order.
void Receive(Decoding& d, std::vector<std::int64_t>& shown) {
  while (avcodec_receive_frame(d.codec, d.frame) == 0) {
    shown.push_back(d.frame->pts != AV_NOPTS_VALUE ? d.frame->pts : d.frame->best_effort_timestamp);
    av_frame_unref(d.frame);
  }
}

// Sends the packet to the decoder and takes the pictures it gives.
void Send(Decoding& d, AVPacket* packet, std::vector<std::int64_t>& shown) {
  while (avcodec_send_packet(d.codec, packet) == AVERROR(EAGAIN)) Receive(d, shown);
  Receive(d, shown);
}

// Decodes the stream's packets from packet `from` (a key packet, or the start) up to packet `to`
// (decode-order numbers of `packets`; from a key packet: to the end) and drains the decoder: the
// timestamps of the pictures it gives, in its order. `numbered`: each packet is sent with its
// decode-order number for its timestamp, so that the pictures tell their packets where the
// stream's own timestamps do not. None when the reading cannot be placed there.
std::optional<std::vector<std::int64_t>> Decode(const QString& fileName, const AVFormatContext* model,
                                                int stream, const StreamPackets& packets,
                                                std::size_t from, std::size_t to, bool numbered) {
  Decoding d;
  d.format = OpenContainerLike(fileName, model, stream);
  if (!d.format) return std::nullopt;
  const AVStream* st = d.format->streams[stream];
  const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
  d.codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.codec || !d.packet || !d.frame || avcodec_parameters_to_context(d.codec, st->codecpar) < 0)
    return std::nullopt;
  d.codec->pkt_timebase = st->time_base;
  d.codec->thread_count = 0;
  if (avcodec_open2(d.codec, decoder, nullptr) < 0) return std::nullopt;

  std::vector<std::int64_t> shown;
  if (from == 0) {
    std::size_t number = 0;  // of the next packet read
    while (number < to && av_read_frame(d.format, d.packet) >= 0) {
      if (d.packet->stream_index == stream && d.packet->size > 0) {
        if (numbered) d.packet->pts = d.packet->dts = static_cast<std::int64_t>(number);
        ++number;
        Send(d, d.packet, shown);
      }
      av_packet_unref(d.packet);
    }
    Send(d, nullptr, shown);
    return shown;
  }

  // A demuxer that finds its way from a byte may cut the first packets after the seek otherwise
  // than a reading from the start and give the following ones other timestamps. The packets read
  // to the end are the last ones of the index, one for one: they are told from the end, each
  // checked by its size and key flag from packet `from` on, and sent with the index's timestamps.
  // A packet may also begin before its place or time (a picture begun in the demuxer's unit
  // before): a reading that does not give the key packet whole starts at a key before, the packets
  // read before `from` decoded too.
  const std::size_t n = packets.count();
  const auto keyAt = std::lower_bound(packets.keys.begin(), packets.keys.end(), from,
                                      [](const KeyPacket& k, std::size_t number) { return k.number < number; });
  if (keyAt == packets.keys.end() || keyAt->number != from) return std::nullopt;
  const char* name = d.format->iformat->name;
  std::vector<AVPacket*> read;
  const auto freeRead = [&read] {
    for (AVPacket*& p : read) av_packet_free(&p);
    read.clear();
  };
  bool placed = false;
  for (auto k = keyAt; k >= packets.keys.begin() && keyAt - k < 4; --k) {
    const std::int64_t keyPts = packets.pts[k->number];
    const std::int64_t target = k->dts == AV_NOPTS_VALUE ? keyPts
                                : keyPts == AV_NOPTS_VALUE ? k->dts
                                                           : std::min(k->dts, keyPts);
    // By the packet's place in the file where the demuxer finds its way from any byte (a program
    // stream's timestamp seek may land a group later) or there is no timestamp; else by it.
    const bool byPlace =
        k->pos >= 0 && !(d.format->iformat->flags & AVFMT_NO_BYTE_SEEK) &&
        (target == AV_NOPTS_VALUE || std::strcmp(name, "mpeg") == 0 || std::strcmp(name, "mpegts") == 0);
    const bool seeked = byPlace ? av_seek_frame(d.format, -1, k->pos, AVSEEK_FLAG_BYTE) >= 0
                                : target != AV_NOPTS_VALUE &&
                                      av_seek_frame(d.format, stream, target, AVSEEK_FLAG_BACKWARD) >= 0;
    if (!seeked) break;
    bool whole = true;  // read to the end
    while (whole && av_read_frame(d.format, d.packet) >= 0) {
      if (d.packet->stream_index == stream && d.packet->size > 0) {
        AVPacket* kept = read.size() < n - k->number + kLandingLook ? av_packet_alloc() : nullptr;
        whole = kept != nullptr;
        if (!kept) break;
        av_packet_move_ref(kept, d.packet);
        read.push_back(kept);
      }
      av_packet_unref(d.packet);
    }
    const std::size_t m = read.size();
    placed = whole && m >= n - from && m <= n;
    for (std::size_t j = m > n - from ? m - (n - from) : 0; placed && j < m; ++j) {
      const std::size_t number = n - m + j;
      placed = packets.sizeOf(number) == read[j]->size &&
               (packets.flags[number] & AV_PKT_FLAG_KEY) == (read[j]->flags & AV_PKT_FLAG_KEY);
    }
    // Only a reading that landed on or past the key is tried again from the key before.
    if (placed || !whole || m > n - from || k == packets.keys.begin()) break;
    freeRead();
  }
  if (!placed) {
    freeRead();
    return std::nullopt;
  }
  const std::size_t m = read.size();
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t number = n - m + j;
    read[j]->pts = numbered ? static_cast<std::int64_t>(number) : packets.pts[number];
    read[j]->dts = numbered ? static_cast<std::int64_t>(number) : AV_NOPTS_VALUE;
    Send(d, read[j], shown);
  }
  freeRead();
  Send(d, nullptr, shown);
  return shown;
}

// Judges packets from .. to - 1 by the pictures decoded over them: a packet whose timestamp (its
// decode-order number when `numbered`) is none of theirs gives no picture.
void Judge(Pictures& pictures, const StreamPackets& packets, std::size_t from, std::size_t to,
           std::vector<std::int64_t> shown, bool numbered) {
  std::sort(shown.begin(), shown.end());
  for (std::size_t i = from; i < to; ++i) {
    const std::int64_t ts = numbered ? static_cast<std::int64_t>(i) : packets.pts[i];
    if (!std::binary_search(shown.begin(), shown.end(), ts)) pictures.gives[i] = false;
  }
}

// Whether the decoder's pictures come in the order of their timestamps, each the timestamp of one
// of the packets from .. to - 1.
bool InOrder(const StreamPackets& packets, std::size_t from, std::size_t to,
             const std::vector<std::int64_t>& shown) {
  std::vector<std::int64_t> sent;
  for (std::size_t i = from; i < to; ++i) sent.push_back(packets.pts[i]);
  std::sort(sent.begin(), sent.end());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == AV_NOPTS_VALUE || !std::binary_search(sent.begin(), sent.end(), shown[i])) return false;
    if (i > 0 && shown[i] <= shown[i - 1]) return false;
  }
  return true;
}

}  // namespace

Pictures PicturesOf(const QString& fileName, const AVFormatContext* model, int stream,
                    const StreamPackets& packets, bool counted) {
  Pictures pictures;
  const std::size_t n = packets.count();
  pictures.gives.assign(n, true);
  for (std::size_t i = 0; i < n; ++i)
    if (packets.flags[i] & AV_PKT_FLAG_DISCARD) pictures.gives[i] = false;  // before the edit list's start
  if (n == 0 || stream < 0 || static_cast<unsigned>(stream) >= model->nb_streams) return pictures;
  const AVCodecParameters* par = model->streams[stream]->codecpar;
  const bool timed =
      !counted && std::find(packets.pts.begin(), packets.pts.end(), AV_NOPTS_VALUE) == packets.pts.end();
  std::vector<std::size_t> keys;
  keys.reserve(packets.keys.size());
  for (const KeyPacket& k : packets.keys) keys.push_back(k.number);

  // The first group: up to the second key packet.
  const std::size_t firstKey = keys.empty() ? n : keys[0];
  const std::size_t groupEnd = keys.size() > 1 ? keys[1] : n;
  bool doubtfulStart = firstKey != 0;  // a stream cut anywhere
  bool sameTimes = timed && par->video_delay > 0;
  for (std::size_t i = 0; i < std::min({groupEnd, kLeadingLook, packets.headDts.size()}); ++i) {
    // Pictures shown before the group's key picture: they may refer to a group the file lacks.
    if (timed && i > firstKey && firstKey < n && packets.pts[i] < packets.pts[firstKey]) doubtfulStart = true;
    sameTimes = sameTimes && packets.pts[i] == packets.headDts[i];
  }
  // Frames counted from the start with B-frames, or with timestamps that may not be the decoder's
  // order: the first group's pictures tell.
  doubtfulStart = doubtfulStart || sameTimes || (!timed && par->video_delay > 0);
  const bool doubtfulEnd = doubtfulStart || (packets.flags.back() & AV_PKT_FLAG_CORRUPT);
  if (!doubtfulStart && !doubtfulEnd) return pictures;

  // Packets are told by their own timestamps where every one has its own and they hold; otherwise
  // by their decode-order numbers sent in their place.
  bool numbered = !timed;
  std::size_t judgedTo = 0;
  if (doubtfulStart) {
    qCDebug(lcPictures) << fileName << "decoded from its start up to packet" << groupEnd;
    auto shown = Decode(fileName, model, stream, packets, 0, groupEnd, numbered);
    if (!shown) {
      qCDebug(lcPictures) << fileName << "cannot be decoded from its start";
      return pictures;
    }
    if (timed && !InOrder(packets, 0, groupEnd, *shown)) {
      qCDebug(lcPictures) << fileName
                          << "has timestamps that are not the decoder's order: its frames are counted";
      pictures.timestampsInOrder = false;
      numbered = true;
      shown = Decode(fileName, model, stream, packets, 0, groupEnd, numbered);
      if (!shown) return pictures;
    }
    Judge(pictures, packets, 0, groupEnd, *shown, numbered);
    judgedTo = groupEnd;
  }
  // The last two groups: a reference picture of the group before the last key is shown after that
  // key is decoded, and is the one that goes without a picture when the last key is cut off. They
  // are decoded from the key before them, so that their leading pictures have their references.
  const std::size_t lastKey = keys.empty() ? 0 : keys.back();
  if (doubtfulEnd && lastKey >= judgedTo && lastKey > 0) {
    const std::size_t judgeFrom = keys.size() > 1 ? keys[keys.size() - 2] : 0;
    const std::size_t from = keys.size() > 2 ? keys[keys.size() - 3] : 0;
    qCDebug(lcPictures) << fileName << "decoded from packet" << from << "to its end";
    if (const auto shown = Decode(fileName, model, stream, packets, from, n, numbered)) {
      Judge(pictures, packets, judgeFrom, n, *shown, numbered);
    } else {
      qCDebug(lcPictures) << fileName << "cannot be decoded from its last key frames";
    }
  }
  return pictures;
}

}  // namespace pv
