// Names given in bytes that are not valid UTF-8 reach the file of those bytes.
#include "storage/native_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "storage/pending_file.h"

namespace pv {
namespace {

using namespace Qt::Literals::StringLiterals;

class NativeNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // The bytes of a name in the test folder.
  QByteArray Bytes(const char* file) const { return QFile::encodeName(dir.path()) + '/' + file; }
  static QByteArray ReadBytes(const QByteArray& name) {
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0) return "<missing>";
    QByteArray bytes(64, '\0');
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    return bytes.left(n < 0 ? 0 : n);
  }
  QTemporaryDir dir;
};

TEST_F(NativeNamesTest, ValidNamesStayAsTheyAre) {
  NativeNames names;
  for (const char* name : {"plain.png", "日本語.qla", "a b.gif"}) {
    EXPECT_TRUE(NativeNames::Keeps(name));
    EXPECT_EQ(names.nameOf(name), QString::fromUtf8(name));
  }
}

// A Shift_JIS name ("あ" is 82 A0) and a lone FF byte: read through the name given back, written
// through it to a file of exactly those bytes, shown with replacement characters.
TEST_F(NativeNamesTest, OtherBytesAreReachedThroughALinkWithTheirExtension) {
  const QByteArray input = Bytes("in-\x82\xa0.png");
  const QByteArray output = Bytes("out-\xff.qla");
  ASSERT_FALSE(NativeNames::Keeps(input));
  const int fd = ::open(input.constData(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "picture", 7), 7);
  ::close(fd);

  QString linkFolder;
  {
    NativeNames names;
    const QString in = names.nameOf(input);
    EXPECT_TRUE(in.endsWith(u".png"_s)) << in.toStdString();
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << in.toStdString();
    EXPECT_EQ(f.readAll(), "picture");

    const QString out = names.nameOf(output);
    PendingFile file(out);
    ASSERT_TRUE(file.open() && file.write(QByteArray("panel")) && file.commit()) << file.errorText().toStdString();
    EXPECT_EQ(ReadBytes(output), "panel");

    EXPECT_EQ(names.shown(out), QFile::decodeName(output));
    EXPECT_EQ(names.shownIn(out + u": cannot be written"_s), QFile::decodeName(output) + u": cannot be written"_s);
    EXPECT_TRUE(QFile::decodeName(output).contains(QChar(0xFFFD)));
    linkFolder = QFileInfo(QFileInfo(out).path()).path();
  }
  EXPECT_FALSE(QFileInfo::exists(linkFolder)) << "the links go with the object";
  EXPECT_EQ(ReadBytes(input), "picture");
  // Exactly these two names, and nothing beside them (Qt could not remove them itself).
  EXPECT_EQ(::unlink(input.constData()), 0);
  EXPECT_EQ(::unlink(output.constData()), 0);
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// Bytes that decode alike (both to a replacement character) are two names; the same bytes, also
// given relative to the working folder, are one. The file written is the one of the bytes.
TEST_F(NativeNamesTest, LinksAreToldApartByTheirBytes) {
  NativeNames names;
  const QString ff = names.nameOf(Bytes("\xff.png"));
  const QString fe = names.nameOf(Bytes("\xfe.png"));
  ASSERT_EQ(QFile::decodeName(Bytes("\xff.png")), QFile::decodeName(Bytes("\xfe.png")));
  EXPECT_NE(ff, fe);
  EXPECT_EQ(names.nameOf(Bytes("\xff.png")), ff);
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  EXPECT_EQ(names.nameOf("\xff.png"), ff);
  ASSERT_TRUE(QDir::setCurrent(here));
  EXPECT_EQ(NativeNames::BytesOf(fe), Bytes("\xfe.png"));
  EXPECT_EQ(NativeNames::BytesOf(u"plain.png"_s), "plain.png");

  PendingFile file(fe);
  ASSERT_TRUE(file.open() && file.write(QByteArray("fe")) && file.commit()) << file.errorText().toStdString();
  EXPECT_EQ(ReadBytes(Bytes("\xfe.png")), "fe");
  EXPECT_EQ(ReadBytes(Bytes("\xff.png")), "<missing>");
  EXPECT_EQ(::unlink(Bytes("\xfe.png").constData()), 0);
}

}  // namespace
}  // namespace pv
