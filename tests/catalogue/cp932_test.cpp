/*
 * Checks the CP932 helpers: decoding companion text that may be UTF-8 or Shift-JIS, rejecting
 * malformed UTF-8, and cutting text to a byte budget.
 */
#include "catalogue/cp932.h"

#include <gtest/gtest.h>

using namespace pv;

TEST(Cp932, CompanionTextIsUtf8OrShiftJis) {
  const QString jp = QStringLiteral("入力画像");
  EXPECT_EQ(DecodeCompanionText(jp.toUtf8()), jp);
  const QByteArray sjis = EncodeCp932(jp);
  EXPECT_EQ(sjis.size(), 8) << "four two-byte characters";
  // If these bytes were also valid UTF-8, nothing in them would tell the two encodings apart.
  EXPECT_FALSE(IsValidUtf8(sjis));
  EXPECT_EQ(DecodeCompanionText(sjis), jp);
}

TEST(Cp932, InvalidUtf8SequencesAreDetected) {
  EXPECT_TRUE(IsValidUtf8(QByteArray("plain ascii")));
  EXPECT_FALSE(IsValidUtf8(QByteArray("\xC3", 1))) << "truncated sequence";
  EXPECT_FALSE(IsValidUtf8(QByteArray("\xC0\x80", 2))) << "overlong form";
  EXPECT_FALSE(IsValidUtf8(QByteArray("\xED\xA0\x80", 3))) << "surrogate";
}

TEST(Cp932, TruncationNeverSplitsACharacter) {
  const QString name = QStringLiteral("ab画像");  // 2 + 2 + 2 bytes
  EXPECT_EQ(TruncateToCp932Bytes(name, 6), name);
  // Five bytes hold ab and one kanji; the odd byte stays unused.
  EXPECT_EQ(TruncateToCp932Bytes(name, 5), QStringLiteral("ab画"));
  EXPECT_EQ(TruncateToCp932Bytes(name, 3), QStringLiteral("ab"));
}
