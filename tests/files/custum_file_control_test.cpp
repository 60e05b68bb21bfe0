/*
 * Checks the panel file codec by saving picture lists, loading them again and comparing dots,
 * header bytes and return codes with values worked out here. The record helpers build files byte
 * by byte, so the reader is also tried on input its own writer did not make, including damaged
 * input. The fixture shares one codec and three picture lists within a test: Write fills the
 * source list and sets colour and name before saving, and Read sets the name and loads into the
 * target list through a scratch one. The codec leaves facts such as depth and colour in public
 * fields, to be looked at before the next call. The failure tests compare the old file and its
 * folder before and after.
 */
#include "files/custum_file_control.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <vector>

#include "catalogue/cp932.h"
#include "imaging/lead.h"
#include "imaging/picture_memory.h"
#include "support/write_faults.h"

namespace {

using pv::CustumFileControl;
using pv::TLEAD;

using LevelFn = std::function<int(int x, int y)>;

// A mono frame as the program holds it: Indexed8 with a grey ramp of 2^bits entries.
QImage MonoFrame(int width, int height, int bits, const LevelFn& level) {
  // 255 divides evenly by 1, 3, 15 and 255, so the ramp always ends in pure white at the depths
  // used here: 2 bits give a step of 85 and 4 bits a step of 17.
  const int highest = (1 << bits) - 1;
  const int step = 255 / highest;
  QImage img(width, height, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i <= highest; ++i) table.append(qRgb(i * step, i * step, i * step));
  img.setColorTable(table);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.setPixel(x, y, static_cast<uint>(level(x, y)));
  return img;
}

QImage Uniform(int width, int height, int level) {
  return MonoFrame(width, height, 2, [level](int, int) { return level; });
}

// The check byte covers a whole record, so this runs over header and dots together.
std::uint8_t XorOf(const QByteArray& bytes) {
  std::uint8_t x = 0;
  for (char c : bytes) x ^= static_cast<std::uint8_t>(c);
  return x;
}

// A frame record with a valid check byte; `extra` goes between the 9 header bytes and the dots.
QByteArray Record(int width, int height, int highest, int mono, const QByteArray& dots,
                  const QByteArray& extra = {}) {
  QByteArray r;
  // Width and height are stored less one, which lets a byte hold sizes from 1 to 256. Byte 2 is
  // the header length including any extra bytes, and byte 3 stays zero until the check value is
  // known.
  for (int b :
       {0x6C, 0x6C, 9 + static_cast<int>(extra.size()), 0, mono, width - 1, height - 1, highest, mono})
    r.append(static_cast<char>(b));
  r += extra;
  r += dots;
  // Computed while byte 3 is still zero. Storing the complement makes the XOR of the finished
  // record 0xFF, since x ^ ~x has each bit set.
  r[3] = static_cast<char>(~XorOf(r));
  return r;
}

// A valid 2-bit record of width x height dots, all at `level`.
QByteArray UniformRecord(int width, int height, int level, int mono = 63) {
  // At 2 bits a byte holds four dots and a row is padded to a whole byte, so 6 dots take 2 bytes.
  const int rowBytes = CustumFileControl::RowBytes(width, 2);
  const int stored = 3 - level;
  // Level 2 is stored as 3 - 2 = 1, which gives 01010101, or 0x55. Pad bits carry the value too,
  // so comparing with a saved file byte for byte is best kept to widths divisible by four.
  const char byte = static_cast<char>(stored << 6 | stored << 4 | stored << 2 | stored);
  return Record(width, height, 3, mono, QByteArray(rowBytes * height, byte));
}

// The count is stored with its high byte first: 0x0102 becomes the bytes 01 02. Two bytes hold at
// most 65535.
QByteArray AnimationHeader(int count) {
  QByteArray h("la");
  h.append(static_cast<char>(count >> 8));
  h.append(static_cast<char>(count & 0xFF));
  return h;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// A failed ASSERT leaves this helper but not the test that called it; the failure is recorded and
// the caller goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Lists the dots row by row from the top. It reads palette indexes, so the image has to be an
// indexed one.
std::vector<int> LevelsOf(const QImage& img) {
  std::vector<int> levels;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) levels.push_back(img.pixelIndex(x, y));
  return levels;
}

// Gives each test an empty folder and its own codec. Helpers return the codec's code unchanged,
// with 0 for success, so a test can state the exact failure it expects.
class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  int Read(const QString& path) {
    codec_.SetFileName(path);
    return codec_.ReadFrames(target_, scratch_);
  }
  int Write(const QString& path, const std::vector<QImage>& frames, int mono = 63, int current = 0) {
    // Emptied first, so that a second Write in the same test does not save the frames of the first
    // again.
    source_.clearBitmapList();
    for (const QImage& f : frames) source_.insertBitmapListItem(-1, f);
    // The index is set after the frames are in the list, because it has to refer to one of them.
    // Some tests pass another index to show whether the writer depends on it or moves it.
    source_.setBitmapListIndex(current);
    codec_.MonoColor = mono;
    codec_.SetFileName(path);
    return codec_.WriteFrames(source_);
  }

