// HEIF and AVIF stills: made by the distribution's encoders, compared with libheif's own converter
// (heif-convert) or with the lossless source.
#include "input/heif_decoder.h"
#include "input/loader.h"
#include "support/fixtures.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

using namespace pv;
using namespace pv::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class HeifLoader : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }

  // Runs one of the encoders or the reference converter; fails the test when it fails.
  static void Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    const bool ran = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    ASSERT_TRUE(ran) << program.toStdString() << " " << args.join(u' ').toStdString() << ": "
                     << p.readAllStandardError().toStdString();
  }

  // libheif's own decode of the file, through heif-convert to PNG, as 8 bits a channel.
  QImage Reference(const QString& file) {
    const QString png = file + u".ref.png"_s;
    Tool(u"heif-convert"_s, {file, png});
    QImageReader reader(png);
    return reader.read().convertToFormat(QImage::Format_RGB888);
  }

  QImage Loaded(const QString& file) {
    TLEAD lead;
    EXPECT_EQ(LoadPicture(lead, file, 1, 1), 1) << file.toStdString();
    if (!lead.hasBitmap()) return {};
    EXPECT_IMAGES_EQ(DecodeStillFile(file), lead.bitmap()) << "the reader's decode is the store's";
    EXPECT_EQ(StillHeaderSize(file), lead.bitmap().size()) << "the header tells the size";
    return lead.bitmap().convertToFormat(QImage::Format_RGB888);
  }

  QTemporaryDir dir;
};

// A picture of soft gradients, which lossy coding keeps close, unlike its turned or mirrored self.
QImage Gradients(int w, int h) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(255 * x / w, 255 * y / h, 128 + 100 * (x - y) / (w + h)));
  return img;
}

// The largest difference of any channel of two pictures of the same size; -1 for different sizes.
int LargestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                       std::abs(qBlue(p) - qBlue(q))});
    }
  return most;
}

TEST_F(HeifLoader, EncodedStillsDecodeAsLibheifsConverterDecodesThem) {
  const QImage source = Gradients(96, 64);
  ASSERT_TRUE(WritePng(Path(u"s.png"_s), source, false));
  ASSERT_TRUE(Write16BitPng(Path(u"s16.png"_s), source));
  const struct {
    const char* name;
    const char* program;
    QStringList args;  // between the source and the output; "@" stands for the source
    QSize size;
    int tolerance;  // against the reference: rounding of 10 bits against its 16
  } cases[] = {
      {"a.heic", "heif-enc", {u"-q"_s, u"80"_s, u"@s.png"_s, u"-o"_s}, {96, 64}, 0},
      {"a.avif", "heif-enc", {u"-q"_s, u"80"_s, u"@s.png"_s, u"-o"_s}, {96, 64}, 0},
      {"a.heif", "heif-enc", {u"-q"_s, u"80"_s, u"@s.png"_s, u"-o"_s}, {96, 64}, 0},
      {"ten.heic", "heif-enc", {u"-b"_s, u"10"_s, u"-q"_s, u"80"_s, u"@s16.png"_s, u"-o"_s}, {96, 64}, 1},
      {"ten.avif", "avifenc", {u"-d"_s, u"10"_s, u"@s16.png"_s}, {96, 64}, 1},
      {"turned.avif", "avifenc", {u"--irot"_s, u"1"_s, u"@s.png"_s}, {64, 96}, 0},
      {"mirrored.avif", "avifenc", {u"--imir"_s, u"1"_s, u"@s.png"_s}, {96, 64}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(QString::fromLatin1(c.name));
    QStringList args;
    for (const QString& a : c.args) args << (a.startsWith(u'@') ? Path(a.mid(1)) : a);
    args << file;
    Tool(QString::fromLatin1(c.program), args);
    EXPECT_EQ(InputKindOf(file), InputKind::kStill);
    const QImage loaded = Loaded(file);
    ASSERT_EQ(loaded.size(), c.size);
    const int difference = LargestDifference(loaded, Reference(file));
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance);
    // Whatever the coding, the picture is the source's (lossy, turned or mirrored as told).
    QImage upright = source.convertToFormat(QImage::Format_RGB888);
    if (c.size.width() == 64) upright = upright.transformed(QTransform().rotate(-90));
    if (QByteArrayView(c.name).startsWith("mirrored")) upright = upright.mirrored(true, false);
    EXPECT_LE(LargestDifference(loaded, upright), 24) << "the source's picture, as it is shown";
  }
}

TEST_F(HeifLoader, ASequenceGivesItsFirstPictureAndACollectionItsPrimary) {
  const QImage first = TexturedFrame(1, 64, 48);
  const QImage second = TexturedFrame(9, 64, 48);
  ASSERT_TRUE(WritePng(Path(u"1.png"_s), first, false));
  ASSERT_TRUE(WritePng(Path(u"2.png"_s), second, false));
  Tool(u"avifenc"_s, {u"--lossless"_s, Path(u"1.png"_s), Path(u"2.png"_s), Path(u"seq.avif"_s)});
  Tool(u"heif-enc"_s, {u"-L"_s, u"-p"_s, u"chroma=444"_s, u"--matrix_coefficients=0"_s, Path(u"1.png"_s),
                       Path(u"2.png"_s), u"-o"_s, Path(u"two.heic"_s)});
  for (const QString& name : {u"seq.avif"_s, u"two.heic"_s}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(FrameCountOf(Path(name)), 1);
    // Lossless but for the rounding of the colour conversion.
    const QImage loaded = Loaded(Path(name));
    EXPECT_LE(LargestDifference(loaded, first.convertToFormat(QImage::Format_RGB888)), 2);
    EXPECT_GT(LargestDifference(loaded, second.convertToFormat(QImage::Format_RGB888)), 100);
  }
}

TEST_F(HeifLoader, DamagedAndOversizedFilesAreRefusedWithTheirReason) {
  ASSERT_TRUE(WritePng(Path(u"s.png"_s), TexturedFrame(2, 64, 64), false));  // coded as it is: one size box
  Tool(u"heif-enc"_s, {Path(u"s.png"_s), u"-o"_s, Path(u"whole.heic"_s)});
  QFile whole(Path(u"whole.heic"_s));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  // The picture's size box (ispe: size, type, version and flags, width, height) claims 9000 x 9000.
  QByteArray huge = bytes;
  const qsizetype ispe = huge.indexOf("ispe");
  ASSERT_GT(ispe, 0);
  for (const int at : {8, 12}) {
    huge[ispe + at] = 0, huge[ispe + at + 1] = 0, huge[ispe + at + 2] = 0x23, huge[ispe + at + 3] = 0x28;
  }
  const struct {
    const char* name;
    QByteArray data;
    LoadFailure why;
  } cases[] = {
      {"cut.heic", bytes.left(bytes.size() * 2 / 3), LoadFailure::kDamaged},
      {"header.avif", bytes.left(40), LoadFailure::kDamaged},
      {"text.heic", "not a picture at all", LoadFailure::kDamaged},
      {"huge.heic", huge, LoadFailure::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(QString::fromLatin1(c.name));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.data);
    out.close();
    EXPECT_TRUE(DecodeHeif(c.data).isNull());
    TLEAD probe;
    const Failure failed = TestLoadFile(probe, file);
    EXPECT_EQ(failed.error, 7);
    EXPECT_EQ(LoadFailureOfKey(failed.reasonKey), c.why);
  }
  EXPECT_EQ(HeifSize(huge), QSize(9000, 9000));
}

}  // namespace
