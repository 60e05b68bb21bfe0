/*
 * Turns a list of mono frames into one looping GIF or APNG, in memory or in a file.
 * EncodeAnimation checks the request, reduces each frame to dot levels and hands Encode a callback
 * that renders one picture on demand. EncodeFrames may call it from several threads, and each
 * picture becomes a complete one-frame GIF or PNG in its own slot. AssembleGif or AssembleApng
 * then cuts those files into blocks or chunks and joins them with new timing and loop data.
 * ExportAnimation wraps this with the format choice and a PendingFile, opened before encoding
 * starts and committed last.
 */
#include "export/preview_export.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "imaging/kernels/dot_render.h"
#include "imaging/lead.h"
#include "input/ffmpeg_log.h"
#include "storage/pending_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/crc.h>
}

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcExport, "pv.export")

QString FfmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

// Entry k is the colour of level k, and entry 4 is the gap's. Going through qRgb sets every alpha
// to 255, whatever alpha the ramp carries.
QList<QRgb> TableOf(const std::array<QRgb, 4>& ramp) {
  return {qRgb(qRed(ramp[0]), qGreen(ramp[0]), qBlue(ramp[0])),
          qRgb(qRed(ramp[1]), qGreen(ramp[1]), qBlue(ramp[1])),
          qRgb(qRed(ramp[2]), qGreen(ramp[2]), qBlue(ramp[2])),
          qRgb(qRed(ramp[3]), qGreen(ramp[3]), qBlue(ramp[3])),
          qRgb(qRed(kDotGapColour), qGreen(kDotGapColour), qBlue(kDotGapColour))};
}

// Logs the text and derives the reason from the code: kWriteFailed and kCannotWrite both give
// Reason::kCannotWrite. A kBadRequest falls through to kNone, which Refuse replaces.
ExportResult Fail(ExportResult::Code code, const QString& text) {
  qCWarning(lcExport, "%s", qUtf8Printable(text));
  using Reason = ExportResult::Reason;
  const Reason reason = code == ExportResult::kCannotWrite || code == ExportResult::kWriteFailed
                            ? Reason::kCannotWrite
                        : code == ExportResult::kEncoder   ? Reason::kEncoder
                        : code == ExportResult::kBadFormat ? Reason::kBadName
                                                           : Reason::kNone;
  return {code, text, reason, {}, {}, {}};
}

// A failure of a request that cannot be exported, with its reason and the values the reason names.
ExportResult Refuse(ExportResult::Code code, ExportResult::Reason reason, const QStringList& args,
                    const QString& text) {
  ExportResult result = Fail(code, text);
  result.reason = reason;
  result.args = args;
  return result;
}

// The longest run of frames one encoder thread takes on.
constexpr int kMinFramesPerThread = 4;
constexpr unsigned kMaxEncoderThreads = 8;

