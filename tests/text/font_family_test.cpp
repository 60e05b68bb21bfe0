// Runs in text_tests, whose environment (text_render_test.cpp) provides the QGuiApplication.
#include "text/font_family.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace pv {
namespace {

// The names hold Japanese characters, so the literals are decoded as UTF-8.
QString S(const char* s) { return QString::fromUtf8(s); }

TEST(FontFamily, AFontCarriesItsNamesInEveryLanguage) {
  // Either name will do, as the database may list the font under one or the other. Without the
  // font the checks below mean nothing, so the test stops here.
  ASSERT_TRUE(QFontDatabase::families().contains(S("IPAGothic")) ||
              QFontDatabase::families().contains(S("IPAゴシック")))
      << "install fonts-ipafont-gothic";
  for (const char* asked : {"IPAGothic", "IPAゴシック"}) {
    const QStringList names = FontFamilyNames(S(asked));
    EXPECT_TRUE(names.contains(S("IPAGothic"))) << asked << ": " << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(S("IPAゴシック"))) << asked << ": " << names.join(u',').toStdString();
    // Order matters here: the front name must be one the database lists, whichever name was asked
    // for.
    EXPECT_TRUE(QFontDatabase::families().contains(names.front())) << "the first is the listed name";
  }
}

TEST(FontFamily, TheListedEntryOfTheSameFont) {
  struct Case {
    QStringList listed;
    const char* family;
    int index;
  };
  // `index` is the place in `listed`, or -1 for no match. In the first case the Japanese name
  // finds IPAGothic at 1 and passes over the sister font at 2.
  const Case cases[] = {
      {{S("DejaVu Sans"), S("IPAGothic"), S("IPAPGothic")}, "IPAゴシック", 1},
      {{S("DejaVu Sans"), S("IPAゴシック"), S("IPA Pゴシック")}, "IPAGothic", 1},
      {{S("IPA Pゴシック"), S("IPAゴシック")}, "IPAPGothic", 0},
      {{S("IPAGothic"), S("Other"), S("IPAGothic")}, "IPAGothic", 2},  // the last exact match
      {{S("IPAGothic")}, "ipagothic", 0},
      {{S("IPAGothic")}, "IPAPGothic", -1},  // a sister font is not the same font
      {{S("DejaVu Sans")}, "No Such Font Family", -1},  // Qt's substitute does not count
      {{}, "IPAGothic", -1},
      {{S("DejaVu Sans")}, "", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListedFontFamily(c.listed, S(c.family)), c.index)
        << c.family << " in " << c.listed.join(u',').toStdString();
  }
}

}  // namespace
}  // namespace pv