  QTemporaryDir dir_;
  CustumFileControl codec_;
  TLEAD source_, target_, scratch_;
};

TEST_F(CodecTest, AnimationOfPanelFramesHasTheDocumentedLayout) {
  std::vector<QImage> frames;
  // Brightest and black frames alternate, so a record written twice or out of order shows up in
  // its dot bytes.
  for (int i = 0; i < 30; ++i) frames.push_back(Uniform(160, 54, i % 2 == 0 ? 3 : 0));
  const QString path = Path(QStringLiteral("anim.qla"));
  ASSERT_EQ(Write(path, frames, 27), 0);

  const QByteArray bytes = ReadAll(path);
  // 160 dots at four per byte make 40 bytes a row, and 54 rows make 2160; with the 9 header bytes
  // a record has 2169. Thirty of them behind the 4-byte file header come to 65074.
  constexpr int kRecord = 9 + 40 * 54;
  static_assert(kRecord == 2169);
  ASSERT_EQ(bytes.size(), 4 + 30 * kRecord);
  EXPECT_EQ(bytes.left(4), AnimationHeader(30));
  for (int i = 0; i < 30; ++i) {
    const QByteArray rec = bytes.mid(4 + i * kRecord, kRecord);
    EXPECT_EQ(static_cast<std::uint8_t>(rec[0]), 0x6C);
    EXPECT_EQ(static_cast<std::uint8_t>(rec[1]), 0x6C);
    EXPECT_EQ(rec[2], 9);
    EXPECT_EQ(rec[4], 27);
    // 159 is above the range of a signed char, so the byte is compared as unsigned; the smaller
    // fields around it need no cast.
    EXPECT_EQ(static_cast<std::uint8_t>(rec[5]), 159);
    EXPECT_EQ(rec[6], 53);
    EXPECT_EQ(rec[7], 3);
    EXPECT_EQ(rec[8], 27);
    EXPECT_EQ(XorOf(rec), 0xFF) << "record " << i;
    const char dots = i % 2 == 0 ? '\x00' : '\xFF';  // brightest stored as 0, black as all ones
    EXPECT_EQ(rec.mid(9), QByteArray(40 * 54, dots)) << "record " << i;
  }

  ASSERT_EQ(Read(path), 0);
  ASSERT_EQ(target_.bitmapListCount(), 30);
  EXPECT_EQ(codec_.MonoColor, 27);
  // The size counts the dot bytes alone, without the 9 bytes of header.
  EXPECT_EQ(codec_.RecordSize, 40 * 54);
  EXPECT_EQ(LevelsOf(target_.bitmapListItem(1)), std::vector<int>(160 * 54, 0));
}

TEST_F(CodecTest, OddWidthRowEndsWithOneDotInTheTopBits) {
  // The last dot of each row has level 1 and the rest level 3, so the first 40 bytes must be zero
  // and the 41st holds the one differing dot.
  const QImage frame = MonoFrame(161, 2, 2, [](int x, int) { return x == 160 ? 1 : 3; });
  const QString path = Path(QStringLiteral("wide.qll"));
  ASSERT_EQ(Write(path, {frame}), 0);
  const QByteArray bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 9 + 41 * 2);
  for (int row = 0; row < 2; ++row) {
    const QByteArray dots = bytes.mid(9 + row * 41, 41);
    EXPECT_EQ(dots.left(40), QByteArray(40, '\0'));
    // Shifting by 6 looks at the dot alone; what the six pad bits below it hold is left open.
    EXPECT_EQ(static_cast<std::uint8_t>(dots[40]) >> 6, 2) << "level 1 stored as 3 - 1";
  }
  ASSERT_EQ(Read(path), 0);
  EXPECT_EQ(LevelsOf(target_.bitmapListItem(0)), LevelsOf(frame));
}

class CodecRoundTrip : public CodecTest, public ::testing::WithParamInterface<int> {};

