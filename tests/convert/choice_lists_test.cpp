// Every list of choices outside the code follows its table (kDitherMethods, kCreationFamilies,
// kEffects): the converter's names, the completion, the manual page and the catalogues of both
// languages.
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "catalogue/message_catalogue.h"
#include "convert_options.h"
#include "cut/animation.h"
#include "effects/effects.h"
#include "imaging/dither_choice.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

// Reads a text file from the data folder. The check is an EXPECT because an ASSERT cannot be used
// in a function that returns a value; after a failed open the result is an empty text, so the
// comparisons that use it fail too.
QString ReadData(const QString& relative) {
  QFile file(QStringLiteral(PV_DATA_DIR) + u'/' + relative);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
  return QString::fromUtf8(file.readAll());
}

// The words of `text` captured by `pattern`'s first group, split at blanks and "|" (a closing "."
// left out).
QStringList WordsOf(const QString& text, const QString& pattern) {
  // Only the first match counts. Without one the capture is empty and so is the returned list.
  const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
  EXPECT_TRUE(match.hasMatch()) << pattern.toStdString();
  QString words = match.captured(1);
  // Quotes and backslashes go before the split, so that roff escapes do not stay in the words:
  // `"a\-b" | c .` becomes a-b and c. Only a full stop standing alone is dropped; one attached to
  // a word stays and makes the comparison fail.
  words.remove(u'"').remove(u'\\');
  QStringList split = words.split(QRegularExpression(u"[\\s|]+"_s), Qt::SkipEmptyParts);
  split.removeAll(u"."_s);
  return split;
}

// The completion's words for `option` and the manual page's for its `.BI` line `manual`.
QStringList CompletionWords(const QString& option) {
  // Looks for the option's case label, such as `--dither)`, followed by a COMPREPLY assignment,
  // and takes what stands between the single quotes after `compgen -W`. The option is escaped so
  // that it is matched literally.
  return WordsOf(ReadData(u"completion/picvane-convert"_s),
                 QRegularExpression::escape(option) + u"\\)\\s*COMPREPLY=\\(\\$\\(compgen -W '([^']*)'"_s);
}
QStringList ManualWords(const QString& manual) {
  // The words must be on the `.BR` line directly below the option's `.BI` line and all on that one
  // line, as the capture stops at the line's end.
  return WordsOf(ReadData(u"man/picvane-convert.1.in"_s),
                 QRegularExpression::escape(manual) + u"\\n\\.BR ([^\\n]*)"_s);
}

TEST(ChoiceLists, ConverterCompletionAndManualPageNameTheDitheringMethodsInListOrder) {
  const QStringList names = DitherNames();
  ASSERT_EQ(names.size(), kDitherMethodCount);
  // Pins the first name by itself: a reordering made in the table and in the lists alike would
  // pass the other comparisons.
  EXPECT_EQ(names.first(), u"burkes"_s);
  EXPECT_EQ(CompletionWords(u"--dither"_s), names);
  // The argument is the manual page's source text, `.BI \-\-dither " D"`, with its backslashes and
  // quotes escaped for C++.
  EXPECT_EQ(ManualWords(u".BI \\-\\-dither \" D\""_s), names);
  const QString usage = ConvertUsage();
  // The usage text is searched for the entry's own wording, wherever it stands; order is not
  // checked here. The wording is passed with its length, so it need not end in a zero byte.
  for (const DitherMethodEntry& entry : kDitherMethods)
    EXPECT_TRUE(
        usage.contains(QString::fromLatin1(entry.usage.data(), static_cast<qsizetype>(entry.usage.size()))))
        << entry.name;
}

