/*
 * Writes small pictures to a temporary folder in many formats, loads them back and compares the
 * dots, the list state and the reported failures. Most cases take a file through LoadPicture into
 * a TLEAD. Others call the still, header, PNG, JPEG and BMP decoders directly, on files or on
 * bytes built or damaged in memory. Controls filled with three items beforehand show whether a
 * load replaced the list or left it alone.
 */
#include "imaging/picture_memory.h"
#include "input/bmp_decoder.h"
#include "input/jpeg_decoder.h"
#include "input/loader.h"
#include "input/png_decoder.h"
#include "support/fixtures.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <zlib.h>
#include <cstring>
#include <functional>

using namespace pv;
using namespace pv::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A small picture with a distinct colour in every pixel.
QImage Pattern(int w = 5, int h = 3) {
  // Green depends on the row alone, red and blue on the column, so swapped rows, columns or
  // channels show up. qRgb keeps the low 8 bits of each part, so larger sizes such as 64 x 48 wrap
  // round instead of failing.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(40 * x + 10, 90 * y + 5, 200 - 30 * x));
  return img;
}

// A file that cannot be opened reads as empty, the same as an empty file, so a caller that needs
// content has to check for it.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing alone empties an existing file, so a name can be written again with shorter
// content. A short write counts as failure.
bool WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A control holding three list items with the second current, to see whether a load touched it.
void FillControl(TLEAD& lead) {
  // Position -1 appends, so the items stay in the order 0, 1, 2. The middle one is made current
  // because a load that reset the index to the first or the last item would then be noticed.
  for (int i = 0; i < 3; ++i) lead.insertBitmapListItem(-1, SolidImage(2, 2, qRgb(i, i, i)));
  lead.setBitmapListIndex(1);
}

// Each test gets a fresh fixture and with it a folder of its own, so the same file names can be
// used in several tests. The folder is removed with the fixture.
class StillLoader : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(StillLoader, EachTypeLoadsAsTheCurrent24BitPicture) {
  // The tolerance is the difference allowed in the comparison: 0 for the lossless types, 24 for
  // colour JPEGs, which change the dots even at quality 100.
  struct Case {
    const char* name;
    std::function<bool(const QString&, const QImage&)> write;
    int tolerance;
  };
  // The expected picture for the grey JPEG, made by Qt's weighting of (11 r + 16 g + 5 b) / 32.
  // The first dot (10, 5, 200) becomes 1190 / 32 = 37.
  QImage grey = Pattern();
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const int g = qGray(grey.pixel(x, y));
      grey.setPixel(x, y, qRgb(g, g, g));
    }
  const Case cases[] = {
      {"rgb.png", [](const QString& p, const QImage& i) { return WritePng(p, i, false); }, 0},
      {"pal8.png", [](const QString& p, const QImage& i) { return WritePalettePng(p, i, 8); }, 0},
      {"pal4.png", [](const QString& p, const QImage& i) { return WritePalettePng(p, i, 4); }, 0},
      {"rgb16.png", [](const QString& p, const QImage& i) { return Write16BitPng(p, i); }, 0},
      {"a.bmp", [](const QString& p, const QImage& i) { return WriteBmp(p, i); }, 0},
      {"a.jpg", [](const QString& p, const QImage& i) { return WriteJpeg(p, i, 100); }, 24},
      {"upper.JPG", [](const QString& p, const QImage& i) { return WriteJpeg(p, i, 100); }, 24},
      {"cmyk.jpg", [](const QString& p, const QImage& i) { return WriteCmykJpeg(p, i, 100); }, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(c.name);
    ASSERT_TRUE(c.write(file, Pattern()));
    TLEAD lead;
    FillControl(lead);
    lead.setBitmapDelay(77);
    ASSERT_EQ(LoadPicture(lead, file, 1, 1), 1);
    // The control held three items before, so a count of 1 shows that the load replaced the list
    // and did not add to it.
    EXPECT_EQ(lead.bitmapListCount(), 1);
    EXPECT_EQ(lead.bitmapBits(), 24);
    EXPECT_EQ(lead.bitmap().format(), QImage::Format_RGB888) << "stored at 3 bytes a dot";
    EXPECT_IMAGES_NEAR(lead.bitmap(), Pattern(), c.tolerance);
    EXPECT_EQ(FrameCountOf(file), 1);
    EXPECT_IMAGES_EQ(DecodeStillFile(file), lead.bitmap()) << "the same picture without a holder";
    EXPECT_EQ(StillHeaderSize(file), Pattern().size()) << "the header tells the size";
    TLEAD probe;
    EXPECT_FALSE(TestLoadHeader(probe, file).Failed());
    EXPECT_FALSE(probe.hasBitmap()) << "the header check decodes nothing";
  }
  ASSERT_TRUE(WriteGreyJpeg(path("grey.jpg"), Pattern(), 100));
  TLEAD lead;
  ASSERT_EQ(LoadPicture(lead, path("grey.jpg"), 0, 1), 1);
  // The tolerance is far tighter than for the colour JPEGs, as no colour conversion or chroma
  // takes part here.
  EXPECT_IMAGES_NEAR(lead.bitmap(), grey, 4);
}