// Runs once for each depth. Sizes and patterns differ between the two frames, so a reader that
// kept the first frame's row length for the second would be caught.
TEST_P(CodecRoundTrip, LevelsSizesAndColourSurvive) {
  const int bits = GetParam();
  const int highest = (1 << bits) - 1;
  const int step = 255 / highest;
  // Odd widths leave pad fields at the end of the rows; the sizes differ between frames.
  const std::vector<QImage> frames = {
      MonoFrame(13, 5, bits, [&](int x, int y) { return (x * 37 + y * 11) % (highest + 1); }),
      MonoFrame(7, 3, bits, [&](int x, int y) { return (x + 2 * y + 1) % (highest + 1); }),
  };
  const QString path = Path(QStringLiteral("trip.qla"));
  ASSERT_EQ(Write(path, frames, 45), 0);
  // At 2 bits the first record is 9 + 4 * 5 = 29 bytes and the second 9 + 2 * 3 = 15, which with
  // the file header makes 48.
  EXPECT_EQ(ReadAll(path).size(), 4 + (9 + CustumFileControl::RowBytes(13, bits) * 5) +
                                      (9 + CustumFileControl::RowBytes(7, bits) * 3));

  ASSERT_EQ(Read(path), 0);
  ASSERT_EQ(target_.bitmapListCount(), 2);
  EXPECT_EQ(codec_.BitsPerDot, bits);
  EXPECT_EQ(codec_.MonoColor, 45);
  for (int i = 0; i < 2; ++i) {
    const QImage& got = target_.bitmapListItem(i);
    ASSERT_EQ(got.format(), QImage::Format_Indexed8);
    EXPECT_EQ(got.size(), frames[static_cast<size_t>(i)].size());
    ASSERT_EQ(got.colorCount(), highest + 1);
    // The loaded frames must carry the full grey ramp for their depth, whichever colour number the
    // file names.
    for (int c = 0; c <= highest; ++c) EXPECT_EQ(got.color(c), qRgb(c * step, c * step, c * step));
    EXPECT_EQ(LevelsOf(got), LevelsOf(frames[static_cast<size_t>(i)])) << "frame " << i;
  }
  // bitmapBits speaks of the current item, so one has to be selected before it is asked.
  target_.setBitmapListIndex(0);
  EXPECT_EQ(target_.bitmapBits(), bits);
}

INSTANTIATE_TEST_SUITE_P(Depths, CodecRoundTrip, ::testing::Values(1, 2, 4, 8));

TEST_F(CodecTest, WriterTakesTheLevelFromTheBlueComponent) {
  // Frames shown in colour code 63 with a blue top level of 192: entries 0, 64, 128, 192 -> 0..3.
  QImage frame = MonoFrame(4, 1, 2, [](int x, int) { return x; });
  // Red and green are set unevenly on purpose: a writer that went by brightness or by another
  // component would get other levels than the evenly spaced blue gives.
  frame.setColorTable({qRgb(0, 0, 0), qRgb(0, 40, 64), qRgb(0, 0, 128), qRgb(255, 0, 192)});
  const QString path = Path(QStringLiteral("blue.qll"));
  ASSERT_EQ(Write(path, {frame}), 0);
  // Levels 0, 1, 2, 3 are stored as 3, 2, 1, 0, so the first dot byte is 11 10 01 00.
  EXPECT_EQ(static_cast<std::uint8_t>(ReadAll(path)[9]), 0b11100100);
}

TEST_F(CodecTest, DepthIsReadFromTheHighestLevel) {
  struct Case {
    int highest;
    int rc;
  };
  // What counts is the number of bits the highest level needs: 2 needs two and 8 needs four, which
  // are accepted, while 4 and 7 need three, 16 five and 127 seven. Zero needs none and is refused
  // too.
  const Case cases[] = {{1, 0},   {2, 0}, {3, 0}, {8, 0}, {15, 0}, {128, 0},
                        {255, 0}, {0, 6}, {4, 6}, {7, 6}, {16, 6}, {127, 6}};
  const QString path = Path(QStringLiteral("depth.qll"));
  for (const Case& c : cases) {
    int bits = 0;
    while ((1 << bits) <= c.highest) ++bits;
    // RowBytes is asked only for depths the format has. A refused record gets one filler byte,
    // since no row length exists for it.
    const int rowBytes = c.rc == 0 ? CustumFileControl::RowBytes(3, bits) : 1;
    WriteAll(path, Record(3, 1, c.highest, 5, QByteArray(rowBytes, '\0')));
    EXPECT_EQ(Read(path), c.rc) << "byte 7 = " << c.highest;
    if (c.rc == 0) {
      EXPECT_EQ(codec_.BitsPerDot, bits) << "byte 7 = " << c.highest;
      // The table has an entry for each value the field can hold, not just up to byte 7: a highest
      // level of 2 still gives four entries.
      EXPECT_EQ(target_.bitmapListItem(0).colorCount(), 1 << bits);
    }
  }
  // Byte 7 = 2 reads fields of 2 bits: stored 0, 1, 2 are levels 3, 2, 1.
  WriteAll(path, Record(3, 1, 2, 5, QByteArray(1, '\x18')));
  ASSERT_EQ(Read(path), 0);
  // The levels count down from 3, the top of a 2-bit field. Counting down from byte 7 would have
  // given 2, 1, 0.
  EXPECT_EQ(LevelsOf(target_.bitmapListItem(0)), (std::vector<int>{3, 2, 1}));
}

