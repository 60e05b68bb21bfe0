#include "settings/companion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pv {

namespace {

QString& ExecutablePathOverride() {
  static QString path;
  return path;
}

// The file name with everything from its last "." replaced by `extension` (which starts with ".").
QString WithExtension(const QString& fileName, const QString& extension) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return (dot > 0 ? fileName.left(dot) : fileName) + extension;
}

QString Join(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

QString CompanionFilePath(const QString& extension, const QString& executablePath) {
  const QString ext = extension.startsWith(u'.') ? extension : u'.' + extension;
  const QFileInfo exe(executablePath);
  const QString folder = exe.absolutePath();
  const QString name = WithExtension(exe.fileName(), ext);

  const QString beside = Join(folder, name);
  if (QFileInfo(beside).isFile()) return QDir::toNativeSeparators(beside);
  return QDir::toNativeSeparators(Join(Join(folder, QStringLiteral("Wide")), name));
}

QString CompanionFilePath(const QString& extension) {
  return CompanionFilePath(extension, CompanionExecutablePath());
}

void SetCompanionExecutablePath(const QString& path) { ExecutablePathOverride() = path; }

QString CompanionExecutablePath() {
  const QString& path = ExecutablePathOverride();
  return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

}  // namespace pv
