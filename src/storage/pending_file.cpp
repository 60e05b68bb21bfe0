#include "storage/pending_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/link_rule.h"
#include "storage/native_names.h"
#include "storage/stale_names.h"

namespace pv {

namespace {

using namespace Qt::Literals::StringLiterals;

int SystemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int SystemSync(int fd) {
#if defined(__APPLE__)
  return ::fsync(fd);
#else
  return ::fdatasync(fd);
#endif
}
int SystemClose(int fd) { return ::close(fd); }
int SystemRename(const char* from, const char* to) { return ::rename(from, to); }
int SystemLink(int fd, const char* to) {
#if defined(__linux__)
  // Through /proc, which any user may do; AT_EMPTY_PATH needs a capability.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  return ::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
#else
  (void)fd;
  (void)to;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Looked up at each call, so a swap also affects files already open. There is no lock: swap while
// nothing is being written.
StorageCalls gCalls = SystemStorageCalls();

// The folder part of a file name in bytes, with its separator; empty for a bare name.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? QByteArray() : path.left(slash + 1);
}

}  // namespace

StorageCalls SystemStorageCalls() {
  return {SystemOpen, SystemWrite, SystemSync, SystemClose, SystemRename, SystemLink};
}

StorageCalls SetStorageCalls(const StorageCalls& calls) {
  const StorageCalls previous = gCalls;
  gCalls = calls;
  return previous;
}

namespace {

// The causes a message names: errno, catalogue key, English text.
struct StorageCause {
  int error;
  const char16_t* key;
  const char16_t* text;
};
constexpr StorageCause kCauses[] = {
    {ENOSPC, u"NoSpace", u"no space left on the device"},
#if defined(EDQUOT)
    {EDQUOT, u"Quota", u"the disk quota is exceeded"},
#endif
    {EACCES, u"NoPermission", u"permission denied"},
    {EPERM, u"NoPermission", u"permission denied"},
    {EROFS, u"ReadOnly", u"the file system is read-only"},
    {EIO, u"InputOutput", u"an input/output error on the device"},
    {ENOENT, u"NoFolder", u"the folder does not exist"},
    {ENOTDIR, u"NotFolder", u"a part of the path is not a folder"},
    {EISDIR, u"IsFolder", u"it is a folder"},
    {EFBIG, u"FileTooLarge", u"the file is too large"},
    {ENAMETOOLONG, u"NameTooLong", u"the name is too long"},
    {ELOOP, u"Loop", u"too many symbolic links"},
    {EMFILE, u"TooManyFiles", u"too many open files"},
    {ENFILE, u"TooManyFiles", u"too many open files"},
    {EBADF, u"Closed", u"it is closed"},
    {EPIPE, u"ReaderGone", u"its reader has gone"},
};

const StorageCause* CauseOf(int error) {
  for (const StorageCause& c : kCauses)
    if (c.error == error) return &c;
  return nullptr;
}

}  // namespace

QString StorageErrorText(int error) {
  // Caught first, since strerror(0) would describe success.
  if (error == 0) return u"an unknown error"_s;
  if (const StorageCause* c = CauseOf(error)) return QString::fromUtf16(c->text);
  return QString::fromLocal8Bit(std::strerror(error));
}

QString StorageErrorKey(int error) {
  const StorageCause* c = CauseOf(error);
  return c != nullptr ? QString::fromUtf16(c->key) : QString();
}

PendingFile::PendingFile(const QString& path) : path_(path) {}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::fail(int error) {
  failed_ = true;
  error_ = error != 0 ? error : EIO;  // a replaced call that fails without saying why
  return false;
}

bool PendingFile::refuse(Refusal refusal) {
  failed_ = true;
  refusal_ = refusal;
  return false;
}

namespace {

// The bytes of `path` after its last separator.
QByteArray BaseOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The start of the hidden names beside `target`, ".NAME.picvane-" (NAME cut to leave room within
// the longest file name); the process number follows, so that a later write of the same name
// removes those a killed process left.
QByteArray HiddenPrefix(const QByteArray& target) { return '.' + BaseOf(target).left(200) + ".picvane-"; }

// A name beside `target` for a new file, hidden, that no other writer takes.
QByteArray HiddenBeside(const QByteArray& target) {
  return FolderOf(target) + OwnFolderPrefix(HiddenPrefix(target)) +
         QByteArray::number(QRandomGenerator::global()->generate(), 36).rightJustified(6, '0');
}

// True when a file made with O_TMPFILE can be given a name afterwards here.
bool NamelessFilesCanBeLinked() {
#if defined(O_TMPFILE) && defined(__linux__)
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
  return linkable;
#else
  return false;
#endif
}

}  // namespace

// Follows the links from the name to the file it stands for, refusing those another user may
// have planted; target_ is that file's name.
bool PendingFile::resolveTarget(struct stat* existing, bool* exists) {
  const FollowedName followed = FollowLinks(NativeNames::BytesOf(path_));
  if (followed.error != 0) return fail(followed.error);
  if (followed.refusal != LinkRefusal::kNone) {
    linkRefusal_ = followed.refusal;
    return refuse(Refusal::kLink);
  }
  *exists = followed.exists;
  *existing = followed.status;
  target_ = followed.name;
  return true;
}

// Opens the new file: nameless in the target's folder where the file system allows, else hidden
// beside the target under a name no other writer takes.
bool PendingFile::createNew() {
#if defined(O_TMPFILE)
  if (NamelessFilesCanBeLinked()) {
    const QByteArray folder =
        newFileFolder_.isEmpty() ? FolderOf(target_) : QFile::encodeName(newFileFolder_) + '/';
    errno = 0;
    fd_ = gCalls.open(folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    // Without support in the kernel or the file system; every other cause is the folder's own.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = newFileFolder_.isEmpty()
                     ? HiddenBeside(target_)
                     : HiddenBeside(QFile::encodeName(newFileFolder_) + '/' + BaseOf(target_));
    temporaryRemoval_ = RemovalOnSignal(temporary_, RemovalOnSignal::Kind::kFile);
    errno = 0;
    fd_ = gCalls.open(temporary_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    const int error = errno;
    temporaryRemoval_.reset();
    temporary_.clear();
    if (error != EEXIST) return fail(error);
  }
  return fail(EEXIST);
}

bool PendingFile::open() {
  discard();
  failed_ = synced_ = inPlace_ = replacing_ = false;
  refusal_ = Refusal::kNone;
  linkRefusal_ = LinkRefusal::kNone;
  error_ = 0;
  if (path_.isEmpty()) return fail(ENOENT);

  struct stat existing {};
  bool exists = false;
  if (!resolveTarget(&existing, &exists)) return false;
  RemoveStaleFiles(FolderOf(target_), HiddenPrefix(target_));
  if (!newFileFolder_.isEmpty()) RemoveStaleFiles(QFile::encodeName(newFileFolder_), HiddenPrefix(target_));
  if (exists) {
    if (!S_ISREG(existing.st_mode)) return refuse(Refusal::kNotRegular);
    // A file the user may not write is not replaced either, though its folder would allow it.
    if (::access(target_.constData(), W_OK) != 0) return fail(errno);
  }
  if (!createNew()) return false;
  replacing_ = exists;
  if (exists) {
    // The file replaced keeps its permissions, owner and group; where they cannot be kept (another
    // owner, for a user other than root) or other names share the file, it is written in place.
    (void)::fchmod(fd_, existing.st_mode & 07777);
    if (existing.st_nlink > 1) {
      inPlace_ = true;
    } else if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0 && existing.st_uid != ::geteuid())
        inPlace_ = true;
      (void)::fchmod(fd_, existing.st_mode & 07777);  // a change of owner drops set-id bits
    }
  }
  return true;
}

bool PendingFile::write(const void* data, qint64 size) {
  if (failed_ || fd_ < 0) return false;
  synced_ = false;
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    errno = 0;
    const ssize_t n = gCalls.write(fd_, at, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes accepted with some left ends the loop as a full device instead of spinning. A
    // short write goes on: 4 of 10 bytes taken leaves 6, from at + 4.
    if (n <= 0) return fail(n == 0 ? ENOSPC : errno);
    at += n;
    size -= n;
  }
  return true;
}

bool PendingFile::sync() {
  if (failed_ || fd_ < 0) return false;
  if (synced_) return true;
  errno = 0;
  if (gCalls.sync(fd_) != 0 && errno != EINVAL) return fail(errno);
  synced_ = true;
  return true;
}

// Gives the new file the target's name: the nameless file linked in (straight to the name when
// it is free, else to a hidden name renamed over it), the hidden one renamed over it.
bool PendingFile::putInPlace() {
  if (!temporary_.isEmpty()) {
    errno = 0;
    if (gCalls.rename(temporary_.constData(), target_.constData()) != 0) return fail(errno);
    temporaryRemoval_.reset();
    temporary_.clear();
    return true;
  }
  // A new name is linked straight in; an existing one is replaced by a rename, as linkat cannot.
  if (!replacing_) {
    errno = 0;
    if (gCalls.link(fd_, target_.constData()) == 0) return true;
    if (errno != EEXIST) return fail(errno);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray hidden = HiddenBeside(target_);
    RemovalOnSignal removal(hidden, RemovalOnSignal::Kind::kFile);
    errno = 0;
    if (SystemLink(fd_, hidden.constData()) != 0) {
      if (errno == EEXIST) continue;
      return fail(errno);
    }
    errno = 0;
    if (gCalls.rename(hidden.constData(), target_.constData()) != 0) {
      const int error = errno;
      ::unlink(hidden.constData());
      return fail(error);
    }
    return true;
  }
  return fail(EEXIST);
}

// Copies the new content over the old file, which stays the same file (owner, hard links).
bool PendingFile::copyInPlace() {
  errno = 0;
  const int to = ::open(target_.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (to < 0) return fail(errno);
  const auto failed = [&](int error) {
    ::close(to);
    return fail(error);
  };
  char chunk[1 << 16];
  off_t size = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, chunk, sizeof chunk, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      errno = 0;
      const ssize_t w = gCalls.write(to, chunk + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return failed(w == 0 ? ENOSPC : errno);
      done += w;
    }
    size += n;
  }
  if (::ftruncate(to, size) != 0) return failed(errno);
  errno = 0;
  if (gCalls.sync(to) != 0 && errno != EINVAL) return failed(errno);
  errno = 0;
  if (gCalls.close(to) != 0 && errno != EINTR) return fail(errno);
  return true;
}

bool PendingFile::commit() {
  if (!sync()) {
    discard();
    return false;
  }
  // The checked close comes first, as a file system reports late write errors there; a duplicate
  // keeps the file for the naming or the copy.
  const int kept = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) {
    fail(errno);
    discard();
    return false;
  }
  errno = 0;
  const int closed = gCalls.close(fd_);
  fd_ = kept;
  if (closed != 0 && errno != EINTR) {
    fail(errno);
    discard();
    return false;
  }
  const bool placed = inPlace_ ? copyInPlace() : putInPlace();
  discard();
  return placed;
}

void PendingFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.isEmpty()) {
    ::unlink(temporary_.constData());
    temporary_.clear();
  }
  temporaryRemoval_.reset();
  synced_ = false;
}

QString PendingFile::errorKey() const {
  if (refusal_ == Refusal::kNotRegular) return u"NotRegular"_s;
  if (refusal_ != Refusal::kNone) return LinkRefusalKey(linkRefusal_);
  return StorageErrorKey(error_);
}

QString PendingFile::errorText() const {
  if (refusal_ == Refusal::kNotRegular) return u"not a regular file"_s;
  if (refusal_ != Refusal::kNone) return LinkRefusalText(linkRefusal_);
  return StorageErrorText(error_);
}

bool WriteAll(int fd, const QByteArray& bytes, int* error) {
  const char* at = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    errno = 0;
    const ssize_t n = gCalls.write(fd, at, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Here a zero result is reported as EIO, where PendingFile::write takes it as ENOSPC.
      if (error) *error = n == 0 ? EIO : errno;
      return false;
    }
    at += n;
    left -= n;
  }
  return true;
}

}  // namespace pv