TEST_F(StillLoader, APictureThatCannotBeMadeIsAMemoryFailureWithItsSize) {
  struct Case {
    const char* name;
    std::function<bool(const QString&, const QImage&)> write;
  };
  // A size with two different sides makes swapped width and height visible in the failure text,
  // and its 6300 dots are the number handed to the fault below.
  const QImage picture = SolidImage(90, 70, qRgb(10, 200, 30));
  const Case cases[] = {
      {"a.png", [](const QString& p, const QImage& i) { return WritePng(p, i, false); }},
      {"a.jpg", [](const QString& p, const QImage& i) { return WriteJpeg(p, i, 90); }},
      {"grey.jpg", [](const QString& p, const QImage& i) { return WriteGreyJpeg(p, i, 90); }},
      {"a.bmp", [](const QString& p, const QImage& i) { return WriteBmp(p, i); }},
      {"a.jpeg", [](const QString& p, const QImage& i) { return WriteJpeg(p, i, 90); }},  // Qt's reader
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(c.name);
    ASSERT_TRUE(c.write(file, picture));
    TLEAD probe;
    // Declared outside the block so that the results outlive the fault: both loads run under it,
    // and the checks and the last load run after it has gone.
    Failure whole, header;
    {
      const PictureAllocationFault fault(90 * 70);
      whole = TestLoadFile(probe, file);
      header = TestLoadHeader(probe, file);
    }
    for (const Failure& failed : {whole, header}) {
      // Error 7 is also what a damaged file gives, so the number alone does not tell the two
      // apart; the reason key does.
      EXPECT_EQ(failed.error, 7);
      EXPECT_EQ(LoadFailureOfKey(failed.reasonKey), LoadFailure::kNoMemory);
      EXPECT_EQ(failed.file, file);
      EXPECT_EQ(FailureReasonText(failed), QStringLiteral("not enough memory for a 90 x 70 picture"));
    }
    EXPECT_FALSE(TestLoadFile(probe, file).Failed()) << "without the fault";
  }
}

TEST_F(StillLoader, GreyPngsOfEveryDepth) {
  // Greys that survive every depth: 0, 85, 170, 255 are exact in 2 bits and up; 0/255 in 1 bit.
  QImage src(4, 1, QImage::Format_RGB32);
  const int greys[] = {0, 85, 170, 255};
  for (int x = 0; x < 4; ++x) src.setPixel(x, 0, qRgb(greys[x], greys[x], greys[x]));
  for (int bits : {1, 2, 4, 8, 16}) {
    SCOPED_TRACE(bits);
    // The name is the same for every depth, so each round overwrites the last file and must not be
    // given the picture of the round before.
    const QString file = path("g.png");
    ASSERT_TRUE(WriteGreyPng(file, src, bits));
    TLEAD lead;
    ASSERT_EQ(LoadPicture(lead, file, 1, 1), 1);
    for (int x = 0; x < 4; ++x) {
      // One bit leaves only black and white, split at 128: 0 and 85 read back as 0, 170 and 255 as
      // 255. The deeper files keep the four greys exactly.
      const int expected = bits == 1 ? (greys[x] >= 128 ? 255 : 0) : greys[x];
      // The mask drops the opaque alpha that qRgb sets, as the control's pixel value has none.
      EXPECT_EQ(lead.pixel(x, 0), qRgb(expected, expected, expected) & 0xFFFFFF) << "x " << x;
    }
  }
}