// Pictures 0 .. count - 1 of `picture` (Indexed8, all of `size`), each as a one-frame image file
// of the encoder `id` (GIF or PNG). Pictures are made and encoded on several threads: an exported
// animation is a run of whole frames, so no frame depends on another.
ExportResult EncodeFrames(int count, QSize size, const std::function<QImage(int)>& picture, AVCodecID id,
                          std::vector<QByteArray>& files) {
  const AVCodec* encoder = avcodec_find_encoder(id);
  if (!encoder)
    return Fail(ExportResult::kEncoder,
                u"this FFmpeg has no %1 encoder"_s.arg(QLatin1String(avcodec_get_name(id))));
  // One slot per frame, sized before any thread starts. Each thread writes only the slots of its
  // own range, so no lock is needed.
  files.assign(static_cast<size_t>(count), QByteArray());
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  // One thread per four whole frames, within the machine's count and kMaxEncoderThreads: 3 frames
  // give 1 thread, 10 give 2, and 100 give 8 on a machine with at least 8.
  const int threads = static_cast<int>(std::clamp<unsigned>(
      static_cast<unsigned>(count / kMinFramesPerThread), 1u, std::min(hardware, kMaxEncoderThreads)));
  std::vector<int> errors(static_cast<size_t>(threads), 0);

  // Encodes frames first to last - 1 with a codec, frame and packet of its own, and reports only
  // through errors[t], which must be 0 on entry or nothing is encoded. It may run again for the
  // same range, as it overwrites its slots. `picture` is called from several threads at once and
  // must allow that.
  const auto encodeRange = [&](int t, int first, int last) {
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    int& error = errors[static_cast<size_t>(t)];
    if (!codec || !frame || !packet) error = AVERROR(ENOMEM);
    if (error == 0) {
      codec->width = size.width();
      codec->height = size.height();
      codec->pix_fmt = AV_PIX_FMT_PAL8;
      codec->time_base = AVRational{1, 100};
      AVDictionary* options = nullptr;
      if (id == AV_CODEC_ID_GIF) {
        av_dict_set(&options, "gifimage", "1", 0);  // a whole one-frame GIF per packet
        av_dict_set(&options, "gifflags", "0", 0);  // full frames, no transparency
      } else {
        codec->compression_level = 1;  // flat blocks of few colours; more effort buys little
      }
      error = avcodec_open2(codec, encoder, &options);
      av_dict_free(&options);
    }
    if (error == 0) {
      frame->format = AV_PIX_FMT_PAL8;
      frame->width = size.width();
      frame->height = size.height();
      error = av_frame_get_buffer(frame, 0);
    }
    try {
      for (int i = first; i < last && error == 0; ++i) {
        const QImage shown = picture(i);
        // A picture of another size, a null one included, does not match the frame's buffer. It
        // counts as short memory, so a helper's range gets its second try.
        if (shown.size() != size) error = AVERROR(ENOMEM);
        // The encoder may still hold a reference to the last picture's buffer. The frame then gets
        // a new one here, so the plane pointers are read only afterwards.
        if (error < 0 || (error = av_frame_make_writable(frame)) < 0) break;
        for (int y = 0; y < shown.height(); ++y)
          std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], shown.constScanLine(y),
                      static_cast<size_t>(shown.width()));
        auto* palette = reinterpret_cast<uint32_t*>(frame->data[1]);
        std::fill(palette, palette + AVPALETTE_COUNT, 0xFF000000u);  // opaque: no entry reads as transparent
        const QList<QRgb> table = shown.colorTable();
        for (qsizetype k = 0; k < table.size() && k < AVPALETTE_COUNT; ++k)
          palette[k] = 0xFF000000u | table[k];
        frame->pts = i;
        if ((error = avcodec_send_frame(codec, frame)) < 0) break;
        // One packet is expected for each frame sent. An encoder that held frames back would
        // answer EAGAIN, which is negative and ends the range as an error.
        if ((error = avcodec_receive_packet(codec, packet)) < 0) break;
        files[static_cast<size_t>(i)] = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
        av_packet_unref(packet);
      }
    } catch (const std::bad_alloc&) {
      error = AVERROR(ENOMEM);  // a helper's range is encoded again by the caller
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  };

  // Rounded up, so the last ranges can be short or empty: 33 frames on 8 threads give 5 each,
  // thread 6 takes frames 30 to 32, and thread 7 would start at 35, past its end of 33, and
  // encodes nothing.
  const int per = (count + threads - 1) / threads;
  {
    // The end of this block joins the workers, so `errors` and `files` are complete before they
    // are read below.
    std::vector<std::jthread> workers;
    int started = 1;
    for (; started < threads; ++started) {
      try {
        workers.emplace_back(encodeRange, started, started * per, std::min(count, (started + 1) * per));
      } catch (const std::system_error&) {
        break;  // no more threads to be had (memory is short): their ranges are encoded here
      }
    }
    encodeRange(0, 0, std::min(count, per));
    for (int t = started; t < threads; ++t) encodeRange(t, t * per, std::min(count, (t + 1) * per));
  }
  // A range whose thread ran out of memory is encoded again here, where a failure is the result.
  for (int t = 1; t < threads; ++t) {
    // Range 0 is left out, as it already ran on the calling thread. The helpers have ended and
    // freed their codecs by now. The error must be cleared first, because encodeRange encodes
    // nothing while it is set.
    int& error = errors[static_cast<size_t>(t)];
    if (error != AVERROR(ENOMEM)) continue;
    error = 0;
    encodeRange(t, t * per, std::min(count, (t + 1) * per));
  }
  for (int error : errors)
    if (error < 0)
      return Fail(ExportResult::kEncoder, u"the frames could not be encoded (%1)"_s.arg(FfmpegError(error)));
  return {};
}

void AppendLe16(QByteArray& out, int v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}