// What each method is called in the two catalogues; the catalogues give the texts, this test only
// checks that their order is the table's.
const std::map<DitherMethod, std::pair<QString, QString>>& CatalogueTexts() {
  // Built on the first call and then shared. In a pair the English text comes first and the
  // Japanese second. A method added to the table needs an entry here too, or the catalogue test
  // stops at it.
  static const std::map<DitherMethod, std::pair<QString, QString>> texts{
      {DitherMethod::kBurkes, {u"Burkes"_s, u"Burkes"_s}},
      {DitherMethod::kJarvis, {u"Jarvis"_s, u"Jarvis"_s}},
      {DitherMethod::kNearest, {u"None"_s, u"なし"_s}},
      {DitherMethod::kOrdered, {u"Ordered dither"_s, u"ディザ(組織的)"_s}},
      {DitherMethod::kFloydSteinberg, {u"Floyd-Steinberg"_s, u"Floyd-Steinberg"_s}},
      {DitherMethod::kAtkinson, {u"Atkinson"_s, u"Atkinson"_s}},
      {DitherMethod::kStucki, {u"Stucki"_s, u"Stucki"_s}},
      {DitherMethod::kSierra, {u"Sierra"_s, u"Sierra"_s}},
      {DitherMethod::kSierraLite, {u"Sierra Lite"_s, u"Sierra Lite"_s}},
      {DitherMethod::kBayer2, {u"Ordered dither 2x2"_s, u"ディザ(組織的 2x2)"_s}},
      {DitherMethod::kBayer4, {u"Ordered dither 4x4"_s, u"ディザ(組織的 4x4)"_s}},
      {DitherMethod::kBlueNoise, {u"Blue-noise dither"_s, u"ディザ(ブルーノイズ)"_s}},
      {DitherMethod::kOptimised, {u"Optimised"_s, u"最適化"_s}},
  };
  return texts;
}

TEST(ChoiceLists, BothCataloguesListTheDitheringMethodsInTableOrder) {
  // The English catalogue is under lang/en, the Japanese one directly in the data folder; both use
  // the same key for the list.
  const QStringList english =
      MessageCatalogue(QStringLiteral(PV_DATA_DIR) + u"/lang/en/picvane.MSG"_s).list(u"Dithering"_s);
  const QStringList japanese =
      MessageCatalogue(QStringLiteral(PV_DATA_DIR) + u"/picvane.MSG"_s).list(u"Dithering"_s);
  // Both sizes are asserted, not just expected, because the loop indexes the two lists by the
  // table's places.
  ASSERT_EQ(english.size(), kDitherMethodCount);
  ASSERT_EQ(japanese.size(), kDitherMethodCount);
  for (int i = 0; i < kDitherMethodCount; ++i) {
    const DitherMethod method = kDitherMethods[static_cast<std::size_t>(i)].method;
    // Checked before the lookups, since `at` throws on a missing key; this way the failure names
    // the method.
    ASSERT_TRUE(CatalogueTexts().contains(method)) << kDitherMethods[static_cast<std::size_t>(i)].name;
    EXPECT_EQ(english[i], CatalogueTexts().at(method).first) << "item " << i;
    EXPECT_EQ(japanese[i], CatalogueTexts().at(method).second) << "item " << i;
  }
}

TEST(ChoiceLists, MethodsAndEffectsFollowTheirTables) {
  QStringList methods, effects;
  for (const CreationFamilyEntry& e : kCreationFamilies)
    methods.append(QString::fromLatin1(e.name.data(), static_cast<qsizetype>(e.name.size())));
  for (const EffectEntry& e : kEffects)
    effects.append(QString::fromLatin1(e.name.data(), static_cast<qsizetype>(e.name.size())));
  // Names, completion and manual page are compared as whole lists, so a missing, extra or
  // misplaced word fails. The usage text below is only searched for each name.
  EXPECT_EQ(MethodNames(), methods);
  EXPECT_EQ(EffectNames(), effects);
  EXPECT_EQ(CompletionWords(u"--method"_s), methods);
  EXPECT_EQ(CompletionWords(u"--effect"_s), effects);
  EXPECT_EQ(ManualWords(u".BI \\-\\-method \" M\""_s), methods);
  EXPECT_EQ(ManualWords(u".BI \\-\\-effect \" E\""_s), effects);
  const QString usage = ConvertUsage();
  for (const QString& name : methods + effects) EXPECT_TRUE(usage.contains(name)) << name.toStdString();
  // The table's place and the enum's value must agree, because a method number is worked out from
  // the family: the family at place 2 has methods 4 (one way) and 5 (there and back).
  for (int i = 0; i < static_cast<int>(kCreationFamilies.size()); ++i)
    EXPECT_EQ(kCreationFamilies[static_cast<size_t>(i)].family, i) << "a family's method is twice its place";
  for (int i = 0; i < static_cast<int>(kEffects.size()); ++i)
    EXPECT_EQ(kEffects[static_cast<size_t>(i)].effect, i) << "an effect's index is its place";
}

