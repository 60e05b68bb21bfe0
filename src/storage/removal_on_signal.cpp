#include "storage/removal_on_signal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pv {

namespace {

// A slot's state: free, being written, or holding a file or a folder.
enum : int { kFree = 0, kBusy = 1, kFile = 2, kFolder = 3, kFolderOfFiles = 4 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

constexpr int kSlots = 256;
Slot gSlots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

RemovalOnSignal::RemovalOnSignal(const QByteArray& path, Kind kind) {
  if (path.isEmpty() || path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
    std::memcpy(gSlots[i].path, path.constData(), static_cast<size_t>(path.size()));
    gSlots[i].path[path.size()] = '\0';
    gSlots[i].state.store(kind == Kind::kFile     ? kFile
                          : kind == Kind::kFolder ? kFolder
                                                  : kFolderOfFiles,
                          std::memory_order_release);
    slot_ = i;
    return;
  }
}

RemovalOnSignal& RemovalOnSignal::operator=(RemovalOnSignal&& other) noexcept {
  if (this != &other) {
    reset();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void RemovalOnSignal::reset() {
  if (slot_ < 0) return;
  gSlots[slot_].state.store(kFree, std::memory_order_release);
  slot_ = -1;
}

namespace {

// Removes the files of a folder, with the calls a signal handler may make (the directory entries
// read by the system call itself).
void RemoveFilesIn(const char* folder) {
#if defined(__linux__)
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  alignas(8) char entries[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      struct Entry {
        std::uint64_t inode;
        std::int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
      };
      const auto* e = reinterpret_cast<const Entry*>(entries + at);
      if (e->type != DT_DIR) ::unlinkat(fd, e->name, 0);
      at += e->length;
    }
  }
  ::close(fd);
#else
  (void)folder;
#endif
}

}  // namespace

void RemoveRegisteredNames() {
  for (Slot& slot : gSlots) {
    const int state = slot.state.load(std::memory_order_acquire);
    if (state == kFile) ::unlink(slot.path);
    if (state == kFolderOfFiles) {
      RemoveFilesIn(slot.path);
      slot.state.store(kFolder, std::memory_order_release);
    }
  }
  // A folder is registered after the folders it holds would be removed: repeat while one goes.
  for (bool removed = true; removed;) {
    removed = false;
    for (int i = kSlots - 1; i >= 0; --i) {
      if (gSlots[i].state.load(std::memory_order_acquire) != kFolder) continue;
      if (::rmdir(gSlots[i].path) == 0) {
        gSlots[i].state.store(kFree, std::memory_order_release);
        removed = true;
      }
    }
  }
}

namespace {

void RemoveAndEnd(int signal) {
  const int saved = errno;
  RemoveRegisteredNames();
  errno = saved;
  // The handler was reset to the default, and the signal is not blocked: raising it ends the
  // program with the status the signal gives.
  ::raise(signal);
}

}  // namespace

void RemoveRegisteredNamesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    // A signal ignored when the program started (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace pv
