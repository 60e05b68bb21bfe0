#include "export/preview_export.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/lead.h"
#include "input/ffmpeg_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcExport, "pv.export")

constexpr int kGapIndex = 4;
constexpr int kIoBufferBytes = 64 * 1024;

QString FfmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

// The level 0..3 of every value of an Indexed8 picture: the value itself for a 4-entry table, else
// the brightness of its table entry.
std::array<uchar, 256> LevelTable(const QImage& frame) {
  std::array<uchar, 256> levels{};
  const QList<QRgb> table = frame.colorTable();
  for (int i = 0; i < 256; ++i) {
    if (table.size() == 4) {
      levels[static_cast<size_t>(i)] = static_cast<uchar>(std::min(i, 3));
    } else {
      const QRgb c = i < table.size() ? table[i] : 0u;
      const int v = std::max({qRed(c), qGreen(c), qBlue(c)});
      levels[static_cast<size_t>(i)] = static_cast<uchar>((v * 3 + 127) / 255);
    }
  }
  return levels;
}

// One row of levels per panel row.
QImage LevelsOf(const QImage& frame) {
  if (frame.format() == QImage::Format_Indexed8) {
    const std::array<uchar, 256> levels = LevelTable(frame);
    QImage out(frame.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < frame.height(); ++y) {
      const uchar* src = frame.constScanLine(y);
      uchar* dst = out.scanLine(y);
      for (int x = 0; x < frame.width(); ++x) dst[x] = levels[src[x]];
    }
    return out;
  }
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  QImage out(frame.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      const int v = std::max({qRed(src[x]), qGreen(src[x]), qBlue(src[x])});
      dst[x] = static_cast<uchar>((v * 3 + 127) / 255);
    }
  }
  return out;
}

// Which pixels of a scale x scale cell belong to the dot (true) rather than the gap.
std::vector<bool> DotMask(int scale, ExportLook look) {
  std::vector<bool> mask(static_cast<size_t>(scale * scale), true);
  if (look == ExportLook::kPlain || scale == 1) return mask;
  const int gap = std::max(1, scale / 4);
  const double radius = (scale - gap) / 2.0;
  for (int y = 0; y < scale; ++y)
    for (int x = 0; x < scale; ++x) {
      const double dx = x + 0.5 - radius;
      const double dy = y + 0.5 - radius;
      const bool inside = x < scale - gap && y < scale - gap && dx * dx + dy * dy <= radius * radius + 0.5;
      mask[static_cast<size_t>(y * scale + x)] = inside;
    }
  return mask;
}

QImage Render(const QImage& levels, const QList<QRgb>& table, int scale, const std::vector<bool>& mask) {
  QImage out(levels.width() * scale, levels.height() * scale, QImage::Format_Indexed8);
  if (out.isNull()) return out;
  out.setColorTable(table);
  for (int y = 0; y < levels.height(); ++y) {
    const uchar* src = levels.constScanLine(y);
    for (int sy = 0; sy < scale; ++sy) {
      uchar* dst = out.scanLine(y * scale + sy);
      const size_t maskRow = static_cast<size_t>(sy * scale);
      for (int x = 0; x < levels.width(); ++x) {
        uchar* cell = dst + static_cast<ptrdiff_t>(x) * scale;
        for (int sx = 0; sx < scale; ++sx)
          cell[sx] = mask[maskRow + static_cast<size_t>(sx)] ? src[x] : kGapIndex;
      }
    }
  }
  return out;
}

QList<QRgb> TableOf(const std::array<QRgb, 4>& ramp) {
  return {qRgb(qRed(ramp[0]), qGreen(ramp[0]), qBlue(ramp[0])),
          qRgb(qRed(ramp[1]), qGreen(ramp[1]), qBlue(ramp[1])),
          qRgb(qRed(ramp[2]), qGreen(ramp[2]), qBlue(ramp[2])),
          qRgb(qRed(ramp[3]), qGreen(ramp[3]), qBlue(ramp[3])),
          qRgb(qRed(kDotGapColour), qGreen(kDotGapColour), qBlue(kDotGapColour))};
}

// A seekable output in memory (the APNG muxer goes back to write the frame count).
struct MemorySink {
  QByteArray bytes;
  qint64 position = 0;

  static int Write(void* opaque, uint8_t* data, int size) {
    auto* sink = static_cast<MemorySink*>(opaque);
    const qint64 end = sink->position + size;
    if (end > sink->bytes.size()) sink->bytes.resize(end);
    std::memcpy(sink->bytes.data() + sink->position, data, static_cast<size_t>(size));
    sink->position = end;
    return size;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* sink = static_cast<MemorySink*>(opaque);
    qint64 target = 0;
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return sink->bytes.size();
      case SEEK_SET:
        target = offset;
        break;
      case SEEK_CUR:
        target = sink->position + offset;
        break;
      case SEEK_END:
        target = sink->bytes.size() + offset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    sink->position = target;
    return target;
  }
};

