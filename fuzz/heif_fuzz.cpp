// The HEIF and AVIF still decoder on arbitrary bytes.
#include "imaging/lead.h"
#include "input/heif_decoder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QSize header = pv::HeifSize(bytes);
  const QImage picture = pv::DecodeHeif(bytes);
  if (!picture.isNull()) {
    if (picture.format() != QImage::Format_RGB888) __builtin_trap();
    if (static_cast<qint64>(picture.width()) * picture.height() > pv::kMaxPictureDots) __builtin_trap();
    if (picture.size() != header) __builtin_trap();  // the header tells the size decoded
  }
  return 0;
}
