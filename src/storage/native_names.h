#pragma once
// File names given as bytes that are not valid UTF-8 (Shift_JIS names from old archives, say). Qt
// turns such bytes into replacement characters, so two different names could decode alike and the
// name Qt opens would be another; each is reached instead through a symbolic link with a UTF-8
// name, pointing at the bytes as given, in a private folder that goes with this object. One link
// per name: the same bytes give the same link, other bytes another, however alike they decode. The
// link keeps the name's extension (the loaders choose by it). PendingFile writes to the bytes a
// link stands for, never through the link itself. The folder's name carries the process number:
// each NativeNames made removes the folders that this user's killed processes left.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "storage/removal_on_signal.h"

namespace pv {

class NativeNames {
 public:
  NativeNames();
  ~NativeNames();
  NativeNames(const NativeNames&) = delete;
  NativeNames& operator=(const NativeNames&) = delete;

  // True when the bytes are a name Qt keeps as it is (valid UTF-8): decoded and encoded again, the
  // same bytes.
  static bool Keeps(const QByteArray& bytes);
  // The name to work with for these bytes: the decoded name when they are valid UTF-8, else a
  // link to them (the decoded name when no link can be made).
  QString nameOf(const QByteArray& bytes);
  // The decoded name of a link this object made, else the name itself.
  QString shown(const QString& name) const;
  // Every link in `text` replaced by its decoded name, for messages.
  QString shownIn(QString text) const;

  // The bytes of the file `name` stands for: those of a link that a living NativeNames made (as
  // an absolute name), else the name encoded.
  static QByteArray BytesOf(const QString& name);

  // Removes the private folders in the temporary folder of this user's processes that are gone;
  // returns how many went. The constructor does it.
  static int RemoveStale();

 private:
  struct Link {
    QByteArray bytes;   // absolute
    QString link;       // the link's name
    QString decoded;    // the name as given, decoded
    QByteArray folder;  // the link's own folder
    RemovalOnSignal linkRemoval, folderRemoval;
  };
  void removeAll();

  QByteArray folder_;  // the private folder; empty until the first link
  RemovalOnSignal folderRemoval_;
  std::vector<std::unique_ptr<Link>> links_;
};

}  // namespace pv