struct Muxing {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVIOContext* io = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;

  ~Muxing() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
    avformat_free_context(format);
  }

  // Moves every packet the encoder has ready into the muxer.
  int drain(int64_t ticksPerFrame) {
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      packet->duration = ticksPerFrame;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int w = av_write_frame(format, packet);
      av_packet_unref(packet);
      if (w < 0) return w;
    }
  }
};

ExportResult Fail(ExportResult::Code code, const QString& text) {
  qCWarning(lcExport, "%s", qUtf8Printable(text));
  return {code, text};
}

// Encodes and muxes the rendered frames into `out`.
ExportResult Encode(const std::vector<QImage>& frames, AnimationFormat format, int delayMs, QByteArray& out) {
  RouteFfmpegMessagesToLog();
  const bool gif = format == AnimationFormat::kGif;
  const auto encoderFailed = [](const char* what, int code) {
    return Fail(ExportResult::kEncoder,
                u"the animation could not be encoded (%1: %2)"_s.arg(QLatin1String(what), FfmpegError(code)));
  };
  Muxing m;
  const AVOutputFormat* muxer = av_guess_format(gif ? "gif" : "apng", nullptr, nullptr);
  const AVCodec* encoder = avcodec_find_encoder(gif ? AV_CODEC_ID_GIF : AV_CODEC_ID_APNG);
  if (!muxer || !encoder)
    return Fail(ExportResult::kEncoder, u"this FFmpeg has no %1 encoder"_s.arg(gif ? u"GIF"_s : u"APNG"_s));
  if (const int r = avformat_alloc_output_context2(&m.format, muxer, nullptr, nullptr); r < 0)
    return encoderFailed("muxer", r);
  m.stream = avformat_new_stream(m.format, nullptr);
  m.codec = avcodec_alloc_context3(encoder);
  m.frame = av_frame_alloc();
  m.packet = av_packet_alloc();
  if (!m.stream || !m.codec || !m.frame || !m.packet) return encoderFailed("allocation", AVERROR(ENOMEM));

  // GIF counts delays in hundredths of a second, APNG here in milliseconds.
  const AVRational timeBase = gif ? AVRational{1, 100} : AVRational{1, 1000};
  const int64_t ticks = gif ? std::max<int64_t>(1, (delayMs + 5) / 10) : delayMs;
  const QImage& first = frames.front();
  m.codec->width = first.width();
  m.codec->height = first.height();
  m.codec->pix_fmt = AV_PIX_FMT_PAL8;
  m.codec->time_base = timeBase;
  m.codec->framerate = AVRational{timeBase.den, static_cast<int>(ticks) * timeBase.num};
  if (!gif) m.codec->compression_level = 1;  // the frames are flat blocks; more effort buys little
  if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int r = avcodec_open2(m.codec, encoder, nullptr); r < 0) return encoderFailed("encoder", r);
  if (const int r = avcodec_parameters_from_context(m.stream->codecpar, m.codec); r < 0)
    return encoderFailed("parameters", r);
  m.stream->time_base = timeBase;

  MemorySink sink;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!buffer) return encoderFailed("allocation", AVERROR(ENOMEM));
  m.io = avio_alloc_context(buffer, kIoBufferBytes, 1, &sink, nullptr, &MemorySink::Write, &MemorySink::Seek);
  if (!m.io) {
    av_free(buffer);
    return encoderFailed("allocation", AVERROR(ENOMEM));
  }
  m.format->pb = m.io;
  m.format->flags |= AVFMT_FLAG_CUSTOM_IO;

  AVDictionary* options = nullptr;
  av_dict_set(&options, gif ? "loop" : "plays", "0", 0);  // loop forever
  const int header = avformat_write_header(m.format, &options);
  av_dict_free(&options);
  if (header < 0) return encoderFailed("header", header);

  m.frame->format = AV_PIX_FMT_PAL8;
  m.frame->width = first.width();
  m.frame->height = first.height();
  if (const int r = av_frame_get_buffer(m.frame, 0); r < 0) return encoderFailed("frame", r);
  for (size_t i = 0; i < frames.size(); ++i) {
    const QImage& picture = frames[i];
    if (const int r = av_frame_make_writable(m.frame); r < 0) return encoderFailed("frame", r);
    for (int y = 0; y < picture.height(); ++y)
      std::memcpy(m.frame->data[0] + static_cast<ptrdiff_t>(y) * m.frame->linesize[0],
                  picture.constScanLine(y), static_cast<size_t>(picture.width()));
    auto* palette = reinterpret_cast<uint32_t*>(m.frame->data[1]);
    std::fill(palette, palette + AVPALETTE_COUNT, 0u);
    const QList<QRgb> table = picture.colorTable();
    for (qsizetype k = 0; k < table.size() && k < AVPALETTE_COUNT; ++k) palette[k] = 0xFF000000u | table[k];
    m.frame->pts = static_cast<int64_t>(i) * ticks;
    if (const int r = avcodec_send_frame(m.codec, m.frame); r < 0) return encoderFailed("frame", r);
    if (const int r = m.drain(ticks); r < 0) return encoderFailed("packet", r);
  }
  if (const int r = avcodec_send_frame(m.codec, nullptr); r < 0) return encoderFailed("flush", r);
  if (const int r = m.drain(ticks); r < 0) return encoderFailed("packet", r);
  if (const int r = av_write_trailer(m.format); r < 0) return encoderFailed("trailer", r);
  avio_flush(m.io);
  if (m.io->error < 0) return encoderFailed("output", m.io->error);
  out = std::move(sink.bytes);
  return {};
}

}  // namespace