TEST_F(CodecTest, BadFilesGiveTheirCodeAndKeepTheFramesBefore) {
  const QByteArray good = UniformRecord(6, 2, 2);
  QByteArray flipped = good;
  // Byte 10 is the second dot byte, and changing one bit of it spoils the XOR while the header
  // stays valid.
  flipped[10] = static_cast<char>(flipped[10] ^ 0x04);
  QByteArray wrongMagic = good;
  // The check byte is not renewed here or for the header length below, yet both cases expect 4 and
  // not 3: the header fields are judged before the check byte.
  wrongMagic[1] = 'a';
  QByteArray shortHeaderLength = UniformRecord(6, 2, 2);
  shortHeaderLength[2] = 8;

  struct Case {
    const char* what;
    const char* name;
    QByteArray bytes;
    int rc;
    int frames;
  };
  // A good record has 13 bytes, so left(12) lacks just the last one. The 20 filler bytes make the
  // file large enough for four of the smallest records, 10 bytes each, so it is not refused by
  // size and fails at the third record with two frames loaded.
  const Case cases[] = {
      {"changed dot byte", "a.qll", flipped, 3, 0},
      {"short animation header", "a.qla", QByteArray("la\0", 3), 4, 0},
      {"animation magic", "a.qla", QByteArray("lb\0\1", 4) + good, 4, 0},
      {"short record header", "a.qll", good.left(5), 4, 0},
      {"record magic", "a.qll", wrongMagic, 4, 0},
      {"header length 8", "a.qll", shortHeaderLength, 4, 0},
      {"short dot data", "a.qll", good.left(good.size() - 1), 4, 0},
      {"depth of 3 bits", "a.qll", Record(6, 2, 7, 0, QByteArray(6, '\0')), 6, 0},
      {"third record fails the check", "a.qla", AnimationHeader(3) + good + good + flipped, 3, 2},
      {"second record cut short", "a.qla", AnimationHeader(2) + good + good.left(12), 4, 1},
      {"count beyond the records", "a.qla", AnimationHeader(4) + good + good + QByteArray(20, 'x'), 4, 2},
      // Refused before a frame is made: 65535 records cannot fit in these bytes.
      {"count beyond the size", "a.qla", AnimationHeader(65535) + good + good, 4, 0},
      {"count 0", "a.qla", AnimationHeader(0), 0, 0},
      {"bytes after a still record", "a.qll", good + QByteArray(100, 'x'), 0, 1},
  };
  for (const Case& c : cases) {
    // Target and scratch start with pictures of another size and level, so frames left over from
    // before the call cannot pass for loaded ones.
    target_.clearBitmapList();
    for (int i = 0; i < 3; ++i) target_.insertBitmapListItem(-1, Uniform(2, 2, 1));
    scratch_.setBitmap(Uniform(2, 2, 1));
    const QString path = Path(QLatin1String(c.name));
    WriteAll(path, c.bytes);
    EXPECT_EQ(Read(path), c.rc) << c.what;
    EXPECT_EQ(target_.bitmapListCount(), c.frames) << c.what;
    EXPECT_FALSE(scratch_.hasBitmap()) << c.what;
    // Frames read before the failure must be whole: twelve dots, all at the level of the good
    // record.
    for (int i = 0; i < target_.bitmapListCount(); ++i)
      EXPECT_EQ(LevelsOf(target_.bitmapListItem(i)), std::vector<int>(12, 2)) << c.what;
  }
}

