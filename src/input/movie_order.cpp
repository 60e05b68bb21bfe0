#include "input/movie_order.h"

#include "input/movie_index.h"

#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace pv {
namespace {

Q_LOGGING_CATEGORY(lcOrder, "pv.input.order")

// How the headers tell the order: by each picture's order count (H.264, HEVC), or by its type, a
// reference picture being shown when the next one is decoded and a B picture at once (MPEG-1, -2, -4).
enum class Told { kNever, kByCount, kByType };

Told HowTold(AVCodecID codec) {
  switch (codec) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
      return Told::kByCount;
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
      return Told::kByType;
    default:
      return Told::kNever;
  }
}

struct Parsing {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  ~Parsing() {
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// A picture as its headers tell it.
struct Header {
  int count;  // picture order count (kByCount); INT_MIN where the header did not read
  int type;   // AVPictureType (kByType)
  bool key;   // the parser saw a picture from which decoding can start
};

}  // namespace

std::vector<std::int32_t> ShownOrder(const QString& fileName, const AVFormatContext* model, int stream,
                                     std::size_t packets, const std::vector<std::size_t>& keys) {
  std::vector<std::int32_t> order;
  if (packets > static_cast<std::size_t>(INT32_MAX) || stream < 0 ||
      static_cast<unsigned>(stream) >= model->nb_streams)
    return order;
  const AVCodecID id = model->streams[stream]->codecpar->codec_id;
  const AVCodecDescriptor* desc = avcodec_descriptor_get(id);
  if (desc && !(desc->props & AV_CODEC_PROP_REORDER)) {
    order.resize(packets);
    std::iota(order.begin(), order.end(), 0);
    return order;
  }
  const Told told = HowTold(id);
  if (told == Told::kNever) return order;

  Parsing p;
  p.format = OpenContainerLike(fileName, model, stream);
  p.codec = avcodec_alloc_context3(nullptr);
  p.parser = av_parser_init(id);
  p.packet = av_packet_alloc();
  if (!p.format || !p.codec || !p.parser || !p.packet ||
      avcodec_parameters_to_context(p.codec, p.format->streams[stream]->codecpar) < 0)
    return order;
  p.parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  std::vector<Header> headers;
  headers.reserve(packets);
  while (headers.size() <= packets && av_read_frame(p.format, p.packet) >= 0) {
    if (p.packet->stream_index == stream && p.packet->size > 0) {
      std::uint8_t* out = nullptr;
      int outSize = 0;
      p.parser->output_picture_number = INT_MIN;
      p.parser->pict_type = AV_PICTURE_TYPE_NONE;
      p.parser->key_frame = -1;
      av_parser_parse2(p.parser, p.codec, &out, &outSize, p.packet->data, p.packet->size, AV_NOPTS_VALUE,
                       AV_NOPTS_VALUE, -1);
      headers.push_back({p.parser->output_picture_number, p.parser->pict_type, p.parser->key_frame == 1});
    }
    av_packet_unref(p.packet);
  }
  if (headers.size() != packets) {
    qCDebug(lcOrder) << fileName << "gave" << headers.size() << "packets read again, not" << packets;
    return order;
  }

  order.reserve(packets);
  if (told == Told::kByType) {
    std::int64_t reference = -1;  // decoded, not shown yet
    for (std::size_t i = 0; i < packets; ++i) {
      if (headers[i].type == AV_PICTURE_TYPE_B) {
        order.push_back(static_cast<std::int32_t>(i));
        continue;
      }
      if (reference >= 0) order.push_back(static_cast<std::int32_t>(reference));
      reference = static_cast<std::int64_t>(i);
    }
    if (reference >= 0) order.push_back(static_cast<std::int32_t>(reference));
    return order;
  }
  // Every picture decoded before a key picture is shown before every one decoded after it; between
  // key pictures the order counts tell. A header that did not read keeps the count before it.
  std::vector<std::int64_t> rank(packets);
  std::int64_t group = 0;
  std::size_t nextKey = 0;
  int count = 0;
  for (std::size_t i = 0; i < packets; ++i) {
    bool key = headers[i].key;
    for (; nextKey < keys.size() && keys[nextKey] <= i; ++nextKey) key = key || keys[nextKey] == i;
    if (key && i > 0) ++group;
    if (headers[i].count != INT_MIN) count = headers[i].count;
    rank[i] = (group << 32) + count;
  }
  order.resize(packets);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return rank[static_cast<std::size_t>(a)] < rank[static_cast<std::size_t>(b)];
  });
  return order;
}

}  // namespace pv
