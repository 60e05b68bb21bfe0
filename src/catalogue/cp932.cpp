/*
 * Converts text between QString and code page 932 through iconv, and decides which of the two
 * encodings a companion file is in. DecodeCompanionText tries strict UTF-8 first and falls back to
 * DecodeCp932 when IsValidUtf8 refuses the bytes. TruncateToCp932Bytes measures with EncodeCp932,
 * so its limit counts the same bytes that encoding would produce.
 */
#include "catalogue/cp932.h"

#include <QList>

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <vector>

namespace pv {

namespace {

// Converts with iconv; an input sequence it cannot convert becomes `replacement`.
QByteArray Convert(const char* to, const char* from, const QByteArray& input, const QByteArray& replacement,
                   int inputUnit) {
  iconv_t cd = iconv_open(to, from);
  // Without a converter the result is empty: decoding then gives an empty text, and encoding gives
  // one "?" per character.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  QByteArray out;
  std::vector<char> buf(4096);
  char* in = const_cast<char*>(input.constData());
  size_t inLeft = static_cast<size_t>(input.size());
  while (inLeft > 0) {
    char* o = buf.data();
    size_t oLeft = buf.size();
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf.data(), static_cast<qsizetype>(buf.size() - oLeft));
    if (r == static_cast<size_t>(-1)) {
      // The output buffer is full, not the input bad: iconv has advanced `in` and `inLeft`, so the
      // next round goes on from there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one unit and put the replacement in its place.
      const size_t skip = std::min<size_t>(static_cast<size_t>(inputUnit), inLeft);
      in += skip;
      inLeft -= skip;
      out.append(replacement);
    }
  }
  char* o = buf.data();
  size_t oLeft = buf.size();
  // A null input asks iconv for bytes still held in its conversion state.
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf.data(), static_cast<qsizetype>(buf.size() - oLeft));
  iconv_close(cd);
  return out;
}

}  // namespace

bool IsValidUtf8(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    int extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end is invalid: for the two bytes E3 81, i is 0 and extra is 2,
    // and 0 + 2 >= 2.
    if (i + extra >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms are refused too: C0 AF decodes to 0x2F, which needs one byte, not two.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

QString DecodeCp932(const QByteArray& bytes) {
  const QByteArray utf8 = Convert("UTF-8", "CP932", bytes, QByteArray("\xEF\xBF\xBD"), 1);
  return QString::fromUtf8(utf8);
}

QString DecodeCompanionText(const QByteArray& bytes) {
  if (IsValidUtf8(bytes)) {
    QString s = QString::fromUtf8(bytes);
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    return s;
  }
  return DecodeCp932(bytes);
}

QByteArray EncodeCp932(const QString& text) {
  // Character by character, so that one the code page lacks becomes exactly one '?'.
  QByteArray out;
  const QList<uint> cps = text.toUcs4();
  for (uint cp : cps) {
    const QByteArray one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toUtf8();
    const QByteArray enc = Convert("CP932", "UTF-8", one, QByteArray(), 1);
    out.append(enc.isEmpty() ? QByteArray("?") : enc);
  }
  return out;
}

QString TruncateToCp932Bytes(const QString& text, int maxBytes) {
  int used = 0;
  QString out;
  const QList<uint> cps = text.toUcs4();
  for (uint cp : cps) {
    const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
    const int len = static_cast<int>(EncodeCp932(ch).size());
    // Stops at the first character that does not fit, even if a narrower one follows: two
    // double-byte characters with maxBytes 3 give just the first.
    if (used + len > maxBytes) break;
    used += len;
    out += ch;
  }
  return out;
}

}  // namespace pv