// A reader takes the frames it needs and no more (the header still counts them all), and a frame's
// picture that cannot be had is a memory failure, not a crash.
TEST_F(CodecTest, ReadersTakeOnlyTheFramesTheyNeed) {
  QByteArray bytes = AnimationHeader(100);
  // Levels cycle through 0 to 3, so the last frame taken tells where the reader stopped.
  for (int i = 0; i < 100; ++i) bytes += UniformRecord(6, 2, i % 4);
  const QString path = Path(QStringLiteral("long.qla"));
  WriteAll(path, bytes);
  codec_.SetFileName(path);
  for (const int limit : {1, 90, CustumFileControl::kMaxFrameCount}) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(codec_.ReadFrames(target_, scratch_, limit), 0);
    EXPECT_EQ(target_.bitmapListCount(), std::min(limit, 100));
    EXPECT_EQ(codec_.DeclaredFrames, 100);
    // With a limit of 90 the last frame is number 89, whose level is 89 % 4 = 1; with the largest
    // limit it is number 99, with level 3.
    EXPECT_EQ(LevelsOf(target_.bitmapListItem(target_.bitmapListCount() - 1)),
              std::vector<int>(12, (std::min(limit, 100) - 1) % 4));
  }
  const pv::PictureAllocationFault noMemory(1);
  EXPECT_EQ(codec_.ReadFrames(target_, scratch_), CustumFileControl::kErrorNoMemory);
  // The hundred frames of the previous read are gone as well: the list is emptied even when no new
  // picture can be made.
  EXPECT_EQ(target_.bitmapListCount(), 0);
}

TEST_F(CodecTest, UnopenableFilesAndFilesThatAreNotRegularGiveOne) {
  const QByteArray good = UniformRecord(4, 1, 3);
  // The bytes are a valid record, so it is the name alone that gets this file refused.
  WriteAll(Path(QStringLiteral("pic.bmp")), good);
  EXPECT_EQ(Read(Path(QStringLiteral("pic.bmp"))), 1) << "no panel extension";
  EXPECT_EQ(Read(Path(QStringLiteral("missing.qll"))), 1);
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.qla")));
  EXPECT_EQ(Read(Path(QStringLiteral("folder.qla"))), 1);
  // A device and a FIFO are refused at once; opening the FIFO would wait for a writer.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Path(QStringLiteral("zero.qla"))));
  EXPECT_EQ(Read(Path(QStringLiteral("zero.qla"))), 1);
  ASSERT_EQ(mkfifo(QFile::encodeName(Path(QStringLiteral("pipe.qla"))).constData(), 0600), 0);
  EXPECT_EQ(Read(Path(QStringLiteral("pipe.qla"))), 1);
  // A fresh codec asks for the count, so nothing remembered from the reads above can answer for
  // it. The count has no error code of its own and gives 0.
  CustumFileControl codec;
  codec.SetFileName(Path(QStringLiteral("pipe.qla")));
  EXPECT_EQ(codec.ReadFrameCount(), 0);
  EXPECT_FALSE(target_.hasBitmap());
}

TEST_F(CodecTest, FrameCountComesFromTheKindOrTheHeader) {
  struct Case {
    const char* name;
    QByteArray bytes;  // null: no file
    int count;
  };
  // Headers stand here without any records: the count is taken from the first four bytes as it is,
  // even 258 with nothing behind it. A still name counts as one frame whether or not the file
  // exists.
  const Case cases[] = {
      {"absent.qll", {}, 1},  // a still file is not opened
      {"c.qla", AnimationHeader(0x0102), 0x0102},
      {"d.qla", AnimationHeader(0), 0},
      {"e.qla", QByteArray("la\1", 3), 0},
      {"f.qla", QByteArray("xa\0\1", 4), 0},
      {"absent.qla", {}, 0},
      {"g.txt", AnimationHeader(3), 0},
  };
  for (const Case& c : cases) {
    const QString path = Path(QLatin1String(c.name));
    // A null array means that no file is made, which differs from an array that is merely empty.
    if (!c.bytes.isNull()) WriteAll(path, c.bytes);
    codec_.SetFileName(path);
    EXPECT_EQ(codec_.ReadFrameCount(), c.count) << c.name;
  }
}

