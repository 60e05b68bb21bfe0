/*
 * Replaces a file as a whole: open() settles the real target and creates a randomly named file
 * beside it, write() fills that file, and commit() syncs, closes and renames it over the target,
 * in that order. A failure is kept in the object and blocks later writes until open() is called
 * again; discard(), also run by the destructor, removes the unfinished file. The steps of a save
 * go through one replaceable table of system calls, which WriteAll shares for its own writes.
 */
#include "storage/pending_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {

namespace {

using namespace Qt::Literals::StringLiterals;

// A wrapper is needed because the system's open is variadic and its address does not fit the
// table's pointer type.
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

// Looked up at each call, so a swap also affects files already open. There is no lock: swap while
// nothing is being written.
StorageCalls gCalls = SystemStorageCalls();

// The folder part of a file name in bytes, with its separator; empty for a bare name.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? QByteArray() : path.left(slash + 1);
}

}  // namespace

StorageCalls SystemStorageCalls() { return {SystemOpen, SystemWrite, SystemSync, SystemClose, SystemRename}; }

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

bool PendingFile::open() {
  discard();
  failed_ = refused_ = synced_ = false;
  error_ = 0;
  if (path_.isEmpty()) return fail(ENOENT);

  // The name renamed over: a link's target, so that the link stays and its target gets the content.
  const QByteArray name = QFile::encodeName(path_);
  target_ = name;
  struct stat existing {};
  const bool exists = ::stat(name.constData(), &existing) == 0;
  if (exists) {
    if (!S_ISREG(existing.st_mode)) {
      // No errno applies, so error_ stays 0 and refused_ alone carries the cause.
      refused_ = true;
      failed_ = true;
      return false;
    }
    if (char* resolved = ::realpath(name.constData(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
    // A file the user may not write is not replaced either, though its folder would allow it.
    if (::access(target_.constData(), W_OK) != 0) return fail(errno);
  } else if (errno == ENOENT) {
    struct stat link {};
    char pointed[PATH_MAX];
    // ENOENT also comes from a dangling link; lstat looks at the link itself and tells the two
    // cases apart.
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // A link to a file not yet there: it is made where the link points.
      const ssize_t n = ::readlink(name.constData(), pointed, sizeof pointed - 1);
      if (n > 0) {
        const QByteArray to(pointed, n);
        target_ = to.startsWith('/') ? to : FolderOf(name) + to;
      }
    }
  } else {
    return fail(errno);
  }

  // The new file beside the target, under a name no other writer takes.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The same folder means the same file system, which rename needs. O_EXCL fails with EEXIST on
    // a taken name, and another number is tried, up to 100 times in all.
    temporary_ = target_ + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    errno = 0;
    fd_ = gCalls.open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      temporary_.clear();
      return fail(errno);
    }
  }
  if (fd_ < 0) {
    // The last name tried belongs to another file; left set, discard() would unlink it.
    temporary_.clear();
    return fail(EEXIST);
  }
  // The file replaced keeps its permissions.
  if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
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

bool PendingFile::commit() {
  // The data reaches the disk before the rename; otherwise a crash could leave the final name on
  // incomplete content.
  if (!sync()) {
    discard();
    return false;
  }
  errno = 0;
  const int closed = gCalls.close(fd_);
  // Forgotten whatever close returned: the number may already be in use elsewhere, and discard()
  // must not close it again.
  fd_ = -1;
  if (closed != 0 && errno != EINTR) {
    fail(errno);
    discard();
    return false;
  }
  errno = 0;
  if (gCalls.rename(temporary_.constData(), target_.constData()) != 0) {
    fail(errno);
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

// Leaves failed_ and error_ alone, so the cause survives the clean-up in commit(). A second call
// finds nothing to do.
void PendingFile::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.isEmpty()) {
    ::unlink(temporary_.constData());
    temporary_.clear();
  }
  synced_ = false;
}

QString PendingFile::errorKey() const { return refused_ ? u"NotRegular"_s : StorageErrorKey(error_); }

QString PendingFile::errorText() const {
  if (refused_) return u"not a regular file"_s;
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
