#include "standard_input.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "storage/pending_file.h"

namespace pv::convert {

namespace {

using namespace Qt::Literals::StringLiterals;

// The bytes read before the content is recognised, enough for libavformat's probe of the
// containers the loader reads.
constexpr qsizetype kHeadBytes = 1 << 20;
// The room left free in the temporary folder.
constexpr qint64 kFreeMargin = qint64(64) << 20;

// libavformat's name of a container (its first name) to an extension the loader takes as a movie.
QString MovieExtensionOf(const char* formatName) {
  // FFmpeg may list several names for one demuxer: "matroska,webm" is cut to "matroska" and gives
  // "mkv".
  const QByteArray name = QByteArray(formatName).split(',').value(0);
  static const std::pair<const char*, const char*> kNames[] = {
      {"matroska", "mkv"}, {"mov", "mp4"},  {"avi", "avi"}, {"mpeg", "mpg"},  {"mpegts", "ts"},
      {"asf", "wmv"},      {"flv", "flv"},  {"gif", "gif"}, {"apng", "apng"}, {"webm", "webm"},
  };
  for (const auto& [container, extension] : kNames)
    if (name == container) return QString::fromLatin1(extension);
  return {};
}

// Reads up to `size` bytes, fewer only at the end of the input; -1 with errno on a failure.
qint64 ReadUpTo(int fd, char* into, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, into + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Bytes the temporary folder has room for, less the margin; -1 when it cannot be told.
qint64 RoomIn(const QString& folder) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return -1;
  return std::max<qint64>(0,
                          static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize) - kFreeMargin);
}

QString MiB(qint64 bytes) { return u"%1 MiB"_s.arg(bytes >> 20); }

}  // namespace

QString ExtensionOfContent(const QByteArray& head) {
  if (head.startsWith("\x89PNG\r\n\x1a\n")) return u"png"_s;
  if (head.startsWith("\xFF\xD8\xFF")) return u"jpg"_s;
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return u"gif"_s;
  if (head.startsWith("BM") && head.size() >= 26) return u"bmp"_s;
  if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return u"webp"_s;
  if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ") return u"avi"_s;
  if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) return u"tif"_s;

  // The probe reads past the data: padded with zeros as libavformat asks.
  QByteArray padded = head;
  padded.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
  AVProbeData probe{};
  probe.buf = reinterpret_cast<unsigned char*>(padded.data());
  probe.buf_size = static_cast<int>(head.size());
  probe.filename = "";
  int score = 0;
  const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
  if (format == nullptr || score <= AVPROBE_SCORE_RETRY) return {};
  return MovieExtensionOf(format->name);
}

SpooledInput SpoolInput(int fd, qint64 maxMiB) {
  SpooledInput spooled;
  const QString folder = QDir::tempPath();
  QByteArray head(kHeadBytes, Qt::Uninitialized);
  const qint64 headSize = ReadUpTo(fd, head.data(), head.size());
  if (headSize < 0) {
    spooled.problem = u"it cannot be read (%1)"_s.arg(StorageErrorText(errno));
    return spooled;
  }
  head.truncate(headSize);
  if (head.isEmpty()) {
    spooled.problem = u"it is empty"_s;
    return spooled;
  }
  // Recognised before the rest is read: what is no picture or movie is not copied.
  const QString extension = ExtensionOfContent(head);
  if (extension.isEmpty()) {
    spooled.problem = u"its content is not a picture or movie this program reads"_s;
    return spooled;
  }

  auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(u"picvane-input-XXXXXX."_s + extension));
  if (!file->open()) {
    spooled.problem =
        u"no temporary file for it can be created in %1 (%2)"_s.arg(folder, file->errorString());
    return spooled;
  }
  spooled.removal = RemovalOnSignal(QFile::encodeName(file->fileName()), RemovalOnSignal::Kind::kFile);
  const qint64 cap = maxMiB << 20;
  const qint64 room = RoomIn(folder);
  const int out = file->handle();
  const auto written = [&](const char* data, qint64 size) {
    int error = 0;
    if (WriteAll(out, QByteArray::fromRawData(data, size), &error)) return true;
    spooled.problem = u"its copy in %1 cannot be written (%2)"_s.arg(folder, StorageErrorText(error));
    return false;
  };
  if (!written(head.constData(), head.size())) return spooled;
  qint64 total = head.size();
  QByteArray chunk(1 << 16, Qt::Uninitialized);
  for (;;) {
    const qint64 n = ReadUpTo(fd, chunk.data(), chunk.size());
    if (n < 0) {
      spooled.problem = u"it cannot be read (%1)"_s.arg(StorageErrorText(errno));
      return spooled;
    }
    if (n == 0) break;
    total += n;
    if (total > cap) {
      spooled.problem = u"it is larger than %1 (--max-input-size)"_s.arg(MiB(cap));
      return spooled;
    }
    if (room >= 0 && total > room) {
      spooled.problem = u"its copy does not fit in %1 (%2 free, less a margin of %3)"_s.arg(
          folder, MiB(room + kFreeMargin), MiB(kFreeMargin));
      return spooled;
    }
    if (!written(chunk.constData(), n)) return spooled;
  }
  spooled.path = file->fileName();
  spooled.file = std::move(file);
  return spooled;
}

}  // namespace pv::convert
