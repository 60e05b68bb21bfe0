#pragma once
// Font family names as the font itself gives them: a font has one family name per language
// (IPA Gothic is "IPAGothic" in English and "IPAゴシック" in Japanese) and Qt lists it under the one
// of the user's language.

#include <QString>
#include <QStringList>

namespace pv {

// The family names that the font Qt resolves for `family` carries in its name table (the family
// and the typographic family, in every language), the name Qt lists it under first. Empty when
// no font is resolved; a substitute's names do not contain `family`.
QStringList FontFamilyNames(const QString& family);

// The entry of `listed` (Qt's family names) that names the same font as `family`: the last entry
// equal to it, else the one under which Qt lists the font that carries `family` as one of its
// names; -1 when there is none.
int ListedFontFamily(const QStringList& listed, const QString& family);

}  // namespace pv