TEST_F(StillLoader, AlphaIsStrippedKeepingTheColoursUnderTransparentPixels) {
  QImage src(3, 1, QImage::Format_ARGB32);
  src.setPixel(0, 0, qRgba(200, 10, 30, 0));  // fully transparent, colour stored
  src.setPixel(1, 0, qRgba(5, 250, 60, 128));
  src.setPixel(2, 0, qRgba(90, 80, 70, 255));
  ASSERT_TRUE(WritePng(path("a.png"), src, true));
  TLEAD lead;
  ASSERT_EQ(LoadPicture(lead, path("a.png"), 1, 1), 1);
  // The stored 200, 10, 30 in hex. Blending over black would give 0 here and about half of each
  // value for the next dot, so both show that alpha is dropped and not applied.
  EXPECT_EQ(lead.pixel(0, 0), 0xC80A1Eu);
  EXPECT_EQ(lead.pixel(1, 0), 0x05FA3Cu);
  EXPECT_EQ(lead.pixel(2, 0), 0x5A5046u);

  // A palette entry made transparent by tRNS keeps its colour too.
  ASSERT_TRUE(WritePalettePng(path("t.png"), Pattern(), 8, 0));
  // The same control is loaded a second time, so the picture compared below must have replaced the
  // one from a.png.
  ASSERT_EQ(LoadPicture(lead, path("t.png"), 1, 1), 1);
  EXPECT_IMAGES_EQ(lead.bitmap(), Pattern());
}

TEST_F(StillLoader, OneDotBitmap) {
  ASSERT_TRUE(WriteBmp(path("one.bmp"), SolidImage(1, 1, qRgb(1, 2, 3))));
  TLEAD lead;
  ASSERT_EQ(LoadPicture(lead, path("one.bmp"), 0, 1), 1);
  EXPECT_EQ(lead.srcWidth(), 1.0);
  EXPECT_EQ(lead.srcHeight(), 1.0);
  EXPECT_EQ(lead.bitmapBits(), 24);
  EXPECT_EQ(lead.pixel(0, 0), 0x010203u);
}

TEST_F(StillLoader, ExtensionDecidesAndContentMustMatch) {
  // One valid JPEG is written under several names, so the loads below can fail only over the name
  // and its match with the content, not over bad bytes.
  ASSERT_TRUE(WriteJpeg(path("j.jpg"), Pattern(), 90));
  const QByteArray jpeg = ReadAll(path("j.jpg"));
  ASSERT_TRUE(WriteAll(path("j.pic"), jpeg));
  ASSERT_TRUE(WriteAll(path("j.png"), jpeg));
  ASSERT_TRUE(WriteAll(path("j.bmp"), jpeg));
  ASSERT_TRUE(WriteAll(path("notes.xyz"), QByteArrayLiteral("not a picture")));

  // j.pic fails although its bytes are a good JPEG, as its extension is not one that is loaded.
  // The next two fail because the decoder chosen by the extension finds other content.
  for (const char* name : {"j.pic", "j.png", "j.bmp", "notes.xyz", "missing.jpg"}) {
    SCOPED_TRACE(name);
    TLEAD lead;
    FillControl(lead);
    EXPECT_EQ(LoadPicture(lead, path(name), 1, 1), 0);
    EXPECT_EQ(lead.bitmapListCount(), 3) << "a failed load leaves the control untouched";
    EXPECT_EQ(lead.bitmapListIndex(), 1);
  }
  TLEAD lead;
  EXPECT_EQ(LoadPicture(lead, path("j.jpg"), 1, 0), 0) << "frame count below 1";

  // Other types: the page count of the imaging layer.
  TLEAD probe;
  // The imaging layer itself does open j.pic, so its page count can be compared with FrameCountOf,
  // while LoadPicture refused the same file above.
  ASSERT_EQ(probe.getFileInfo(path("j.pic"), 65535, 1), 0);
  EXPECT_EQ(FrameCountOf(path("j.pic")), probe.infoTotalPages());
  EXPECT_EQ(FrameCountOf(path("notes.xyz")), 0);
  EXPECT_EQ(FrameCountOf(path("missing.png")), 0);
  EXPECT_EQ(FrameCountOf(path("j.png")), 1) << "the count goes by the extension alone";
}

