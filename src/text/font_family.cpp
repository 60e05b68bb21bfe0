/*
 * Finds which entry of a list of font families stands for a requested family, even when the list
 * has the font under another of its names. An exact match is tried first; failing that, Qt loads
 * the font, its names are read from the raw 'name' table, and the list is searched for each of
 * them. A font whose names do not include the requested one gives -1.
 */
#include "text/font_family.h"

#include <QByteArray>
#include <QFont>
#include <QRawFont>
#include <QStringDecoder>

namespace pv {

namespace {

quint16 U16(const QByteArray& table, qsizetype at) {
  // A read past the end gives 0, so an empty table has a record count of 0. Bytes are big-endian:
  // 01 02 is 258.
  if (at < 0 || at + 2 > table.size()) return 0;
  return static_cast<quint16>(static_cast<quint8>(table[at]) << 8 | static_cast<quint8>(table[at + 1]));
}

// The family (1) and typographic family (16) names of an OpenType 'name' table.
QStringList FamilyNamesOfTable(const QByteArray& table) {
  constexpr quint16 kFamily = 1;
  constexpr quint16 kTypographicFamily = 16;
  constexpr qsizetype kRecordSize = 12;
  QStringList names;
  const int count = U16(table, 2);
  const qsizetype strings = U16(table, 4);
  for (int i = 0; i < count; ++i) {
    // The header takes 6 bytes, so record 2 starts at 6 + 2 * 12 = 30.
    const qsizetype record = 6 + i * kRecordSize;
    if (record + kRecordSize > table.size()) break;
    const quint16 platform = U16(table, record);
    const quint16 nameId = U16(table, record + 6);
    if (nameId != kFamily && nameId != kTypographicFamily) continue;
    // The record's offset counts from the string storage; mid() cuts a name that runs past the
    // table's end.
    const QByteArray bytes = table.mid(strings + U16(table, record + 10), U16(table, record + 8));
    QString name;
    if (platform == 0 || platform == 3) {
      name = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes);
    } else if (platform == 1 && U16(table, record + 2) == 0) {
      name = QString::fromLatin1(bytes);  // Macintosh Roman; family names are ASCII in practice
    }
    if (!name.isEmpty() && !names.contains(name)) names.append(name);
  }
  return names;
}

}  // namespace

QStringList FontFamilyNames(const QString& family) {
  QFont font(family);
  font.setStyleStrategy(QFont::NoFontMerging);
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return {};
  QStringList names{raw.familyName()};
  for (const QString& name : FamilyNamesOfTable(raw.fontTable("name")))
    if (!names.contains(name)) names.append(name);
  return names;
}

int ListedFontFamily(const QStringList& listed, const QString& family) {
  // With duplicates in the list, the index of the last one is returned.
  if (const qsizetype exact = listed.lastIndexOf(family); exact >= 0) return static_cast<int>(exact);
  if (family.isEmpty()) return -1;
  const QStringList names = FontFamilyNames(family);
  if (!names.contains(family, Qt::CaseInsensitive)) return -1;  // Qt substituted another font
  for (const QString& name : names) {
    if (const qsizetype at = listed.lastIndexOf(name); at >= 0) return static_cast<int>(at);
  }
  return -1;
}

}  // namespace pv
