#include "input/file_caches.h"

#include "input/movie_decoder.h"
#include "input/movie_index.h"

#include <QDateTime>

#include <mutex>
#include <utility>
#include <vector>

namespace pv {
namespace {

// The decoder of the last movie use, kept so that the next use of the file (the count, the test
// load, the frame store's next window, the creation's reader) goes on with it instead of opening the
// file again, and a run which continues a window decodes on instead of seeking back to a key frame.
// The frame store's read-ahead and the creation's reader run on worker threads: a decoder is taken
// out under the lock and used by one thread only.
struct KeptDecoder {
  QString fileName;
  qint64 size = -1;
  QDateTime modified;
  int threads = 0;
  std::unique_ptr<MovieDecoder> decoder;
};
std::mutex keptMutex;
KeptDecoder kept;

// The last still picture decoded with the file's bytes, so that the import's test load and the
// store's insert right after it decode the file once (the bytes are read and compared each time).
// It costs one decoded picture besides the holders' copies.
struct KeptStill {
  QString fileName;
  QByteArray data;
  QImage picture;
};
std::mutex keptStillMutex;
KeptStill keptStill;

struct CachedIndex {
  QString path;
  qint64 size = -1;
  QDateTime modified;
  int stream = -1;
  std::shared_ptr<const StreamIndex> index;
};
std::mutex indexMutex;
std::vector<CachedIndex> indexCache;
constexpr std::size_t kCachedIndexes = 4;

}  // namespace

std::unique_ptr<MovieDecoder> TakeKeptDecoder(const QFileInfo& info, int threads) {
  const std::lock_guard lock(keptMutex);
  if (kept.fileName != info.absoluteFilePath() || kept.size != info.size() ||
      kept.modified != info.lastModified() || kept.threads != threads)
    return nullptr;
  return std::move(kept.decoder);
}

void KeepDecoder(const QFileInfo& info, int threads, std::unique_ptr<MovieDecoder> decoder) {
  KeptDecoder old;
  {
    const std::lock_guard lock(keptMutex);
    old = std::move(kept);
    kept =
        KeptDecoder{info.absoluteFilePath(), info.size(), info.lastModified(), threads, std::move(decoder)};
  }
}  // the decoder it replaces closes here, outside the lock

QImage TakeKeptStill(const QString& fileName, const QByteArray& data) {
  const std::lock_guard lock(keptStillMutex);
  if (keptStill.fileName != fileName || keptStill.data != data) return {};
  return keptStill.picture;
}

void KeepStill(const QString& fileName, const QByteArray& data, const QImage& picture) {
  KeptStill old;  // released after the lock
  const std::lock_guard lock(keptStillMutex);
  old = std::move(keptStill);
  keptStill = KeptStill{fileName, data, picture};
}

std::shared_ptr<const StreamIndex> CachedIndexOf(const QFileInfo& info, int stream) {
  const std::lock_guard lock(indexMutex);
  for (const CachedIndex& c : indexCache)
    if (c.path == info.absoluteFilePath() && c.size == info.size() && c.modified == info.lastModified() &&
        c.stream == stream)
      return c.index;
  return nullptr;
}

void CacheIndex(const QFileInfo& info, int stream, std::shared_ptr<const StreamIndex> index) {
  const std::lock_guard lock(indexMutex);
  if (indexCache.size() == kCachedIndexes) indexCache.erase(indexCache.begin());
  indexCache.push_back({info.absoluteFilePath(), info.size(), info.lastModified(), stream, std::move(index)});
}

}  // namespace pv
