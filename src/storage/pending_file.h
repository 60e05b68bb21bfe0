#pragma once
// The one write path of every file the user keeps (panel files, exports, thumbnails, PNG frames,
// settings): the new content goes into a file without a name in the final name's folder (O_TMPFILE;
// where the file system has none, a hidden ".NAME.picvane-PID-XXXXXX" beside it, removed on a
// signal too) and is put in place as a whole, so until commit() succeeds the file that was there
// before stays as it was, and a killed program leaves nothing to see. The one hidden name a kill -9
// can leave (that fallback, or the moment between linking the new file in under a hidden name and
// renaming it over the old one) carries the process number: the next write of the same name removes
// those of this user's processes that are gone. Every write, the sync to the disk and the link or
// rename into place are checked, and a failure keeps its cause for the message.
//
// A name that is a symbolic link is written through to its target: the new file is made beside the
// target and put in place over it, the link stays. A link is followed only when it belongs to the
// user or to the owner of the folder holding it, wherever it is (another user could plant one in a
// shared folder to redirect the write), and a link whose target does not exist is never followed to
// make it. An existing name that is neither a regular file nor a link to one (a folder, a device
// node, a pipe) is refused before anything is written, and so is a file the user may not write
// ("permission denied").
//
// A file replaced keeps its permissions, and its owner and group where the process may give them
// (root). A file of another owner that cannot be given back, or one with other hard links, is
// written in place at commit() instead (its content copied over the old one, then cut to length),
// so that the owner and every link keep the file; only that copy is not all-or-nothing.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include "storage/link_rule.h"
#include "storage/removal_on_signal.h"

struct stat;

namespace pv {

// The system calls of the write path, each returning and setting errno as the POSIX call does.
// Tests put failing ones in to show what a full disk or a failing device does.
struct StorageCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*sync)(int fd);  // fdatasync; a descriptor that cannot be synced (EINVAL) counts as synced
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  // Gives the nameless file of `fd` the final name `to` (linkat); EEXIST when the name is taken.
  int (*link)(int fd, const char* to);
};

// The calls of the running system.
StorageCalls SystemStorageCalls();
// Sets the calls every PendingFile makes from now on; returns the ones replaced.
StorageCalls SetStorageCalls(const StorageCalls& calls);

// The cause of a failed system call for a message: "no space left on the device", "permission
// denied", ...
QString StorageErrorText(int error);
// The same cause as a key of the catalogue's [WriteFailure] section ("NoSpace", "NoPermission",
// ...); empty for a cause without one (the window then shows StorageErrorText).
QString StorageErrorKey(int error);

class PendingFile {
 public:
  explicit PendingFile(const QString& path);
  // The new file made in `folder` (on the target's file system) instead of the target's folder,
  // which then need not exist before commit(): a set of files put in place in a folder of its own.
  // Before open().
  void setNewFileFolder(const QString& folder) { newFileFolder_ = folder; }
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const QString& path() const { return path_; }

  // Creates the new file beside the final name (beside a link's target). False when it cannot be
  // created, or when the name is refused (refused() then says so).
  bool open();
  bool isOpen() const { return fd_ >= 0; }
  // Writes go straight to the system, so each reports its own failure; a failed one makes every
  // later write, sync and commit fail.
  bool write(const void* data, qint64 size);
  bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
  // Brings the data to the disk.
  bool sync();
  // Syncs (unless sync() already did) and renames the file over the final name. False on any
  // failure; the old file is kept and the new one removed.
  bool commit();
  // Drops what was written; the old file is kept. Destroying an uncommitted file does the same.
  void discard();

  // After a failure: true when the existing name is not a regular file (nothing was created).
  bool refused() const { return refusal_ == Refusal::kNotRegular; }
  // The errno of the failed call; 0 without a failure or for a refused name.
  int error() const { return error_; }
  // The cause of the failure for a message ("no space left on the device", "not a regular file").
  QString errorText() const;
  // Its key in the catalogue's [WriteFailure] section; see StorageErrorKey.
  QString errorKey() const;

 private:
  enum class Refusal { kNone, kNotRegular, kLink };
  bool fail(int error);
  bool refuse(Refusal refusal);
  bool resolveTarget(struct stat* existing, bool* exists);
  bool createNew();
  bool putInPlace();
  bool copyInPlace();

  QString path_;
  QString newFileFolder_;
  QByteArray target_;     // the name put in place over: the path, or a link's target
  QByteArray temporary_;  // the hidden new file while it is written, when it has a name
  RemovalOnSignal temporaryRemoval_;
  int fd_ = -1;
  bool synced_ = false;
  bool failed_ = false;
  bool replacing_ = false;  // the target existed at open()
  bool inPlace_ = false;    // commit() copies over the old file (another owner, hard links)
  Refusal refusal_ = Refusal::kNone;
  LinkRefusal linkRefusal_ = LinkRefusal::kNone;  // why a link was not followed
  int error_ = 0;
};

// Writes all of `bytes` to an open descriptor (standard output), checking every write; false with
// errno kept in *error when one fails.
bool WriteAll(int fd, const QByteArray& bytes, int* error);

}  // namespace pv