std::vector<QImage> FramesOf(const TLEAD& list) {
  std::vector<QImage> frames;
  frames.reserve(static_cast<size_t>(list.bitmapListCount()));
  for (int i = 0; i < list.bitmapListCount(); ++i) frames.push_back(list.bitmapListItem(i));
  return frames;
}

AnimationFormat AnimationFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"gif"_s) return AnimationFormat::kGif;
  if (suffix == u"png"_s || suffix == u"apng"_s) return AnimationFormat::kApng;
  return AnimationFormat::kByExtension;
}

QImage RenderDeviceFrame(const QImage& mono, const std::array<QRgb, 4>& ramp, int scale, ExportLook look) {
  if (mono.isNull() || scale < 1 || scale > kMaxExportScale) return {};
  return Render(LevelsOf(mono), TableOf(ramp), scale, DotMask(scale, look));
}

ExportResult ExportAnimation(const ExportRequest& request) {
  const AnimationFormat format =
      request.format == AnimationFormat::kByExtension ? AnimationFormatOf(request.path) : request.format;
  if (format == AnimationFormat::kByExtension)
    return Fail(ExportResult::kBadFormat,
                u"%1: the name must end in .gif, .png or .apng"_s.arg(request.path));
  if (request.frames.empty() || request.frames.front().isNull())
    return Fail(ExportResult::kBadRequest, u"there are no frames to export"_s);
  if (request.scale < 1 || request.scale > kMaxExportScale)
    return Fail(ExportResult::kBadRequest,
                u"the scale %1 is not between 1 and %2"_s.arg(request.scale).arg(kMaxExportScale));
  if (request.delayMs < kMinExportDelayMs || request.delayMs > kMaxExportDelayMs)
    return Fail(ExportResult::kBadRequest,
                u"the delay of %1 ms is not between %2 and %3 ms"_s.arg(request.delayMs)
                    .arg(kMinExportDelayMs)
                    .arg(kMaxExportDelayMs));

  // Opened first, so that a target that cannot be written fails before any work.
  QSaveFile file(request.path);
  if (!file.open(QIODevice::WriteOnly))
    return Fail(ExportResult::kCannotWrite,
                u"%1 cannot be created (%2)"_s.arg(request.path, file.errorString()));

  const QSize size = request.frames.front().size();
  const QList<QRgb> table = TableOf(request.ramp);
  const std::vector<bool> mask = DotMask(request.scale, request.look);
  std::vector<QImage> rendered;
  rendered.reserve(request.frames.size());
  for (size_t i = 0; i < request.frames.size(); ++i) {
    const QImage& frame = request.frames[i];
    if (frame.size() != size)
      return Fail(ExportResult::kBadRequest,
                  u"frame %1 is %2 x %3 dots, not %4 x %5 as the first"_s.arg(i + 1)
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(size.width())
                      .arg(size.height()));
    rendered.push_back(Render(LevelsOf(frame), table, request.scale, mask));
    if (rendered.back().isNull())
      return Fail(ExportResult::kBadRequest, u"frame %1 is too large to export"_s.arg(i + 1));
  }

  QByteArray bytes;
  if (ExportResult r = Encode(rendered, format, request.delayMs, bytes); !r.ok()) return r;
  if (file.write(bytes) != bytes.size() || !file.commit())
    return Fail(ExportResult::kCannotWrite,
                u"%1 could not be written (%2)"_s.arg(request.path, file.errorString()));
  return {};
}

}  // namespace pv