TEST_F(StillLoader, FrameCountIgnoresSpacesAndControlsAroundTheName) {
  ASSERT_TRUE(WriteBmp(path("b.bmp"), Pattern()));
  EXPECT_EQ(FrameCountOf(QStringLiteral(" \t") + path("b.bmp") + QStringLiteral("\r\n \x01")), 1);
  TLEAD lead;
  EXPECT_EQ(LoadPicture(lead, path("b.bmp") + QStringLiteral(" "), 1, 1), 0) << "only the count trims";
}

TEST_F(StillLoader, TruncatedOrCorruptPicturesFail) {
  const QImage big = Pattern(64, 48);
  ASSERT_TRUE(WritePng(path("p.png"), big, false));
  ASSERT_TRUE(WriteJpeg(path("p.jpg"), big, 90));
  ASSERT_TRUE(WriteBmp(path("p.bmp"), big));
  for (const char* name : {"p.png", "p.jpg", "p.bmp"}) {
    const QByteArray whole = ReadAll(path(name));
    ASSERT_FALSE(whole.isEmpty());
    // Part 0.0 leaves an empty file, and 0.9 loses only the end of the data, where the header and
    // most rows are still there.
    for (double part : {0.0, 0.1, 0.5, 0.9}) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(part));
      // Everything after the first dot is kept, so the piece is named cut.png, cut.jpg or cut.bmp
      // and goes to the same decoder as the whole file.
      const QString cut = path("cut.") + QString::fromLatin1(name).section(u'.', 1);
      ASSERT_TRUE(WriteAll(cut, whole.left(static_cast<qsizetype>(whole.size() * part))));
      TLEAD lead;
      FillControl(lead);
      EXPECT_EQ(LoadPicture(lead, cut, 1, 1), 0);
      EXPECT_EQ(lead.bitmapListCount(), 3);
      EXPECT_TRUE(DecodeStillFile(cut).isNull());
      // The size is read from the header, whole in the first half of the file (of a BMP, its
      // first 54 bytes); a picture cut after it passes the import's header check and fails when it
      // is decoded.
      const bool header = part >= (cut.endsWith(u".bmp") ? 0.1 : 0.5);
      EXPECT_EQ(StillHeaderSize(cut), header ? big.size() : QSize());
      TLEAD probe;
      const Failure failed = TestLoadHeader(probe, cut);
      // A JPEG cut at 0.5 shows the split: the header check reports no error here, while
      // LoadPicture and DecodeStillFile above have failed on the same file.
      EXPECT_EQ(failed.error, header ? Failure::kNone : 7);
      EXPECT_EQ(LoadFailureOfKey(failed.reasonKey), header ? LoadFailure::kNone : LoadFailure::kDamaged);
    }
  }
  // A flipped byte in the PNG's compressed data breaks its checksum.
  QByteArray png = ReadAll(path("p.png"));
  // The index is that of the chunk's type, whose data starts 4 bytes on, so + 10 is the seventh
  // data byte. An exclusive or with a value other than 0 is sure to change it, and the chunk's
  // checksum covers it.
  const qsizetype idat = png.indexOf("IDAT");
  png[idat + 10] = static_cast<char>(png[idat + 10] ^ 0x55);
  EXPECT_TRUE(DecodePng(png).isNull());
}

