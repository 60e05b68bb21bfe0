/*
 * Swaps the storage calls for counting wrappers that can fail one chosen call, and checks what
 * files a failed write leaves behind. RunEveryFault drives it: a first run under a plain
 * WriteFaultScope counts the calls, EveryFault turns the counts into a list of faults, and each
 * fault is then replayed from the same starting files and judged by OldOrComplete. Wrappers and
 * scopes share gState, so scopes must not overlap.
 */
#include "support/write_faults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>

#include "storage/pending_file.h"

namespace pv::test {

namespace {

struct State {
  StorageCalls system = SystemStorageCalls();
  StorageCalls previous{};
  std::array<int, 5> calls{};
  bool failing = false;
  WriteFault fault;
  bool reached = false;
  bool full = false;  // a write met the full disk: every later write fails
};
State gState;

// True when this call of `step` is the one to fail.
bool Fails(WriteStep step) {
  // Counts before looking at the fault, so a run without one still yields the numbers EveryFault
  // needs. With step kWrite and nth 3, writes 1 and 2 pass and the third fails.
  const int n = ++gState.calls[static_cast<size_t>(step)];
  if (!gState.failing || gState.fault.step != step || gState.fault.nth != n) return false;
  gState.reached = true;
  return true;
}

int FaultOpen(const char* path, int flags, mode_t mode) {
  if (Fails(WriteStep::kCreate)) {
    errno = gState.fault.error;
    return -1;
  }
  return gState.system.open(path, flags, mode);
}

ssize_t FaultWrite(int fd, const void* data, size_t size) {
  // Asked before the full-disk test so that writes refused by a full disk are counted too.
  const bool fails = Fails(WriteStep::kWrite);
  if (gState.full) {
    errno = ENOSPC;
    return -1;
  }
  if (fails && gState.fault.error == ENOSPC) {
    // What a filling disk does: part of the data still fits, then nothing more.
    gState.full = true;
    // A write of 4096 bytes stores 2048 and returns that short count without an error; ENOSPC
    // shows only on the caller's next write. A single byte cannot be split, so it fails at once.
    if (size > 1) return gState.system.write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
  }
  if (fails) {
    errno = gState.fault.error;
    return -1;
  }
  return gState.system.write(fd, data, size);
}

int FaultSync(int fd) {
  if (Fails(WriteStep::kSync)) {
    errno = gState.fault.error;
    return -1;
  }
  return gState.system.sync(fd);
}

int FaultClose(int fd) {
  // The descriptor is really closed even when a failure is reported, so a faulted run leaks none.
  const int rc = gState.system.close(fd);
  if (Fails(WriteStep::kClose)) {
    errno = gState.fault.error;
    return -1;
  }
  return rc;
}

int FaultRename(const char* from, const char* to) {
  if (Fails(WriteStep::kRename)) {
    errno = gState.fault.error;
    return -1;
  }
  return gState.system.rename(from, to);
}

// Linking the nameless new file into place is the rename of a named one.
int FaultLink(int fd, const char* to) {
  if (Fails(WriteStep::kRename)) {
    errno = gState.fault.error;
    return -1;
  }
  return gState.system.link(fd, to);
}

const char* StepName(WriteStep step) {
  switch (step) {
    case WriteStep::kCreate:
      return "create";
    case WriteStep::kWrite:
      return "write";
    case WriteStep::kSync:
      return "sync";
    case WriteStep::kClose:
      return "close";
    case WriteStep::kRename:
      return "rename";
  }
  return "?";
}

}  // namespace

std::string WriteFault::name() const {
  return std::string(StepName(step)) + " " + std::to_string(nth) + ": " + std::strerror(error);
}

WriteFaultScope::WriteFaultScope() {
  // The reset must come before SetStorageCalls, whose result is kept in the fresh state for the
  // destructor to put back.
  gState = State{};
  gState.previous = SetStorageCalls({FaultOpen, FaultWrite, FaultSync, FaultClose, FaultRename, FaultLink});
}

// The delegated constructor clears gState, so the fault can only be entered after it.
WriteFaultScope::WriteFaultScope(const WriteFault& fault) : WriteFaultScope() {
  gState.failing = true;
  gState.fault = fault;
}

WriteFaultScope::~WriteFaultScope() { SetStorageCalls(gState.previous); }

int WriteFaultScope::calls(WriteStep step) const { return gState.calls[static_cast<size_t>(step)]; }

bool WriteFaultScope::reached() const { return gState.reached; }

// The counts come from gState, so call this before another scope resets them. One create, three
// writes and one each of sync, close and rename give 2 + 6 + 2 + 1 + 1 = 12 faults.
std::vector<WriteFault> EveryFault(const WriteFaultScope& counted) {
  struct Kind {
    WriteStep step;
    int error;
  };
  const Kind kinds[] = {{WriteStep::kCreate, ENOSPC}, {WriteStep::kCreate, EACCES},
                        {WriteStep::kWrite, ENOSPC},  {WriteStep::kWrite, EIO},
                        {WriteStep::kSync, EIO},      {WriteStep::kSync, ENOSPC},
                        {WriteStep::kClose, EIO},     {WriteStep::kRename, EIO}};
  std::vector<WriteFault> faults;
  for (const Kind& kind : kinds)
    for (int n = 1; n <= counted.calls(kind.step); ++n) faults.push_back({kind.step, n, kind.error});
  return faults;
}

FileContents FilesIn(const QString& folder) {
  FileContents files;
  // Hidden files are included so that a leftover temporary file with a leading dot is found as
  // well.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  const QDir base(folder);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    files[base.relativeFilePath(path)] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  return files;
}

// A new file missing from `now` is no breach, since a failed write may leave it unmade; an old
// file that is missing is one.
std::string OldOrComplete(const FileContents& before, const FileContents& complete, const FileContents& now) {
  std::string faults;
  for (const auto& [name, bytes] : now) {
    const auto old = before.find(name);
    const auto made = complete.find(name);
    if (old == before.end() && made == complete.end()) {
      faults += "a stray file " + name.toStdString() + "; ";
    } else if ((old == before.end() || old->second != bytes) && (made == complete.end() || made->second != bytes)) {
      faults += name.toStdString() + " is neither the old file nor the complete new one; ";
    }
  }
  for (const auto& [name, bytes] : before)
    if (!now.contains(name)) faults += "the old " + name.toStdString() + " is gone; ";
  return faults;
}

void PutFiles(const QString& folder, const FileContents& files) {
  const QDir base(folder);
  // FilesIn returns a finished map, so removing files does not disturb the loop.
  for (const auto& [name, bytes] : FilesIn(folder))
    if (!files.contains(name)) QFile::remove(base.filePath(name));
  for (const auto& [name, bytes] : files) {
    base.mkpath(QFileInfo(base.filePath(name)).path());
    QFile f(base.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
}

std::vector<FaultRun> RunEveryFault(const QString& folder, const FileContents& before, const FaultedWrite& write,
                                    FileContents* complete) {
  std::vector<WriteFault> faults;
  PutFiles(folder, before);
  {
    // This scope ends with the block, so the system's calls are back before the files are read and
    // before a failing scope begins.
    const WriteFaultScope counting;
    QString message;
    write(message);
    faults = EveryFault(counting);
  }
  const FileContents made = FilesIn(folder);
  if (complete) *complete = made;
  std::vector<FaultRun> runs;
  for (const WriteFault& fault : faults) {
    // Undoes what the previous run left, so each result depends on its own fault alone.
    PutFiles(folder, before);
    FaultRun run;
    run.fault = fault;
    {
      const WriteFaultScope failing(fault);
      run.result = write(run.message);
      run.reached = failing.reached();
    }
    // Judged after the failing scope has ended, against the old files and those of the run without
    // a fault.
    run.rule = OldOrComplete(before, made, FilesIn(folder));
    runs.push_back(run);
  }
  // Leaves the folder as `before` describes it, whatever the last fault did.
  PutFiles(folder, before);
  return runs;
}

}  // namespace pv::test