TEST(CodecFileName, KindFolderBaseAndExtension) {
  // A folder longer than the limit for the base name shows that the limit applies to the base
  // alone and not to the path.
  const QString longFolder = QStringLiteral("/") + QString(200, u'b') + QStringLiteral("/");
  const QString japanese = QStringLiteral("a") + QString(70, QChar(0x3042));  // 1 + 140 bytes
  struct Case {
    QString name;
    int kind;
    QString fileName;
  };
  // Kind 1 is a still, 2 an animation and 0 neither. The last extension decides, in any letter
  // case, and is kept as typed; a dot in a folder name does not count. The base is cut to 122
  // bytes, counted after the last separator or the drive's colon.
  const Case cases[] = {
      {QStringLiteral("/tmp/p/pic.qll"), 1, QStringLiteral("/tmp/p/pic.qll")},
      {QStringLiteral("/tmp/p/pic.bmp"), 0, QString()},
      {QStringLiteral("/tmp/p/PIC.QLA"), 2, QStringLiteral("/tmp/p/PIC.QLA")},
      {QStringLiteral("/tmp/p/pic.Qll"), 1, QStringLiteral("/tmp/p/pic.Qll")},
      {QStringLiteral("/tmp/p.qla/pic"), 0, QString()},
      {QStringLiteral("pic.qll.bmp"), 0, QString()},
      {QStringLiteral("pic.bmp.qla"), 2, QStringLiteral("pic.bmp.qla")},
      {QStringLiteral("C:\\data\\pic.qll"), 1, QStringLiteral("C:\\data\\pic.qll")},
      {QStringLiteral("/t/") + QString(130, u'a') + QStringLiteral(".qla"), 2,
       QStringLiteral("/t/") + QString(122, u'a') + QStringLiteral(".qla")},
      {QStringLiteral("/t/") + QString(122, u'a') + QStringLiteral(".qll"), 1,
       QStringLiteral("/t/") + QString(122, u'a') + QStringLiteral(".qll")},
      {QStringLiteral("C:") + QString(130, u'a') + QStringLiteral(".qll"), 1,
       QStringLiteral("C:") + QString(122, u'a') + QStringLiteral(".qll")},
      {longFolder + QStringLiteral("p.qll"), 1, longFolder + QStringLiteral("p.qll")},
      // 122 bytes would end inside the 61st two-byte character: the cut keeps 60 (121 bytes).
      {QStringLiteral("/t/") + japanese + QStringLiteral(".qll"), 1,
       QStringLiteral("/t/a") + QString(60, QChar(0x3042)) + QStringLiteral(".qll")},
  };
  // One codec takes all the names in turn, so a refused name must also clear the one set before
  // it.
  CustumFileControl codec;
  for (const Case& c : cases) {
    EXPECT_EQ(codec.SetFileName(c.name), c.kind) << c.name.toStdString();
    EXPECT_EQ(codec.FileName, c.fileName) << c.name.toStdString();
  }
  // One byte for the letter and two for each of 60 characters make 121; another character would
  // need 123, above the limit of 122.
  EXPECT_EQ(pv::EncodeCp932(japanese.left(61)).size(), 121);
}

TEST_F(CodecTest, LongBaseNameIsSavedAndLoadedUnderItsCut) {
  const QString longName = Path(QString(130, u'n') + QStringLiteral(".qla"));
  const QString cutName = Path(QString(122, u'n') + QStringLiteral(".qla"));
  ASSERT_EQ(Write(longName, {Uniform(5, 5, 2)}), 0);
  EXPECT_TRUE(QFile::exists(cutName));
  EXPECT_FALSE(QFile::exists(longName));
  // Loading works with the long name because SetFileName cuts it in the same way as it did for
  // saving.
  ASSERT_EQ(Read(longName), 0);
  EXPECT_EQ(target_.bitmapListCount(), 1);
}

TEST_F(CodecTest, SavingReplacesTheOldFileExactly) {
  const QString anim = Path(QStringLiteral("one.QLA"));
  // The old file is far longer than the 2173 bytes that replace it, so writing over it without
  // shortening it would leave a tail.
  WriteAll(anim, QByteArray(10000, '\xAB'));
  ASSERT_EQ(Write(anim, {Uniform(160, 54, 1)}), 0);
  const QByteArray bytes = ReadAll(anim);
  ASSERT_EQ(bytes.size(), 4 + 2169) << "the file ends after the last record";
  EXPECT_EQ(bytes.left(4), AnimationHeader(1));
  ASSERT_EQ(Read(anim), 0);
  EXPECT_EQ(target_.bitmapListCount(), 1);

  // Several frames under the still extension: the first frame only.
  const QString still = Path(QStringLiteral("first.qll"));
  WriteAll(still, QByteArray(10000, '\xAB'));
  // The current item is the third, a black one. The saved record must still be the bright first
  // frame, and the index must not move.
  ASSERT_EQ(Write(still, {Uniform(160, 54, 3), Uniform(160, 54, 0), Uniform(160, 54, 0)}, 63, 2), 0);
  EXPECT_EQ(ReadAll(still), UniformRecord(160, 54, 3));
  EXPECT_EQ(source_.bitmapListIndex(), 2) << "the source's current item is left as it was";
}

