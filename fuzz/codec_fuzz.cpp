// Arbitrary bytes as an animation file and as a still file through the panel file reader.
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/custum_file_control.h"
#include "imaging/lead.h"

namespace {

// The announced count is read first because the frames are judged against it. Whatever the result,
// scratch must come back without a bitmap, and frames left by a failed read are checked too.
void ReadAs(const QString& path) {
  pv::CustumFileControl codec;
  pv::TLEAD target, scratch;
  codec.SetFileName(path);
  const int count = codec.ReadFrameCount();
  const int rc = codec.ReadFrames(target, scratch);
  if ((rc < 0 || rc > 6) && rc != pv::CustumFileControl::kErrorNoMemory) std::abort();
  if (scratch.hasBitmap()) std::abort();
  // Success must deliver exactly the announced frames; a failure may leave fewer but not more.
  // With count 5 and rc 3, five frames pass and six abort.
  if (rc == 0 && target.bitmapListCount() != count) std::abort();
  if (target.bitmapListCount() > count) std::abort();
  for (int i = 0; i < target.bitmapListCount(); ++i) {
    const QImage& frame = target.bitmapListItem(i);
    if (frame.width() < 1 || frame.width() > 256 || frame.height() < 1 || frame.height() > 256) std::abort();
    // pixelIndex has meaning only for indexed images, so the format is settled first. With 16
    // colours the highest index accepted is 15.
    if (frame.format() != QImage::Format_Indexed8) std::abort();
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x)
        if (frame.pixelIndex(x, y) >= frame.colorCount()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  if (!dir.isValid()) std::abort();
  static const QString animation = dir.filePath(QStringLiteral("input.qla"));
  // The still name is a link to the same bytes, so each input is written once.
  static const QString still = [] {
    const QString name = dir.filePath(QStringLiteral("input.qll"));
    if (!QFile::link(animation, name)) std::abort();
    return name;
  }();
  {
    // Truncating drops the tail of a longer earlier input, and the enclosing block closes the
    // file, flushing its buffer, before either read.
    QFile file(animation);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
        static_cast<qint64>(size))
      std::abort();
  }
  ReadAs(animation);
  ReadAs(still);
  return 0;
}
