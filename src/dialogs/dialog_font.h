#pragma once
// The font of the program's dialogs: "ＭＳ Ｐゴシック" 12 pixels high, or the nearest Japanese gothic
// face the system has.
#include <QFont>
#include <QStringList>

namespace pv {

inline QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setPixelSize(12);
  return font;
}

}  // namespace pv
