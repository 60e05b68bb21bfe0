#include "storage/native_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>

#include <unistd.h>

namespace pv {

namespace {

using namespace Qt::Literals::StringLiterals;

// The bytes as an absolute name, so that the link points at them from its own folder.
QByteArray AbsoluteBytes(const QByteArray& bytes) {
  if (bytes.startsWith('/')) return bytes;
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here)) return bytes;
  return QByteArray(here) + '/' + bytes;
}

}  // namespace

bool NativeNames::Keeps(const QByteArray& bytes) { return QFile::encodeName(QFile::decodeName(bytes)) == bytes; }

NativeNames::NativeNames() = default;
NativeNames::~NativeNames() = default;

QString NativeNames::nameOf(const QByteArray& bytes) {
  const QString decoded = QFile::decodeName(bytes);
  if (Keeps(bytes)) return decoded;
  if (!folder_) folder_ = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(u"picvane-names-XXXXXX"_s));
  if (!folder_->isValid()) return decoded;
  // One folder per name, so that the link can carry the decoded file name itself.
  const QString linkFolder = folder_->filePath(QString::number(links_.size() + 1));
  if (!QDir().mkpath(linkFolder)) return decoded;
  QString file = QFileInfo(decoded).fileName();
  if (file.isEmpty()) file = u"name"_s;
  const QString link = QDir(linkFolder).filePath(file);
  if (::symlink(AbsoluteBytes(bytes).constData(), QFile::encodeName(link).constData()) != 0) return decoded;
  links_.emplace_back(link, decoded);
  return link;
}

QString NativeNames::shown(const QString& name) const {
  for (const auto& [link, decoded] : links_)
    if (link == name) return decoded;
  return name;
}

QString NativeNames::shownIn(QString text) const {
  for (const auto& [link, decoded] : links_) text.replace(link, decoded);
  return text;
}

}  // namespace pv