void AppendBe32(QByteArray& out, quint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

const ExportResult kMalformedFrame{ExportResult::kEncoder,
                                   u"the encoder gave a frame that cannot be read"_s,
                                   ExportResult::Reason::kEncoder,
                                   {},
                                   {},
                                   {}};

// A GIF of one frame each: the first file's header and colour table, the loop block, then every
// file's image block after its own graphic control block.
ExportResult AssembleGif(const std::vector<QByteArray>& files, int hundredths, QByteArray& out) {
  // The signature and screen descriptor take 13 bytes. Bit 7 of byte 10 announces a global colour
  // table, whose low three bits n give 2^(n+1) entries of 3 bytes: n = 2 gives 8 entries, so 13 +
  // 24 = 37 bytes.
  const auto headerBytes = [](const QByteArray& f) -> qsizetype {
    if (f.size() < 13 || !f.startsWith("GIF")) return -1;
    const auto flags = static_cast<uchar>(f[10]);
    return 13 + ((flags & 0x80) ? 3 * (qsizetype{2} << (flags & 0x07)) : 0);
  };
  const qsizetype header = headerBytes(files.front());
  if (header < 0 || header > files.front().size()) return kMalformedFrame;
  // One header and colour table can serve the whole animation because EncodeAnimation renders
  // every picture with the same table.
  out = files.front().left(header);
  out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop forever
  for (const QByteArray& f : files) {
    qsizetype at = headerBytes(f);
    if (at < 0) return kMalformedFrame;
    // An extension is 0x21, a label, then sub-blocks each led by its length, up to a zero byte.
    // For 21 F9 04, four bytes and 00, `at` moves by 2, 5 and 1. Truncated data takes `at` to the
    // end or past it, which the check below rejects.
    while (at + 1 < f.size() && static_cast<uchar>(f[at]) == 0x21) {  // extensions of the single frame
      at += 2;
      while (at < f.size() && f[at] != 0) at += 1 + static_cast<uchar>(f[at]);
      ++at;
    }
    qsizetype end = f.size();
    if (end > at && static_cast<uchar>(f[end - 1]) == 0x3B) --end;  // its trailer
    if (at >= end || static_cast<uchar>(f[at]) != 0x2C) return kMalformedFrame;
    out.append("\x21\xF9\x04\x04", 4);  // graphic control: keep the frame, no transparency
    AppendLe16(out, hundredths);
    out.append("\x00\x00", 2);
    out.append(f.constData() + at, end - at);
  }
  out.append('\x3B');
  return {};
}

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  AppendBe32(out, static_cast<quint32>(data.size()));
  // The CRC covers type and data but not the length, hence a start taken after the length.
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE_LE);
  const uint32_t crc = ~av_crc(table, ~0u, reinterpret_cast<const uint8_t*>(out.constData() + start),
                               static_cast<size_t>(out.size() - start));
  AppendBe32(out, crc);
}