TEST(ChoiceLists, BothCataloguesListTheMethodsAndEffectsInTableOrder) {
  // Each family one way, then there and back, in both languages.
  const std::map<CreationFamily, std::array<QString, 4>> families{
      {kZoomPan,
       {u"Zoom and pan"_s, u"Zoom, pan and back"_s, u"ズーム・パン（片道）"_s, u"ズーム・パン（往復）"_s}},
      {kDissolve, {u"Dissolve"_s, u"Dissolve and back"_s, u"ディゾルブ（片道）"_s, u"ディゾルブ（往復）"_s}},
      {kWipeDown,
       {u"Wipe down"_s, u"Wipe down and back"_s, u"ワイプ・下へ（片道）"_s, u"ワイプ・下へ（往復）"_s}},
      {kWipeRight,
       {u"Wipe right"_s, u"Wipe right and back"_s, u"ワイプ・右へ（片道）"_s, u"ワイプ・右へ（往復）"_s}},
  };
  const std::map<EffectIndex, std::pair<QString, QString>> effects{
      {kEffectNone, {u"None"_s, u"なし"_s}},
      {kEffectIntensity, {u"Brightness"_s, u"明るさ"_s}},
      {kEffectContrast, {u"Contrast"_s, u"コントラスト"_s}},
      {kEffectSharpen, {u"Sharpen"_s, u"シャープ"_s}},
      {kEffectInvert, {u"Invert"_s, u"反転"_s}},
      {kEffectMedian, {u"Median"_s, u"メディアン"_s}},
      {kEffectMedianEqualize, {u"Median + equalise"_s, u"メディアン＋平坦化"_s}},
  };
  const MessageCatalogue english(QStringLiteral(PV_DATA_DIR) + u"/lang/en/picvane.MSG"_s);
  const MessageCatalogue japanese(QStringLiteral(PV_DATA_DIR) + u"/picvane.MSG"_s);
  const QStringList enMethods = english.list(u"Animation"_s), jaMethods = japanese.list(u"Animation"_s);
  // Each family fills two neighbouring items of the list, one way and then there and back.
  ASSERT_EQ(enMethods.size(), 2 * static_cast<qsizetype>(kCreationFamilies.size()));
  ASSERT_EQ(jaMethods.size(), enMethods.size());
  for (size_t i = 0; i < kCreationFamilies.size(); ++i)
    for (size_t back = 0; back < 2; ++back) {
      // A family without texts above makes `at` throw, which ends the test as failed.
      const std::array<QString, 4>& texts = families.at(kCreationFamilies[i].family);
      // For the family at place 1, `back` = 1 gives item 3, compared with texts[1] in English and
      // texts[3] in Japanese.
      const qsizetype item = static_cast<qsizetype>(2 * i + back);
      EXPECT_EQ(enMethods[item], texts[back]) << "item " << item;
      EXPECT_EQ(jaMethods[item], texts[2 + back]) << "item " << item;
    }
  const QStringList enEffects = english.list(u"Effect"_s), jaEffects = japanese.list(u"Effect"_s);
  // Effects have one item each, so the item's index is the effect's place in the table.
  ASSERT_EQ(enEffects.size(), static_cast<qsizetype>(kEffects.size()));
  ASSERT_EQ(jaEffects.size(), enEffects.size());
  for (size_t i = 0; i < kEffects.size(); ++i) {
    EXPECT_EQ(enEffects[static_cast<qsizetype>(i)], effects.at(kEffects[i].effect).first) << "item " << i;
    EXPECT_EQ(jaEffects[static_cast<qsizetype>(i)], effects.at(kEffects[i].effect).second) << "item " << i;
  }
}

}  // namespace
}  // namespace pv::convert
