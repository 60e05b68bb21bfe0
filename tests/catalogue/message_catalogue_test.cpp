/*
 * Writes small INI-style files into a temporary folder and reads them back through
 * MessageCatalogue. The tests cover single texts with a default, lists whose length comes from an
 * Items count, and caller-owned tables filled in place. The file has to be complete before the
 * catalogue is constructed on its path.
 */
#include "catalogue/message_catalogue.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pv;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

class MessageCatalogueTest : public ::testing::Test {
 protected:
  // The QFile closes on return, so the bytes are on disk before the caller opens the path. A
  // second call would replace the first content.
  QString write(const QByteArray& bytes) {
    const QString path = dir_.filePath(S("Picvane.MSG"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(MessageCatalogueTest, MissingFileGivesTheDefaults) {
  const MessageCatalogue cat(dir_.filePath(S("none.MSG")));
  EXPECT_EQ(cat.text(S("Application"), S("DefaultFont"), S("FixedSys")), S("FixedSys"));
  EXPECT_EQ(cat.text(S("Caption"), S("TabSheet1")), QString());
  EXPECT_TRUE(cat.list(S("Effect")).isEmpty());
}

TEST_F(MessageCatalogueTest, ListsAreCountPrefixedAndMissingEntriesEmpty) {
  const MessageCatalogue cat(
      write("[Effect]\nItems=3\n0=None\n2=Blur\n3=Extra\n"
            "[Scale]\nitems= 2 \n1=50\n0=25\n"
            "[Dithering]\nItems=three\n0=a\n"
            "[FontColor]\nItems=-2\n0=a\n"
            "[Animation]\nItems=1001\n0=a\n"
            "[FontEffect]\nItems=1000\n999=last\n"));
  // Items=3 asks for indexes 0 to 2: the absent 1 becomes an empty entry and 3 is ignored.
  EXPECT_EQ(cat.list(S("Effect")), (QStringList{S("None"), S(""), S("Blur")}));
  EXPECT_EQ(cat.list(S("SCALE")), (QStringList{S("25"), S("50")}));
  EXPECT_TRUE(cat.list(S("Dithering")).isEmpty()) << "Items that is not a number counts as 0";
  EXPECT_TRUE(cat.list(S("FontColor")).isEmpty());
  EXPECT_TRUE(cat.list(S("Animation")).isEmpty()) << "a count above the limit is refused";
  const QStringList longest = cat.list(S("FontEffect"));
  // A count of 1000 is still accepted, so the limit is inclusive. The assertion stops here because
  // last() needs a non-empty list.
  ASSERT_EQ(longest.size(), 1000);
  EXPECT_EQ(longest.last(), S("last"));
}

TEST_F(MessageCatalogueTest, FixedTablesTakeWhatFitsAndRefuseTheRest) {
  const MessageCatalogue cat(
      write("[Errors]\nItems=16\n0=zero\n13=thirteen\n14=beyond\n15=beyond\n"
            "[Messages]\nItems=2\n0=caption\n1=group\n2=not listed\n"));
  std::array<QString, 15> guarded;
  guarded[14] = S("guard");
  // The result is the number of entries that did not fit: 16 listed less 14 slots gives 2.
  EXPECT_EQ(cat.fillTable(S("Errors"), guarded.data(), 14), 2);
  EXPECT_EQ(guarded[0], S("zero"));
  EXPECT_EQ(guarded[5], QString());
  EXPECT_EQ(guarded[13], S("thirteen"));
  EXPECT_EQ(guarded[14], S("guard")) << "nothing is written past the table";

  std::array<QString, 4> messages{S("a"), S("b"), S("c"), S("d")};
  // Two entries for four slots leave nothing over, so the result is 0 and not a negative number.
  EXPECT_EQ(cat.fillTable(S("Messages"), messages), 0);
  EXPECT_EQ(messages, (std::array<QString, 4>{S("caption"), S("group"), S("c"), S("d")}))
      << "entries from the count on keep what they held";
  EXPECT_EQ(cat.fillTable(S("File"), messages.data(), 0), 0);
}

}  // namespace
