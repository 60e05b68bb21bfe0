#pragma once
// Companion files from the Windows world are in code page 932 (Shift_JIS); ours are UTF-8.
#include <QByteArray>
#include <QString>

namespace pv {

bool IsValidUtf8(const QByteArray& bytes);
// UTF-8 when the bytes are valid UTF-8, else code page 932.
QString DecodeCompanionText(const QByteArray& bytes);
QString DecodeCp932(const QByteArray& bytes);
// Characters that code page 932 cannot hold become '?'.
QByteArray EncodeCp932(const QString& text);
// The longest prefix of `text` whose code page 932 form takes at most maxBytes bytes; never ends
// inside a character.
QString TruncateToCp932Bytes(const QString& text, int maxBytes);

}  // namespace pv