TEST_F(StillLoader, AJpegsRowsDecodeAsInTheWholePictureTheOthersBlack) {
  // An odd size, so that the last blocks are partial; chroma at full, half and quarter resolution,
  // progressive, grey and CMYK.
  const QImage picture = TexturedFrame(3, 61, 45);
  ASSERT_TRUE(WriteJpeg(path("444.jpg"), picture, 90));
  ASSERT_TRUE(WriteGreyJpeg(path("grey.jpg"), picture, 90));
  ASSERT_TRUE(WriteCmykJpeg(path("cmyk.jpg"), picture, 90));
  QImageWriter progressive(path("progressive.jpg"), "jpeg");
  progressive.setProgressiveScanWrite(true);
  ASSERT_TRUE(progressive.write(picture));
  for (const char* chroma : {"yuvj420p", "yuvj422p", "yuvj440p"}) {
    bool ok = false;
    // The pixel format picks the chroma layout: 420 halves it both ways, 422 across and 440 down.
    // The size matches the other pictures, so the row ranges below fit every file.
    Ffmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=61x45"_s, u"-frames:v"_s, u"1"_s, u"-pix_fmt"_s,
            QString::fromLatin1(chroma), path(chroma) + u".jpg"_s},
           &ok);
    ASSERT_TRUE(ok) << chroma;
  }
  // Ranges hold the first row and the one after the last. With blocks 8 rows high they cover one
  // row, a block's last row, whole blocks, a start and end inside blocks, and the last row of 45.
  // The range 20 to 20 is empty, so every row is black; -5 to 100 reaches past both ends and gives
  // the whole picture.
  const std::pair<int, int> rows[] = {{0, 1}, {7, 8}, {8, 24}, {17, 30}, {44, 45}, {20, 20}, {-5, 100}};
  for (const char* name : {"444.jpg", "grey.jpg", "cmyk.jpg", "progressive.jpg", "yuvj420p.jpg",
                           "yuvj422p.jpg", "yuvj440p.jpg"}) {
    const QByteArray data = ReadAll(path(name));
    const QImage whole = DecodeJpeg(data);
    ASSERT_FALSE(whole.isNull()) << name;
    for (const auto& [first, end] : rows) {
      SCOPED_TRACE(std::string(name) + " rows " + std::to_string(first) + " to " + std::to_string(end));
      const QImage part = DecodeJpegRows(data, first, end);
      ASSERT_EQ(part.size(), whole.size());
      ASSERT_EQ(part.format(), whole.format());
      // Only the bytes that hold dots are compared. At 24 bits, 61 dots take 183 bytes, but QImage
      // pads the line to 184, and the padding may hold anything.
      const auto bytes = static_cast<std::size_t>(whole.width() * whole.depth() / 8);
      const QByteArray black(static_cast<qsizetype>(bytes), '\0');
      for (int y = 0; y < whole.height(); ++y) {
        const void* expected =
            y >= first && y < end ? static_cast<const void*>(whole.constScanLine(y)) : black.constData();
        EXPECT_EQ(std::memcmp(part.constScanLine(y), expected, bytes), 0) << "row " << y;
      }
    }
  }
  // Damage below the rows asked for fails them as it fails the whole picture.
  const QByteArray data = ReadAll(path("yuvj420p.jpg"));
  EXPECT_TRUE(DecodeJpegRows(data.left(data.size() * 4 / 5), 0, 4).isNull());
}

namespace {

// Builds one chunk as length, type, body and checksum, numbers high byte first. The length counts
// the body alone, while the checksum covers type and body. A 13-byte IHDR body gives the length
// bytes 00 00 00 0D and a chunk of 25 bytes. The type must have four characters, as exactly four
// are read.
QByteArray PngChunk(const char* type, const QByteArray& body) {
  QByteArray out;
  const auto n = static_cast<quint32>(body.size());
  out.append(static_cast<char>(n >> 24)).append(static_cast<char>(n >> 16));
  out.append(static_cast<char>(n >> 8)).append(static_cast<char>(n));
  QByteArray typed = QByteArray(type, 4) + body;
  out.append(typed);
  const auto crc = static_cast<quint32>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size())));
  out.append(static_cast<char>(crc >> 24)).append(static_cast<char>(crc >> 16));
  out.append(static_cast<char>(crc >> 8)).append(static_cast<char>(crc));
  return out;
}

