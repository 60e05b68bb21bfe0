#pragma once
// A user file written beside its final name and put in place as a whole: until commit() succeeds,
// the file that was there before stays as it was.
#include <QSaveFile>
#include <QString>

namespace pv {

// Moves what was written through the file descriptor to the disk; false when that fails.
using SyncFunction = bool (*)(int fd);
// Sets the function every commit syncs with (fdatasync by default; a file that cannot be synced at
// all, such as a pipe, counts as synced) and returns the one it replaces. Tests put a failing one in.
SyncFunction SetSyncFunction(SyncFunction sync);

class PendingFile {
 public:
  explicit PendingFile(const QString& path);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const QString& path() const { return path_; }

  // Creates the file beside the final name. Writes are unbuffered, so each reports its own failure.
  bool open();
  bool isOpen() const { return file_.isOpen(); }
  bool write(const void* data, qint64 size);
  // Brings the data to the disk. A failed write or sync makes every later commit fail.
  bool sync();
  // Syncs (unless sync() already did) and puts the file in place. False on any failure, and the old
  // file is kept.
  bool commit();
  // Drops what was written; the old file is kept. Destroying an uncommitted file does the same.
  void discard();

 private:
  QString path_;
  QSaveFile file_;
  bool synced_ = false;
  bool failed_ = false;
};

}  // namespace pv
