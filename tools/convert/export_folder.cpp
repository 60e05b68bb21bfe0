#include "export_folder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/link_rule.h"
#include "storage/native_names.h"
#include "storage/pending_file.h"
#include "storage/stale_names.h"

namespace pv::convert {

namespace {

using namespace Qt::Literals::StringLiterals;

// "frame-NNN.png", three digits or more.
bool IsFrameName(const char* name) {
  if (std::strncmp(name, "frame-", 6) != 0) return false;
  const char* at = name + 6;
  int digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at) ++digits;
  return digits >= 3 && std::strcmp(at, ".png") == 0;
}

bool IsFrameFile(const char* name, const struct stat& status) {
  return S_ISREG(status.st_mode) && IsFrameName(name);
}

// True when the folder holds nothing but frames' files.
bool HoldsOnlyFrames(const QByteArray& folder) {
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return false;
  bool only = true;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsFrameFile(e->d_name, st)) {
      only = false;
      break;
    }
  }
  ::closedir(dir);
  return only;
}

// Removes the frames of a folder of this run's making, then the folder.
void RemoveFrames(const QByteArray& folder) {
  if (DIR* dir = ::opendir(folder.constData())) {
    while (const dirent* e = ::readdir(dir)) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && IsFrameFile(e->d_name, st))
        ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
  }
  ::rmdir(folder.constData());
}

// The name without the separators at its end ("/" stays).
QByteArray Trimmed(QByteArray name) {
  while (name.size() > 1 && name.endsWith('/')) name.chop(1);
  return name;
}

}  // namespace

ExportFolder::~ExportFolder() {
  if (!fresh_.isEmpty()) RemoveFrames(fresh_);
  for (auto it = made_.crbegin(); it != made_.crend(); ++it) ::rmdir(it->constData());
  for (const int fd : handles_) ::close(fd);
}

// A name that reaches `folder` for the write path: the folder's own name when it is UTF-8, else the
// folder opened and reached through /proc.
QString ExportFolder::NameFor(const QByteArray& folder) {
  if (NativeNames::Keeps(folder)) return QFile::decodeName(folder);
  const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return QFile::decodeName(folder);
  handles_.push_back(fd);
  return u"/proc/self/fd/%1"_s.arg(fd);
}

QString ExportFolder::Prepare(const QString& path) {
  const FollowedName followed = FollowLinks(Trimmed(NativeNames::BytesOf(path)));
  if (followed.refusal != LinkRefusal::kNone) return LinkRefusalText(followed.refusal);
  if (followed.error != 0) return StorageErrorText(followed.error);
  if (followed.exists && !S_ISDIR(followed.status.st_mode)) return u"not a folder"_s;
  folder_ = followed.name;
  const qsizetype slash = folder_.lastIndexOf('/');
  holder_ = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder_.left(slash);
  const QByteArray base = folder_.mid(slash + 1);

  // The folders that hold it and do not exist yet (outermost first) are made in the commit, so that
  // a kill before leaves none of them; until then the frames' new files are made in the nearest
  // folder there is, on the same file system.
  QByteArray there = holder_;
  for (; !there.isEmpty() && there != "/" && there != ".";) {
    struct stat st {};
    if (::stat(there.constData(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return StorageErrorText(ENOTDIR);
      break;
    }
    if (errno != ENOENT) return StorageErrorText(errno);
    missing_.insert(missing_.begin(), there);
    const qsizetype up = there.lastIndexOf('/');
    there = up < 0 ? QByteArray(".") : up == 0 ? QByteArray("/") : there.left(up);
  }
  if (!missing_.empty() && !NativeNames::Keeps(holder_)) {
    // A name in other bytes is reached through its folder opened: it is made now.
    if (const int error = MakeMissing(); error != 0) return StorageErrorText(error);
    there = holder_;
  }
  holderName_ = missing_.empty() ? NameFor(holder_) : QFile::decodeName(holder_);
  newFilesName_ = there == holder_ ? holderName_ : NameFor(there);

  // Hidden folders that this user's killed runs left here.
  RemoveStaleFolders(holder_, kFreshPrefix, IsFrameFile, 0);

  exchange_ = followed.exists;
  // "." and ".." cannot be renamed; a holder the user may not write takes no fresh folder.
  const bool renamable =
      !base.isEmpty() && base != "." && base != ".." && ::access(there.constData(), W_OK | X_OK) == 0;
  // The fresh folder is made only in the commit (a kill before leaves nothing).
  wantFresh_ = renamable && (!followed.exists || HoldsOnlyFrames(folder_));
  return {};
}

QString ExportFolder::FilePath(const QString& name) {
  if (wantFresh_) {
    wantFresh_ = false;
    fresh_ = holder_ + '/' + OwnFolderPrefix(kFreshPrefix) +
             QByteArray::number(QRandomGenerator::global()->generate(), 36);
  }
  if (!fresh_.isEmpty())
    return holderName_ + u'/' + QFile::decodeName(fresh_.mid(holder_.size() + 1)) + u'/' + name;
  return NameFor(folder_) + u'/' + name;
}

int ExportFolder::MakeMissing() {
  for (const QByteArray& folder : missing_) {
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) return errno != 0 ? errno : EIO;
    made_.push_back(folder);
  }
  missing_.clear();
  return 0;
}

int ExportFolder::MakeFresh() {
  if (const int error = MakeMissing(); error != 0) return error;
  if (fresh_.isEmpty()) {
    // Frames one by one: into a folder made for the run when there is none.
    struct stat st {};
    if (folder_.isEmpty() || ::stat(folder_.constData(), &st) == 0) return 0;
    if (::mkdir(folder_.constData(), 0777) != 0) return errno != 0 ? errno : EIO;
    made_.push_back(folder_);
    return 0;
  }
  freshRemoval_ = RemovalOnSignal(fresh_, RemovalOnSignal::Kind::kFolderOfFiles);
  if (::mkdir(fresh_.constData(), 0777) != 0) {
    const int error = errno;
    freshRemoval_.reset();
    fresh_.clear();
    return error;
  }
  return 0;
}

int ExportFolder::PutInPlace() {
  if (fresh_.isEmpty()) return 0;
  errno = 0;
  const int rc = exchange_ ? static_cast<int>(::renameat2(AT_FDCWD, fresh_.constData(), AT_FDCWD,
                                                          folder_.constData(), RENAME_EXCHANGE))
                           : ::rename(fresh_.constData(), folder_.constData());
  if (rc != 0) return errno != 0 ? errno : EIO;
  // After an exchange the fresh name holds the old set, which goes (also on a signal).
  if (!exchange_) {
    fresh_.clear();
    freshRemoval_.reset();
  }
  return 0;
}

void ExportFolder::Keep() {
  made_.clear();
  if (!fresh_.isEmpty()) RemoveFrames(fresh_);
  fresh_.clear();
  freshRemoval_.reset();
}

}  // namespace pv::convert
