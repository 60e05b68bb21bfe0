#pragma once
// File names given as bytes that are not valid UTF-8 (Shift_JIS names from old archives, say). Qt
// turns such bytes into replacement characters, so the name it opens would be another; each is
// reached instead through a symbolic link with a UTF-8 name, pointing at the bytes as given, in a
// private folder that goes with this object. The link keeps the name's extension (the loaders
// choose by it), and PendingFile writes through it to the name as given.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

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

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  std::vector<std::pair<QString, QString>> links_;  // link, decoded name
};

}  // namespace pv
