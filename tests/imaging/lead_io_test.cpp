/*
 * Checks how a TLEAD holder takes in pictures, from packed DIB bytes in memory and from files on
 * disk. The helpers build the input byte by byte, so a test can state a layout, break one field of
 * it and see the result. Good input must give the same 2 x 2 picture whatever its encoding, with
 * the format RGB32. Refused input must return a failure and leave the picture already in the
 * holder untouched, so those tests put a known picture there first.
 */
#include "imaging/lead.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

using pv::TLEAD;
using pv::test::SolidImage;

namespace {

// A packed DIB: BITMAPINFOHEADER (of headerSize bytes), colour table, rows as given.
struct DibLayout {
  int width = 2;
  int height = 2;  // negative: top-down
  int bits = 24;
  int compression = 0;
  int coloursUsed = 0;
  int planes = 1;
  int headerSize = 40;
  std::vector<QRgb> table;
  QByteArray rows;
};

// Writes in place, so the four bytes from `offset` must already exist in the array.
void PutU32(QByteArray& b, int offset, quint32 v) {
  qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(b.data()) + offset);
}

// Writes the fields as given without checking that they agree, which lets the tests build broken
// DIBs. The header size must be at least 36, because the last field written covers bytes 32 to 35.
// The rest of the header stays zero.
QByteArray MakeDib(const DibLayout& s) {
  QByteArray b(s.headerSize, '\0');
  PutU32(b, 0, static_cast<quint32>(s.headerSize));
  PutU32(b, 4, static_cast<quint32>(s.width));
  PutU32(b, 8, static_cast<quint32>(s.height));
  qToLittleEndian<quint16>(static_cast<quint16>(s.planes), reinterpret_cast<uchar*>(b.data()) + 12);
  qToLittleEndian<quint16>(static_cast<quint16>(s.bits), reinterpret_cast<uchar*>(b.data()) + 14);
  PutU32(b, 16, static_cast<quint32>(s.compression));
  PutU32(b, 32, static_cast<quint32>(s.coloursUsed));
  // Table entries are stored as blue, green, red and a zero byte.
  for (QRgb c : s.table) {
    b.append(static_cast<char>(qBlue(c)));
    b.append(static_cast<char>(qGreen(c)));
    b.append(static_cast<char>(qRed(c)));
    b.append('\0');
  }
  return b + s.rows;
}

QByteArray Bytes(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b.append(static_cast<char>(x));
  return b;
}

// The 2 x 2 picture every good DIB below encodes: red, green on top; blue, white below.
QImage Expected() {
  QImage img(2, 2, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(255, 0, 0));
  img.setPixel(1, 0, qRgb(0, 255, 0));
  img.setPixel(0, 1, qRgb(0, 0, 255));
  img.setPixel(1, 1, qRgb(255, 255, 255));
  return img;
}

// 24-bit rows (B, G, R) padded to 8 bytes, bottom row first.
const QByteArray kRows24 = Bytes({255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0});

quint32 Crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char ch : data) {
    crc ^= static_cast<uchar>(ch);
    // One bit per round, lowest bit first: 0 - (crc & 1) is all ones when that bit is set and zero
    // otherwise, so the polynomial is mixed in only when needed.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The length field counts the payload alone, while the checksum covers the type and the payload.
// Both are stored with the high byte first.
QByteArray PngChunk(const char* type, const QByteArray& payload) {
  QByteArray body = QByteArray(type, 4) + payload;
  QByteArray chunk(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(payload.size()), reinterpret_cast<uchar*>(chunk.data()));
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(Crc32(body), reinterpret_cast<uchar*>(crc.data()));
  return chunk + body + crc;
}

void WriteFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, not
  // the calling test.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

}  // namespace

TEST(SetDib, AcceptsTheRowLayoutsAndHeaderSizes) {
  struct Case {
    const char* name;
    DibLayout layout;
  };
  DibLayout bottomUp;
  bottomUp.rows = kRows24;

  DibLayout topDown = bottomUp;
  topDown.height = -2;
  // The same two 8-byte rows in the opposite order, to match the negative height.
  topDown.rows = kRows24.mid(8) + kRows24.left(8);

  DibLayout v4Header = bottomUp;
  v4Header.headerSize = 108;

  DibLayout paletted;
  paletted.bits = 8;
  paletted.coloursUsed = 4;
  paletted.table = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
  // One index per pixel, each row padded from 2 to 4 bytes. The lower row comes first: 2, 3 is
  // blue, white and 0, 1 is red, green.
  paletted.rows = Bytes({2, 3, 0, 0, 0, 1, 0, 0});

  DibLayout fourBit = paletted;
  fourBit.bits = 4;
  // Two pixels share a byte with the left one in the high half, so 0x23 is index 2 and then 3.
  fourBit.rows = Bytes({0x23, 0, 0, 0, 0x01, 0, 0, 0});

  DibLayout rgb555;
  rgb555.bits = 16;
  // Little-endian words 0x001F, 0x7FFF, 0x7C00 and 0x03E0: blue, white, red, green. A full 5-bit
  // channel (31) must widen to exactly 255.
  rgb555.rows = Bytes({0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03});

  DibLayout rgb32;
  rgb32.bits = 32;
  rgb32.rows = Bytes({255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0});

  const Case cases[] = {{"bottom-up 24", bottomUp}, {"top-down 24", topDown}, {"108-byte header", v4Header},
                        {"8-bit", paletted},        {"4-bit", fourBit},       {"16-bit 555", rgb555},
                        {"32-bit", rgb32}};
  for (const Case& c : cases) {
    TLEAD lead;
    ASSERT_TRUE(lead.setDIB(MakeDib(c.layout))) << c.name;
    EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB32) << c.name;
    EXPECT_IMAGES_EQ(lead.bitmap(), Expected()) << c.name;
  }
}

