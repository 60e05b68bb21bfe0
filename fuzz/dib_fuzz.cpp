// The packed device-independent bitmap reader on arbitrary bytes (what a movie decoder hands to
// SetDIB), and the holder's SetDIB on the same bytes.
#include "imaging/kernels/dib.h"
#include "imaging/lead.h"

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QImage picture = pv::kernels::decodePackedDib(bytes);
  if (!picture.isNull()) {
    // Only a well-formed header gets this far: the picture has the header's size.
    if (size < 40) __builtin_trap();
    const std::int32_t width = qFromLittleEndian<qint32>(data + 4);
    const std::int64_t height = std::llabs(static_cast<std::int64_t>(qFromLittleEndian<qint32>(data + 8)));
    if (picture.width() != width || picture.height() != height) __builtin_trap();
    if (picture.format() != QImage::Format_RGB32) __builtin_trap();
    if (static_cast<qint64>(picture.width()) * picture.height() > pv::kMaxPictureDots) __builtin_trap();
    // Every dot is read (uninitialised or stray rows show under the sanitizers) and opaque.
    for (int y = 0; y < picture.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      for (int x = 0; x < picture.width(); ++x)
        if (qAlpha(row[x]) != 0xFF) __builtin_trap();
    }
  }
  pv::TLEAD lead;
  const bool accepted = lead.setDIB(bytes);
  if (accepted == picture.isNull() || lead.hasBitmap() != accepted) __builtin_trap();
  return 0;
}