TEST_F(CodecTest, FailedSavesLeaveTheOldFileAndTheSourceIndex) {
  const QByteArray old = AnimationHeader(1) + UniformRecord(3, 3, 1);
  const QString path = Path(QStringLiteral("keep.qla"));
  const QImage ok = Uniform(8, 8, 2);
  QImage rgb(8, 8, QImage::Format_RGB32);
  rgb.fill(0);

  struct Case {
    const char* what;
    std::vector<QImage> frames;
    int current;
    int rc;
  };
  // A width or height of 257 would be stored as 256, which a byte cannot hold, hence code 14. The
  // 24-bit picture is refused when it is the current item, so that row sets the index to 1.
  const Case cases[] = {
      {"24-bit current bitmap", {ok, rgb}, 1, 6},
      {"no frames", {}, 0, 6},
      {"frame 257 dots wide", {ok, ok, Uniform(257, 2, 1)}, 1, 14},
      {"frame 257 rows high", {ok, Uniform(2, 257, 1)}, 0, 14},
  };
  for (const Case& c : cases) {
    // Written anew for each row, so that damage done by one failure cannot be mistaken for the
    // next one's.
    WriteAll(path, old);
    EXPECT_EQ(Write(path, c.frames, 63, c.current), c.rc) << c.what;
    EXPECT_EQ(ReadAll(path), old) << c.what;
    EXPECT_EQ(source_.bitmapListIndex(), c.current) << c.what;
  }

  // More frames than the 16-bit count holds.
  WriteAll(path, old);
  // One more than 65535; its low 16 bits are zero, so a cut count would describe an empty file.
  // The copies share their pixels, which keeps the list small.
  std::vector<QImage> many(65536, Uniform(1, 1, 0));
  EXPECT_EQ(Write(path, many), 4);
  EXPECT_EQ(ReadAll(path), old);

  EXPECT_EQ(Write(Path(QStringLiteral("keep.txt")), {ok}), 1) << "no panel extension";
  EXPECT_EQ(Write(Path(QStringLiteral("no/such/folder.qla")), {ok}), 1);
  // A folder stands where the file should go. It must still be a folder afterwards, not replaced
  // by the save.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.qll")));
  EXPECT_EQ(Write(Path(QStringLiteral("folder.qll")), {ok}), 1);
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("folder.qll"))).isDir());
}

TEST_F(CodecTest, AWriteThatCannotCompleteGivesFiveAndKeepsTheOldFile) {
  const QByteArray old = AnimationHeader(1) + UniformRecord(3, 3, 1);
  const QString path = Path(QStringLiteral("full.qla"));
  // In a child process the file size limit makes the disk "full" after 1 KiB: one frame fails when
  // the buffered bytes are committed, thirty already while they are written.
  for (int frames : {1, 30}) {
    // One frame makes a file of 2173 bytes and thirty make 65074, both above the limit of 1024.
    WriteAll(path, old);
    const std::vector<QImage> list(static_cast<size_t>(frames), Uniform(160, 54, 2));
    const auto writeWithLimit = [&] {
      // Exceeding the limit raises this signal, which ends the process by default. Once it is
      // ignored the write fails with an error that the codec can report.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = 1024;
      setrlimit(RLIMIT_FSIZE, &limit);
      // The codec's return code becomes the exit status. _exit runs no destructors, so the child
      // does not remove the temporary folder that the parent still needs.
      _exit(Write(path, list));
    };
    EXPECT_EXIT(writeWithLimit(), ::testing::ExitedWithCode(5), "") << frames << " frames";
    EXPECT_EQ(ReadAll(path), old) << frames << " frames";
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
  }
}

// Every call of the write path failing in turn, on an animation large enough to take several
// writes: error 1 when the new file cannot be created, else 5; the old file stays whole.
TEST_F(CodecTest, EveryWriteFailureKeepsTheOldFile) {
  const QByteArray old = AnimationHeader(1) + UniformRecord(3, 3, 1);
  // Forty records of 2169 bytes and the file header come to 86764 bytes.
  const std::vector<QImage> frames(40, Uniform(160, 54, 2));
  pv::test::FileContents complete;
  const auto runs = pv::test::RunEveryFault(
      dir_.path(), {{QStringLiteral("many.qla"), old}},
      [&](QString&) { return Write(Path(QStringLiteral("many.qla")), frames); }, &complete);
  // One file must be all that a complete save leaves in the folder.
  ASSERT_EQ(complete.size(), 1u);
  int writes = 0;
  for (const pv::test::FaultRun& run : runs) {
    SCOPED_TRACE(run.fault.name());
    writes += run.fault.step == pv::test::WriteStep::kWrite ? 1 : 0;
    // The codes separate a new file that could not be created from one that was begun and could
    // not be finished.
    EXPECT_EQ(run.result, run.fault.step == pv::test::WriteStep::kCreate ? 1 : 5);
    EXPECT_EQ(run.rule, "");
  }
  // Each write appears in two runs, one for each error, so four runs mean at least two writes.
  EXPECT_GE(writes, 2 * 2) << "more than one write, each failing with a full disk and an I/O error";
}