// An APNG of one PNG each: the first file's chunks before its image data, the animation control,
// then per frame a frame control and the file's image data (frame data after the first).
ExportResult AssembleApng(const std::vector<QByteArray>& files, int width, int height, int delayMs,
                          QByteArray& out) {
  struct Chunk {
    QByteArray type;
    QByteArray data;
  };
  const auto chunksOf = [](const QByteArray& f, std::vector<Chunk>& chunks) {
    if (!f.startsWith("\x89PNG\r\n\x1a\n")) return false;
    // A chunk is at least 12 bytes: length, type and CRC. The length check keeps `mid` inside the
    // file. The stored CRC is not compared, since AppendChunk computes a new one.
    for (qsizetype at = 8; at + 12 <= f.size();) {
      const quint32 length = (static_cast<quint32>(static_cast<uchar>(f[at])) << 24) |
                             (static_cast<quint32>(static_cast<uchar>(f[at + 1])) << 16) |
                             (static_cast<quint32>(static_cast<uchar>(f[at + 2])) << 8) |
                             static_cast<uchar>(f[at + 3]);
      if (length > static_cast<quint32>(f.size() - at - 12)) return false;
      chunks.push_back({f.mid(at + 4, 4), f.mid(at + 8, length)});
      at += 12 + length;
    }
    return !chunks.empty() && chunks.front().type == "IHDR";
  };
  out = QByteArray("\x89PNG\r\n\x1a\n", 8);
  // fcTL and fdAT chunks share this one running number, while IDAT has none. With one IDAT per
  // file the first frame uses 0, the second 1 and 2, the third 3 and 4.
  quint32 sequence = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    std::vector<Chunk> chunks;
    if (!chunksOf(files[i], chunks)) return kMalformedFrame;
    if (i == 0) {
      // The palette and other chunks before the image data come from the first file only. acTL
      // follows IHDR because it must precede the first IDAT.
      for (const Chunk& c : chunks) {
        if (c.type == "IDAT" || c.type == "IEND") break;
        AppendChunk(out, c.type.constData(), c.data);
        if (c.type == "IHDR") {
          QByteArray control;
          AppendBe32(control, static_cast<quint32>(files.size()));
          AppendBe32(control, 0);  // plays: forever
          AppendChunk(out, "acTL", control);
        }
      }
    }
    QByteArray control;
    AppendBe32(control, sequence++);
    AppendBe32(control, static_cast<quint32>(width));
    AppendBe32(control, static_cast<quint32>(height));
    AppendBe32(control, 0);  // x offset
    AppendBe32(control, 0);  // y offset
    // The delay is the fraction delayMs / 1000 with 16 bits for each part; 60000, the longest
    // allowed, still fits.
    control.append(static_cast<char>((delayMs >> 8) & 0xFF));
    control.append(static_cast<char>(delayMs & 0xFF));
    control.append("\x03\xE8", 2);  // delay in thousandths
    control.append("\x00\x00", 2);  // dispose: none; blend: source
    AppendChunk(out, "fcTL", control);
    for (const Chunk& c : chunks) {
      if (c.type != "IDAT") continue;
      if (i == 0) {
        AppendChunk(out, "IDAT", c.data);
      } else {
        QByteArray data;
        AppendBe32(data, sequence++);
        data.append(c.data);
        AppendChunk(out, "fdAT", data);
      }
    }
  }
  AppendChunk(out, "IEND", {});
  return {};
}

// Encodes the pictures and puts them into one animation file's bytes.
ExportResult Encode(int count, QSize size, const std::function<QImage(int)>& picture, AnimationFormat format,
                    int delayMs, QByteArray& out) {
  RouteFfmpegMessagesToLog();
  const bool gif = format == AnimationFormat::kGif;
  std::vector<QByteArray> files;
  if (ExportResult r = EncodeFrames(count, size, picture, gif ? AV_CODEC_ID_GIF : AV_CODEC_ID_PNG, files);
      !r.ok())
    return r;
  // GIF counts in hundredths of a second, so the delay is rounded to the nearest: 104 ms gives 10,
  // 105 ms gives 11.
  if (gif) return AssembleGif(files, std::max(1, (delayMs + 5) / 10), out);
  return AssembleApng(files, size.width(), size.height(), delayMs, out);
}

}  // namespace

std::vector<QImage> FramesOf(const TLEAD& list) {
  std::vector<QImage> frames;
  frames.reserve(static_cast<size_t>(list.bitmapListCount()));
  for (int i = 0; i < list.bitmapListCount(); ++i) frames.push_back(list.bitmapListItem(i));
  return frames;
}

AnimationFormat AnimationFormatOf(const QString& path) {
  // suffix() is the part after the last dot, so a.b.GIF is a GIF. A result of kByExtension stands
  // for no known format, which ExportAnimation refuses.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"gif"_s) return AnimationFormat::kGif;
  if (suffix == u"png"_s || suffix == u"apng"_s) return AnimationFormat::kApng;
  return AnimationFormat::kByExtension;
}

QImage RenderDeviceFrame(const QImage& mono, const std::array<QRgb, 4>& ramp, int scale, ExportLook look) {
  if (mono.isNull() || scale < 1 || scale > kMaxExportScale) return {};
  return kernels::renderDotCells(kernels::dotLevels(mono), TableOf(ramp), scale,
                                 kernels::dotCellMask(scale, look == ExportLook::kDots));
}

