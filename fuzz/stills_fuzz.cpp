// The still picture decoders on arbitrary bytes; the first byte chooses the decoder.
#include "imaging/lead.h"
#include "input/bmp_decoder.h"
#include "input/jpeg_decoder.h"
#include "input/png_decoder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  QImage picture;
  // The JPEG decoder gives colour pictures as decoded, 3 bytes a dot; the others RGB32.
  bool threeBytes = false;
  switch (data[0] % 3) {
    case 0:
      picture = pv::DecodePng(bytes);
      break;
    case 1:
      picture = pv::DecodeJpeg(bytes);
      threeBytes = true;
      break;
    default:
      picture = pv::DecodeBmp(bytes);
      break;
  }
  if (!picture.isNull()) {
    const bool known =
        picture.format() == QImage::Format_RGB32 || (threeBytes && picture.format() == QImage::Format_RGB888);
    if (!known) __builtin_trap();
    if (static_cast<qint64>(picture.width()) * picture.height() > pv::kMaxPictureDots) __builtin_trap();
  }
  return 0;
}
