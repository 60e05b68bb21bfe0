#include "standard_input.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "storage/pending_file.h"

namespace pv::convert {

namespace {

using namespace Qt::Literals::StringLiterals;

// libavformat's name of a container (its first name) to an extension the loader takes as a movie.
QString MovieExtensionOf(const char* formatName) {
  const QByteArray name = QByteArray(formatName).split(',').value(0);
  static const std::pair<const char*, const char*> kNames[] = {
      {"matroska", "mkv"}, {"mov", "mp4"},  {"avi", "avi"}, {"mpeg", "mpg"},  {"mpegts", "ts"},
      {"asf", "wmv"},      {"flv", "flv"},  {"gif", "gif"}, {"apng", "apng"}, {"webm", "webm"},
  };
  for (const auto& [container, extension] : kNames)
    if (name == container) return QString::fromLatin1(extension);
  return {};
}

}  // namespace

QString ExtensionOfContent(const QByteArray& head, const QString& file) {
  if (head.startsWith("\x89PNG\r\n\x1a\n")) return u"png"_s;
  if (head.startsWith("\xFF\xD8\xFF")) return u"jpg"_s;
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return u"gif"_s;
  if (head.startsWith("BM") && head.size() >= 26) return u"bmp"_s;
  if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return u"webp"_s;
  if (head.startsWith("RIFF") && head.mid(8, 4) == "AVI ") return u"avi"_s;
  if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) return u"tif"_s;

  AVFormatContext* format = nullptr;
  const QByteArray name = QFile::encodeName(file);
  if (avformat_open_input(&format, name.constData(), nullptr, nullptr) != 0) return {};
  const QString extension = MovieExtensionOf(format->iformat->name);
  avformat_close_input(&format);
  return extension;
}

SpooledInput SpoolInput(int fd) {
  SpooledInput spooled;
  auto file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(u"picvane-input-XXXXXX"_s));
  if (!file->open()) {
    spooled.problem = u"no temporary file for it can be created (%1)"_s.arg(file->errorString());
    return spooled;
  }
  spooled.removal = RemovalOnSignal(QFile::encodeName(file->fileName()), RemovalOnSignal::Kind::kFile);
  QByteArray head;
  QByteArray chunk(1 << 16, Qt::Uninitialized);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), static_cast<size_t>(chunk.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      spooled.problem = u"it cannot be read (%1)"_s.arg(StorageErrorText(errno));
      return spooled;
    }
    if (n == 0) break;
    if (head.size() < 64) head.append(chunk.constData(), std::min<qsizetype>(n, 64 - head.size()));
    if (file->write(chunk.constData(), n) != n) {
      spooled.problem = u"its copy cannot be written (%1)"_s.arg(file->errorString());
      return spooled;
    }
  }
  if (!file->flush()) {
    spooled.problem = u"its copy cannot be written (%1)"_s.arg(file->errorString());
    return spooled;
  }
  if (head.isEmpty()) {
    spooled.problem = u"it is empty"_s;
    return spooled;
  }
  const QString extension = ExtensionOfContent(head, file->fileName());
  if (extension.isEmpty()) {
    spooled.problem = u"its content is not a picture or movie this program reads"_s;
    return spooled;
  }
  // Renamed so that the loader sees the extension; QTemporaryFile removes it under its new name.
  const QString named = file->fileName() + u'.' + extension;
  if (!file->rename(named)) {
    spooled.problem = u"its copy cannot be named (%1)"_s.arg(file->errorString());
    return spooled;
  }
  spooled.removal = RemovalOnSignal(QFile::encodeName(named), RemovalOnSignal::Kind::kFile);
  spooled.path = named;
  spooled.file = std::move(file);
  return spooled;
}

}  // namespace pv::convert
