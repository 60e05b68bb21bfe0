#include "storage/stale_names.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace pv {

QByteArray OwnFolderPrefix(const QByteArray& prefix) {
  return prefix + QByteArray::number(static_cast<qlonglong>(::getpid())) + '-';
}

namespace {

// The process number a name carries after `prefix` ("PREFIX<pid>-..."), else 0.
pid_t NumberIn(const char* name, const QByteArray& prefix) {
  if (std::strncmp(name, prefix.constData(), static_cast<size_t>(prefix.size())) != 0) return 0;
  const char* at = name + prefix.size();
  long long pid = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    pid = pid * 10 + (*at - '0');
    if (pid > 1 << 30) return 0;
  }
  return *at == '-' && at[1] != '\0' ? static_cast<pid_t>(pid) : 0;
}

// True when no process has the number (one of another user's answers EPERM: it lives). A process
// in another PID namespace sharing the folder is not seen; its folders are its own user's.
bool Gone(pid_t pid) { return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes what `removable` accepts in the open folder `fd`, descending `depth` levels; true when
// the folder is empty then.
bool Empty(int fd, StaleEntryTest removable, int depth) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  bool empty = true;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      empty = false;
      continue;
    }
    if (S_ISDIR(st.st_mode) && depth > 0 && st.st_uid == ::geteuid()) {
      const int sub = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0 && Empty(sub, removable, depth - 1) &&
          ::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR) == 0)
        continue;
    } else if (!S_ISDIR(st.st_mode) && removable(e->d_name, st) &&
               ::unlinkat(::dirfd(dir), e->d_name, 0) == 0) {
      continue;
    }
    empty = false;
  }
  ::closedir(dir);
  return empty;
}

}  // namespace

int RemoveStaleFolders(const QByteArray& folder, const QByteArray& prefix, StaleEntryTest removable,
                       int depth) {
  DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!Gone(NumberIn(e->d_name, prefix))) continue;
    const int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // The owner of the folder opened, not of a name that might since have been replaced.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
      ::close(fd);
      continue;
    }
    if (Empty(fd, removable, depth) && ::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

int RemoveStaleFiles(const QByteArray& folder, const QByteArray& prefix) {
  DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!Gone(NumberIn(e->d_name, prefix))) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && ::unlinkat(::dirfd(dir), e->d_name, 0) == 0)
      ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace pv