// High byte first, as PNG stores its numbers: 100000 is 0x000186A0 and becomes 00 01 86 A0.
QByteArray Be32(quint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (24 - 8 * i));
  return b;
}

}  // namespace

TEST_F(StillLoader, PicturesBeyondTheDotLimitAreRefusedFromTheirHeaders) {
  // A PNG claiming 100000 x 100000 with a few bytes of data.
  QByteArray ihdr = Be32(100000) + Be32(100000) + QByteArray("\x08\x02\x00\x00\x00", 5);
  // The chunks carry correct lengths and checksums, so those are no reason to refuse the file.
  // Lengths are given with the literals because a QByteArray made from a plain string would stop
  // at its first zero byte.
  QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
                   PngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                   PngChunk("IEND", QByteArray());
  EXPECT_TRUE(DecodePng(png).isNull());
  ASSERT_TRUE(WriteAll(path("huge.png"), png));
  TLEAD lead;
  FillControl(lead);
  EXPECT_EQ(LoadPicture(lead, path("huge.png"), 1, 1), 0);
  EXPECT_EQ(lead.bitmapListCount(), 3);
  // Just inside the limit by width, beyond it by area.
  ihdr = Be32(8193) + Be32(8192) + QByteArray("\x08\x02\x00\x00\x00", 5);
  // 8193 x 8192 is 67,117,056 dots, 8192 more than a square of 8192.
  EXPECT_TRUE(DecodePng(QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr)).isNull());

  // A JPEG whose frame header claims 60000 x 60000: patch a real one's SOF0 marker.
  ASSERT_TRUE(WriteJpeg(path("s.jpg"), Pattern(), 90));
  QByteArray jpeg = ReadAll(path("s.jpg"));
  const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  // After the two marker bytes come a length of two bytes and one byte of precision, so the height
  // is at 5 and the width at 7. Both are stored high byte first, and 60000 is 0xEA60.
  for (int i : {5, 7}) {
    jpeg[sof + i] = static_cast<char>(0xEA);
    jpeg[sof + i + 1] = static_cast<char>(0x60);
  }
  EXPECT_TRUE(DecodeJpeg(jpeg).isNull());

  // A BMP whose header claims 60000 x 60000.
  ASSERT_TRUE(WriteBmp(path("s.bmp"), Pattern()));
  QByteArray bmp = ReadAll(path("s.bmp"));
  // The width is at byte 18 and the height at 22, low byte first, so 60000 goes in as 60 EA. Only
  // the low two bytes of each four-byte field are changed.
  for (int at : {18, 22}) {
    bmp[at] = static_cast<char>(0x60);
    bmp[at + 1] = static_cast<char>(0xEA);
  }
  EXPECT_TRUE(DecodeBmp(bmp).isNull());
}

