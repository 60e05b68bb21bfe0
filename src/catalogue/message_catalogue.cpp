/*
 * Looks up user texts and count-prefixed lists in a ProfileFile. The list methods take their
 * length from itemCount, so a refused or negative count makes them read no entries at all.
 */
#include "catalogue/message_catalogue.h"

#include <algorithm>

namespace pv {

Q_LOGGING_CATEGORY(lcCatalogue, "pv.catalogue")

MessageCatalogue::MessageCatalogue(const QString& path) : file_(path) {}

QString MessageCatalogue::text(const QString& section, const QString& key,
                               const QString& defaultValue) const {
  return file_.readString(section, key, defaultValue);
}

int MessageCatalogue::itemCount(const QString& section) const {
  const int n = file_.readInteger(section, QStringLiteral("Items"), 0);
  if (n > kMaxListItems) {
    qCWarning(lcCatalogue) << "section" << section << "claims" << n << "items; more than" << kMaxListItems
                           << "are refused, the list is read as empty";
    return 0;
  }
  return std::max(n, 0);
}

QStringList MessageCatalogue::list(const QString& section) const {
  const int n = itemCount(section);
  QStringList items;
  items.reserve(n);
  for (int i = 0; i < n; ++i) items.append(file_.readString(section, QString::number(i)));
  return items;
}

int MessageCatalogue::fillTable(const QString& section, QString* table, int tableSize) const {
  const int n = itemCount(section);
  // For 12 entries and a table of 10, fit is 10 and the result 2. A negative tableSize counts as
  // 0, because std::clamp needs an upper bound that is not below the lower one.
  const int fit = std::clamp(n, 0, std::max(tableSize, 0));
  for (int i = 0; i < fit; ++i) table[i] = file_.readString(section, QString::number(i));
  const int refused = n - fit;
  if (refused > 0) {
    // The last refused index is n - 1, as entries are numbered from 0.
    qCWarning(lcCatalogue) << "section" << section << "lists" << n << "entries, the table holds" << tableSize
                           << "; entries" << fit << "to" << n - 1 << "are refused";
  }
  return refused;
}

}  // namespace pv