TEST_F(CodecTest, AFailedSyncGivesFiveAndKeepsTheOldFile) {
  const QByteArray old = AnimationHeader(1) + UniformRecord(3, 3, 1);
  const QString path = Path(QStringLiteral("synced.qla"));
  WriteAll(path, old);
  int rc = 0;
  {
    // The fault ends with this block, so the save at the end of the test meets a working disk
    // again, using the same codec that has just failed.
    const pv::test::WriteFaultScope failingSync({pv::test::WriteStep::kSync, 1, EIO});
    rc = Write(path, {Uniform(160, 54, 2)});
  }
  EXPECT_EQ(rc, 5);
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";

  ASSERT_EQ(Write(path, {Uniform(160, 54, 2)}), 0) << "a working disk saves again";
  EXPECT_EQ(ReadAll(path), AnimationHeader(1) + UniformRecord(160, 54, 2));
}

TEST_F(CodecTest, FramesOfMixedSizesAndALaterLargerRecord) {
  const std::vector<QImage> frames = {
      MonoFrame(4, 2, 2, [](int x, int y) { return (x + y) % 4; }),
      MonoFrame(160, 54, 2, [](int x, int y) { return (x * y) % 4; }),
      MonoFrame(256, 256, 2, [](int x, int y) { return (x ^ y) % 4; }),
      MonoFrame(1, 1, 2, [](int, int) { return 1; }),
  };
  const QString path = Path(QStringLiteral("mixed.qla"));
  // The second frame is current, yet the saved order is that of the list, as the comparison after
  // loading shows.
  ASSERT_EQ(Write(path, frames, 63, 1), 0);
  // The dot sizes are 2, 2160, 16384 and 1 bytes, so the reader has to cope with a record much
  // larger than the one before and then with the smallest. The whole file has 18587 bytes, and 256
  // x 256 is the largest frame the size bytes allow.
  EXPECT_EQ(ReadAll(path).size(), 4 + (9 + 2) + (9 + 40 * 54) + (9 + 64 * 256) + (9 + 1));
  ASSERT_EQ(Read(path), 0);
  ASSERT_EQ(target_.bitmapListCount(), 4);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(target_.bitmapListItem(static_cast<int>(i)).size(), frames[i].size()) << i;
    EXPECT_EQ(LevelsOf(target_.bitmapListItem(static_cast<int>(i))), LevelsOf(frames[i])) << i;
  }
}

TEST_F(CodecTest, ExtraHeaderBytesBelongToTheRecord) {
  // 4 x 1 dots at 2 bits, stored 0, 1, 2, 3: levels 3, 2, 1, 0, behind 3 extra header bytes.
  const QByteArray rec = Record(4, 1, 3, 9, QByteArray(1, '\x1B'), QByteArray("\x11\x22\x33", 3));
  ASSERT_EQ(rec[2], 12);
  const QString path = Path(QStringLiteral("long.qla"));
  // The record is there twice because the second can be found only if the reader skips the first
  // by its stated header length of 12 and not by the usual 9.
  WriteAll(path, AnimationHeader(2) + rec + rec);
  ASSERT_EQ(Read(path), 0);
  ASSERT_EQ(target_.bitmapListCount(), 2);
  EXPECT_EQ(LevelsOf(target_.bitmapListItem(1)), (std::vector<int>{3, 2, 1, 0}));

  QByteArray changed = rec;
  // Index 10 is the second extra byte, changed from 0x22 to 0x12 with the check byte left as it
  // was, so the XOR no longer comes to 0xFF.
  changed[10] = 0x12;  // an extra header byte is covered by the check byte
  WriteAll(path, AnimationHeader(1) + changed);
  EXPECT_EQ(Read(path), 3);

  // The longest header a byte can give.
  const QByteArray longest = Record(4, 1, 3, 9, QByteArray(1, '\x1B'), QByteArray(246, '\x5A'));
  ASSERT_EQ(static_cast<std::uint8_t>(longest[2]), 255);
  WriteAll(path, AnimationHeader(1) + longest);
  ASSERT_EQ(Read(path), 0);
  EXPECT_EQ(LevelsOf(target_.bitmapListItem(0)), (std::vector<int>{3, 2, 1, 0}));
}

}  // namespace