ExportResult EncodeAnimation(const ExportRequest& request, AnimationFormat format, QByteArray& bytes) {
  if (request.frames.empty() || request.frames.front().isNull())
    return Refuse(ExportResult::kBadRequest, ExportResult::Reason::kNoFrames, {},
                  u"there are no frames to export"_s);
  if (request.scale < 1 || request.scale > kMaxExportScale)
    return Refuse(ExportResult::kBadRequest, ExportResult::Reason::kScale,
                  {QString::number(request.scale), QString::number(kMaxExportScale)},
                  u"the scale %1 is not between 1 and %2"_s.arg(request.scale).arg(kMaxExportScale));
  if (request.delayMs < kMinExportDelayMs || request.delayMs > kMaxExportDelayMs)
    return Refuse(ExportResult::kBadRequest, ExportResult::Reason::kDelay,
                  {QString::number(request.delayMs), QString::number(kMinExportDelayMs),
                   QString::number(kMaxExportDelayMs)},
                  u"the delay of %1 ms is not between %2 and %3 ms"_s.arg(request.delayMs)
                      .arg(kMinExportDelayMs)
                      .arg(kMaxExportDelayMs));

  const QSize size = request.frames.front().size();
  // Counted in 64 bits, with the scale already known to be in range. Frames of 256 x 64 dots at
  // scale 4 have 262144 pixels each, so 2048 of them are just allowed and 2049 are refused.
  const qint64 pixels = static_cast<qint64>(size.width()) * size.height() * request.scale * request.scale *
                        static_cast<qint64>(request.frames.size());
  if (pixels > kMaxExportPixels)
    return Refuse(
        ExportResult::kBadRequest, ExportResult::Reason::kTooLarge,
        {QString::number(request.frames.size()), QString::number(request.scale)},
        u"%1 frames at scale %2 are too large to export; choose a smaller scale"_s.arg(request.frames.size())
            .arg(request.scale));

  const QList<QRgb> table = TableOf(request.ramp);
  const std::vector<bool> mask = kernels::dotCellMask(request.scale, request.look == ExportLook::kDots);
  // Only the levels are held for all frames; the rendered pictures exist one at a time in each
  // encoder thread.
  std::vector<QImage> levels;
  levels.reserve(request.frames.size());
  for (size_t i = 0; i < request.frames.size(); ++i) {
    const QImage& frame = request.frames[i];
    if (frame.size() != size)
      return Refuse(ExportResult::kBadRequest, ExportResult::Reason::kFrameSize,
                    {QString::number(i + 1), QString::number(frame.width()), QString::number(frame.height()),
                     QString::number(size.width()), QString::number(size.height())},
                    u"frame %1 is %2 x %3 dots, not %4 x %5 as the first"_s.arg(i + 1)
                        .arg(frame.width())
                        .arg(frame.height())
                        .arg(size.width())
                        .arg(size.height()));
    levels.push_back(kernels::dotLevels(frame));
  }

  // Cleared only now: a refused request leaves the caller's bytes alone, while a failure from here
  // on may leave them empty or partly filled.
  bytes.clear();
  // Runs on several threads at once. It only reads the levels, table and mask, which outlive the
  // Encode call.
  const auto shown = [&](int i) {
    return kernels::renderDotCells(levels[static_cast<size_t>(i)], table, request.scale, mask);
  };
  return Encode(static_cast<int>(levels.size()), size * request.scale, shown, format, request.delayMs, bytes);
}

ExportResult ExportAnimation(const ExportRequest& request) {
  const AnimationFormat format =
      request.format == AnimationFormat::kByExtension ? AnimationFormatOf(request.path) : request.format;
  if (format == AnimationFormat::kByExtension)
    return Fail(ExportResult::kBadFormat,
                u"%1: the name must end in .gif, .png or .apng"_s.arg(request.path));

  // Opened first, so that a target that cannot be written fails before any work.
  PendingFile file(request.path);
  const auto withCause = [&file](ExportResult r) {
    r.causeKey = file.errorKey();
    r.cause = file.errorText();
    return r;
  };
  if (!file.open())
    return withCause(
        Fail(ExportResult::kCannotWrite, u"%1 cannot be created (%2)"_s.arg(request.path, file.errorText())));
  QByteArray bytes;
  // The whole animation is in memory before the first byte is written, so a failed encoding
  // reaches neither write nor commit.
  if (ExportResult r = EncodeAnimation(request, format, bytes); !r.ok()) return r;
  if (!file.write(bytes) || !file.commit())
    return withCause(Fail(ExportResult::kWriteFailed,
                          u"%1 could not be written (%2)"_s.arg(request.path, file.errorText())));
  return {};
}

}  // namespace pv
