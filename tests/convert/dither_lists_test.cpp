// Every list of the dithering methods outside the code follows kDitherMethods: the converter's
// names, the completion, the manual page and the catalogues of both languages.
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

#include "catalogue/message_catalogue.h"
#include "convert_options.h"
#include "imaging/dither_choice.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

// A file that can't be opened is recorded as a failure but doesn't stop the test: the text is then
// empty, so the caller's pattern fails to match as well.
QString ReadData(const QString& relative) {
  QFile file(QStringLiteral(PV_DATA_DIR) + u'/' + relative);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
  return QString::fromUtf8(file.readAll());
}

// The words of `text` captured by `pattern`'s first group, split at blanks and "|".
QStringList WordsOf(const QString& text, const QString& pattern) {
  const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
  EXPECT_TRUE(match.hasMatch()) << pattern.toStdString();
  QString words = match.captured(1);
  // Quotes and backslashes go before the split, so that a quoted or escaped name in a shell or
  // manual text compares equal to the plain one.
  words.remove(u'"').remove(u'\\');
  // A separator such as " | " is one match of the class, and blanks at either end leave no empty
  // word behind. Without a match above, the list is simply empty.
  return words.split(QRegularExpression(u"[\\s|]+"_s), Qt::SkipEmptyParts);
}

TEST(DitherLists, ConverterCompletionAndManualPageNameTheMethodsInListOrder) {
  const QStringList names = DitherNames();
  // The size is asserted, not just expected, because first() below needs a list with an entry.
  ASSERT_EQ(names.size(), kDitherMethodCount);
  EXPECT_EQ(names.first(), u"burkes"_s);
  // Comparing whole lists checks the order as well as the names, so moving a method in the table
  // means moving it in the completion too.
  EXPECT_EQ(WordsOf(ReadData(u"completion/picvane-convert"_s),
                    u"--dither\\)\\s*COMPREPLY=\\(\\$\\(compgen -W '([^']*)'"_s),
            names);
  // The capture ends at the line break, so the page has to name the methods on the one line that
  // follows the option.
  EXPECT_EQ(
      WordsOf(ReadData(u"man/picvane-convert.1.in"_s), u"\\.BI \\\\-\\\\-dither \" D\"\\n\\.BR ([^\\n]*)"_s),
      names);
  const QString usage = ConvertUsage();
  // The usage text is searched for each entry's own wording; unlike the lists above, its order is
  // not checked.
  for (const DitherMethodEntry& entry : kDitherMethods)
    EXPECT_TRUE(
        usage.contains(QString::fromLatin1(entry.usage.data(), static_cast<qsizetype>(entry.usage.size()))))
        << entry.name;
}

// What each method is called in the two catalogues; the catalogues give the texts, this test only
// checks that their order is the table's.
const std::map<DitherMethod, std::pair<QString, QString>>& CatalogueTexts() {
  // Built on the first call and kept for the whole process, so the returned reference stays valid.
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

TEST(DitherLists, BothCataloguesListTheMethodsInTableOrder) {
  const QStringList english =
      MessageCatalogue(QStringLiteral(PV_DATA_DIR) + u"/lang/en/picvane.MSG"_s).list(u"Dithering"_s);
  const QStringList japanese =
      MessageCatalogue(QStringLiteral(PV_DATA_DIR) + u"/picvane.MSG"_s).list(u"Dithering"_s);
  // Both sizes are asserted before the loop, which indexes the two lists by table position.
  ASSERT_EQ(english.size(), kDitherMethodCount);
  ASSERT_EQ(japanese.size(), kDitherMethodCount);
  for (int i = 0; i < kDitherMethodCount; ++i) {
    const DitherMethod method = kDitherMethods[static_cast<std::size_t>(i)].method;
    // A method added to the table without its texts above stops here with its name, before at()
    // could throw for the absent key.
    ASSERT_TRUE(CatalogueTexts().contains(method)) << kDitherMethods[static_cast<std::size_t>(i)].name;
    EXPECT_EQ(english[i], CatalogueTexts().at(method).first) << "item " << i;
    EXPECT_EQ(japanese[i], CatalogueTexts().at(method).second) << "item " << i;
  }
}

}  // namespace
}  // namespace pv::convert
