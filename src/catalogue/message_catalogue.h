#pragma once
// The message catalogue: the companion ".MSG" file that holds every text the user sees. Same format as
// the settings file; every key's default is the empty text unless the caller gives another.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

#include "catalogue/profile_file.h"

namespace pv {

Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)

class MessageCatalogue {
 public:
  // Count-prefixed lists longer than this are refused as empty.
  static constexpr int kMaxListItems = 1000;

  // Opens the catalogue at `path` (usually CompanionFilePath(".MSG")). A missing file gives every
  // key its default. The file is read once, on the first look-up.
  explicit MessageCatalogue(const QString& path);

  QString text(const QString& section, const QString& key, const QString& defaultValue = {}) const;

  // Number of entries of a count-prefixed list: key "Items"; 0 when missing, not a number, negative
  // or above kMaxListItems.
  int itemCount(const QString& section) const;
  // Entries "0" to "n-1" of a count-prefixed list; a missing entry is empty.
  QStringList list(const QString& section) const;

  // Fills table[0 .. min(n, tableSize) - 1] from a count-prefixed list; entries of the table at or
  // above n keep what they held. Entries of the list that have no place in the table are not read;
  // returns how many were refused so (0 when everything fitted).
  int fillTable(const QString& section, QString* table, int tableSize) const;
  template <std::size_t N>
  int fillTable(const QString& section, std::array<QString, N>& table) const {
    return fillTable(section, table.data(), static_cast<int>(N));
  }

  const QString& path() const { return file_.path(); }

 private:
  ProfileFile file_;
};

}  // namespace pv