namespace {

// A 5 x 3 BITMAPINFOHEADER file without compression whose rows differ from each other, stored top
// row first (negative height) or bottom row first.
QByteArray SmallBmp(int bits, bool topDown) {
  constexpr int kWidth = 5;
  constexpr int kHeight = 3;
  const auto u16 = [](QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
  };
  // Written as two 16-bit halves, low half first. A negative height comes out in two's complement:
  // -3 becomes FD FF FF FF.
  const auto u32 = [&](QByteArray& b, qint64 v) {
    u16(b, static_cast<int>(v & 0xFFFF));
    u16(b, static_cast<int>((v >> 16) & 0xFFFF));
  };
  // Rows are padded to whole groups of 4 bytes. Five dots need 4 bytes at 1 bit, 16 at 24 bits and
  // 20 at 32 bits.
  const int stride = (kWidth * bits + 31) / 32 * 4;
  QByteArray palette;
  // Only depths up to 8 bits have a palette, with one entry of four bytes (blue, green, red,
  // unused) for every possible value. Green falls by one per entry, so no two entries are alike.
  if (bits <= 8) {
    for (int i = 0; i < (1 << bits); ++i) {
      palette.append(static_cast<char>(i * 7));
      palette.append(static_cast<char>(255 - i));
      palette.append(static_cast<char>(i * 31));
      palette.append('\0');
    }
  }
  QByteArray rows;
  for (int stored = 0; stored < kHeight; ++stored) {
    // The bytes depend on the picture's row and not on the place in the file, so both orders
    // describe the same picture. Stored bottom first, the first row written is row 2.
    const int y = topDown ? stored : kHeight - 1 - stored;  // the picture's row
    for (int k = 0; k < stride; ++k) rows.append(static_cast<char>((y * 91 + k * 37 + 11) & 0xFF));
  }
  // The dots start after the 14-byte file header, the 40-byte info header and the palette: at 54
  // for 24 bits, at 54 + 1024 = 1078 for 8 bits.
  const int offset = 14 + 40 + static_cast<int>(palette.size());
  QByteArray b("BM");
  u32(b, offset + rows.size());
  u32(b, 0);
  u32(b, offset);
  u32(b, 40);
  u32(b, kWidth);
  u32(b, topDown ? -kHeight : kHeight);
  u16(b, 1);
  u16(b, bits);
  u32(b, 0);  // no compression
  u32(b, rows.size());
  u32(b, 2835);
  u32(b, 2835);
  u32(b, bits <= 8 ? 1 << bits : 0);
  u32(b, 0);
  return b + palette + rows;
}

}  // namespace

TEST(BmpDecoder, TopDownRowsReadAsTheSamePictureAsBottomUp) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    const QImage bottomUp = DecodeBmp(SmallBmp(bits, false));
    const QImage topDown = DecodeBmp(SmallBmp(bits, true));
    ASSERT_EQ(bottomUp.size(), QSize(5, 3));
    ASSERT_EQ(topDown.size(), QSize(5, 3));
    // Rows 0 and 2 start with the bytes 11 and 193, which differ even in their top bit, so the
    // first dots differ at 1 bit too. Were they alike, a decoder that ignored the order could
    // pass.
    EXPECT_NE(bottomUp.pixel(0, 0), bottomUp.pixel(0, 2)) << "the rows must differ to show the order";
    EXPECT_IMAGES_EQ(topDown, bottomUp);
  }
  // A top-down file cut short is refused like a bottom-up one.
  EXPECT_TRUE(DecodeBmp(SmallBmp(24, true).chopped(4)).isNull());
}

TEST_F(StillLoader, AReusedPictureIsNeverOneOfAnEarlierVersionOfTheFile) {
  ASSERT_TRUE(WritePng(path("r.png"), Pattern(), false));
  // Three loads of the unchanged file come first, so a picture kept for reuse would be there by
  // the time the file is rewritten.
  TLEAD probe, first, stored;
  ASSERT_FALSE(TestLoadFile(probe, path("r.png")).Failed());
  ASSERT_EQ(LoadPicture(first, path("r.png"), 1, 1), 1);
  ASSERT_EQ(LoadPicture(stored, path("r.png"), 1, 1), 1);
  EXPECT_IMAGES_EQ(stored.bitmap(), Pattern());

  // The same name with other bytes (even of the same size) is decoded again.
  QImage other = Pattern();
  // One dot is changed and the dimensions stay, so a reuse that went by name and picture size
  // alone would return the old picture.
  other.setPixel(0, 0, qRgb(1, 2, 3));
  ASSERT_TRUE(WritePng(path("r.png"), other, false));
  TLEAD again;
  ASSERT_EQ(LoadPicture(again, path("r.png"), 1, 1), 1);
  EXPECT_IMAGES_EQ(again.bitmap(), other);
}