TEST(SetDib, RefusesInconsistentDataAndKeepsTheHolder) {
  DibLayout good;
  good.rows = kRows24;
  std::vector<std::pair<const char*, QByteArray>> bad;
  bad.emplace_back("empty", QByteArray());
  bad.emplace_back("short header", MakeDib(good).left(39));
  bad.emplace_back("one row byte missing", MakeDib(good).chopped(1));
  // Applies one change to a copy of the good layout and stores the resulting bytes, so each case
  // differs from valid data in the way its name says.
  auto with = [&](const char* name, auto change) {
    DibLayout s = good;
    change(s);
    bad.emplace_back(name, MakeDib(s));
  };
  with("header size 12", [](DibLayout& s) { s.headerSize = 40; });
  // The size field is patched afterwards because MakeDib could not write its fields into a 12-byte
  // header. The low byte comes first, so 40 becomes 12.
  bad.back().second[0] = 12;
  with("header beyond the data", [](DibLayout&) {});
  PutU32(bad.back().second, 0, 100000);
  with("zero width", [](DibLayout& s) { s.width = 0; });
  with("negative width", [](DibLayout& s) { s.width = -2; });
  with("zero height", [](DibLayout& s) { s.height = 0; });
  // This value has no positive counterpart in 32 bits, so it cannot simply be negated like other
  // top-down heights.
  with("height INT_MIN", [](DibLayout& s) { s.height = INT32_MIN; });
  with("7 bits", [](DibLayout& s) { s.bits = 7; });
  with("two planes", [](DibLayout& s) { s.planes = 2; });
  with("run-length compressed", [](DibLayout& s) { s.compression = 1; });
  with("table larger than the bits allow", [](DibLayout& s) {
    s.bits = 8;
    s.coloursUsed = 257;
  });
  // Three rows of 8 bytes need 24, but only 16 follow the header.
  with("rows beyond the data", [](DibLayout& s) { s.height = 3; });
  // One row alone would take about 6.4 billion bytes, and all rows together more than a signed
  // 64-bit number holds, so the size calculation must not wrap round to something small.
  with("huge picture", [](DibLayout& s) {
    s.width = 0x7FFFFFFF;
    s.height = 0x7FFFFFFF;
  });
  // 200 entries would take 800 bytes, but only 8 bytes follow the header.
  with("table overruns the data", [](DibLayout& s) {
    s.bits = 8;
    s.coloursUsed = 200;
    s.rows = QByteArray(8, '\0');
  });

  for (const auto& [name, data] : bad) {
    TLEAD lead;
    lead.setBitmap(SolidImage(3, 3, qRgb(1, 2, 3)));
    EXPECT_FALSE(lead.setDIB(data)) << name;
    EXPECT_IMAGES_EQ(lead.bitmap(), SolidImage(3, 3, qRgb(1, 2, 3))) << name;
  }
}

TEST(LoadPicture, ReadsAPictureAndReportsProgress) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("two.png"));
  ASSERT_TRUE(Expected().save(path));
  TLEAD lead;
  std::vector<int> progress;
  lead.setEnableProgressEvent(true);
  lead.onProgressStatus = [&](int percent) { progress.push_back(percent); };
  EXPECT_EQ(lead.load(path, 24, 0, 1), pv::kLoadOk);
  EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB32);
  EXPECT_IMAGES_EQ(lead.bitmap(), Expected());
  // Exactly one report at the start and one at the end are expected, in this order.
  EXPECT_EQ(progress, (std::vector<int>{0, 100}));

  EXPECT_EQ(lead.getFileInfo(path, 65535, 1), 0);
  EXPECT_EQ(lead.infoTotalPages(), 1);
}

TEST(LoadPicture, MissingGarbageAndOversizedFilesLeaveTheHolder) {
  QTemporaryDir dir;
  const QString garbage = dir.filePath(QStringLiteral("garbage.png"));
  // The length 56 takes in the 55 characters and the closing zero of the literal.
  WriteFile(garbage, QByteArray("this is not a picture at all, only some text pretending", 56));
  // A well-formed PNG whose header declares 20000 x 20000 dots (far beyond the limit).
  QByteArray huge("\x89PNG\r\n\x1a\n", 8);
  // 0x4E20 is 20000, so the header promises 400 million dots while the data chunk holds nine
  // bytes. The expected answer is "too large", not "bad format".
  huge += PngChunk("IHDR", Bytes({0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 2, 0, 0, 0}));
  huge += PngChunk("IDAT", Bytes({0x78, 0x9C, 0x63, 0, 0, 0, 1, 0, 1}));
  huge += PngChunk("IEND", QByteArray());
  const QString oversized = dir.filePath(QStringLiteral("huge.png"));
  WriteFile(oversized, huge);

  struct Case {
    QString path;
    int expected;
  };
  const Case cases[] = {{dir.filePath(QStringLiteral("missing.bmp")), pv::kLoadFileMissing},
                        {garbage, pv::kLoadBadFormat},
                        {oversized, pv::kLoadTooLarge}};
  for (const Case& c : cases) {
    TLEAD lead;
    lead.setBitmap(SolidImage(2, 2, qRgb(9, 9, 9)));
    EXPECT_EQ(lead.load(c.path, 24, 0, 1), c.expected) << c.path.toStdString();
    EXPECT_IMAGES_EQ(lead.bitmap(), SolidImage(2, 2, qRgb(9, 9, 9)));
    // For the oversized file nothing is asserted about getFileInfo; the missing and the garbage
    // file must give a non-zero code.
    if (c.expected != pv::kLoadTooLarge) {
      EXPECT_NE(lead.getFileInfo(c.path, 65535, 1), 0);
    }
  }
}
