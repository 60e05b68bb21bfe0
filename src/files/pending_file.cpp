/*
 * Stages a user file through QSaveFile: open(), then the writes, then commit(), which syncs before
 * the finished file takes the final name. One failed write or sync sets failed_, and only a new
 * open() clears it, so data with a gap is not committed.
 */
#include "files/pending_file.h"

#include <QtGlobal>

#include <cerrno>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pv {

namespace {

bool SyncToDisk(int fd) {
#if defined(Q_OS_WIN)
  return _commit(fd) == 0;
#elif defined(Q_OS_DARWIN)
  return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
#else
  return ::fdatasync(fd) == 0 || errno == EINVAL;
#endif
}

SyncFunction gSync = SyncToDisk;

}  // namespace

SyncFunction SetSyncFunction(SyncFunction sync) {
  const SyncFunction previous = gSync;
  // Null brings back the platform's own sync.
  gSync = sync ? sync : SyncToDisk;
  return previous;
}

PendingFile::PendingFile(const QString& path) : path_(path), file_(path) {}

bool PendingFile::open() {
  failed_ = false;
  synced_ = false;
  return file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool PendingFile::write(const void* data, qint64 size) {
  if (failed_ || !file_.isOpen()) return false;
  if (file_.write(static_cast<const char*>(data), size) != size) failed_ = true;
  // New data voids an earlier sync, so commit() has to sync again.
  synced_ = false;
  return !failed_;
}

bool PendingFile::sync() {
  if (failed_ || !file_.isOpen()) return false;
  if (synced_) return true;
  // QSaveFile::commit() syncs too, but does not report a failure.
  if (!file_.flush() || !gSync(file_.handle())) failed_ = true;
  synced_ = !failed_;
  return synced_;
}

bool PendingFile::commit() {
  // After a failed sync the staged file is dropped here, before QSaveFile could put it in place.
  if (!sync()) {
    discard();
    return false;
  }
  return file_.commit();
}

void PendingFile::discard() {
  if (!file_.isOpen()) return;
  file_.cancelWriting();
  file_.commit();  // after cancelWriting() this removes the file beside the final name
}

}  // namespace pv
