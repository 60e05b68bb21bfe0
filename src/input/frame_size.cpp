#include "input/frame_size.h"

#include <QFile>

#include "input/loader.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace pv {

QSize MovieFrameSize(const QString& fileName) {
  const InputKind kind = InputKindOf(fileName);
  if (kind != InputKind::kMovie && kind != InputKind::kAvi) return {};
  AVFormatContext* format = nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(fileName);
  const int opened = avformat_open_input(&format, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return {};
  // The largest video stream: the loader's choice among several is never larger.
  const auto largest = [format] {
    QSize size;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVCodecParameters* p = format->streams[i]->codecpar;
      if (p->codec_type != AVMEDIA_TYPE_VIDEO || p->width <= 0 || p->height <= 0) continue;
      if (static_cast<qint64>(p->width) * p->height > static_cast<qint64>(size.width()) * size.height())
        size = QSize(p->width, p->height);
    }
    return size;
  };
  QSize size = largest();
  // Containers without sizes in their header (MPEG streams): the stream information, which
  // decodes the first few packets.
  if (size.isEmpty() && avformat_find_stream_info(format, nullptr) >= 0) size = largest();
  avformat_close_input(&format);
  return size;
}

}  // namespace pv
