// The movie and animation loader on arbitrary bytes: the first byte chooses the file type (and so
// the container route), the rest is written to a temporary file that the import's test load and a
// load of a few frames read, as the window would.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>

#include "imaging/lead.h"
#include "input/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::array<const char*, 8> kTypes = {"avi", "mp4", "mkv", "webm", "gif", "png", "webp", "ts"};
  if (size < 1) return 0;
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("input.") + QString::fromLatin1(kTypes[data[0] % kTypes.size()]));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  }
  pv::TLEAD probe;
  if (!pv::TestLoadFile(probe, path).Failed()) {
    const int frames = pv::FrameCountOf(path);
    if (frames < 1) __builtin_trap();  // a file that loads has frames
    pv::TLEAD movie;
    pv::LoadPicture(movie, path, 1, frames < 3 ? frames : 3);
    for (int i = 0; i < movie.bitmapListCount(); ++i) {
      const QImage& picture = movie.bitmapListItem(i);
      if (static_cast<qint64>(picture.width()) * picture.height() > pv::kMaxPictureDots) __builtin_trap();
    }
  }
  return 0;
}
