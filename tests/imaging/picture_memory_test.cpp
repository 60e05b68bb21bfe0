// Checked picture allocation: banded conversions give Qt's own result, and a picture that cannot be
// made fails the operation that wanted it, leaves the holder as it was and is reported by its size.
#include "imaging/picture_memory.h"
#include "imaging/lead.h"
#include "support/image_compare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace pv {
namespace {

// Noise with every byte used, alpha included.
QImage Noise(int w, int h, QImage::Format format, unsigned seed) {
  // The fixed seed makes each picture repeatable. The noise is drawn as ARGB32, where any 32-bit
  // value is a valid pixel, and converted afterwards, so that premultiplied formats too get only
  // valid pixels.
  std::mt19937 gen(seed);
  QImage argb(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = static_cast<QRgb>(gen());
  }
  return argb.convertToFormat(format);
}

::testing::AssertionResult SameBytes(const QImage& actual, const QImage& expected) {
  // Must come first: the row comparison below takes width, height and depth from the expected
  // picture and would read beyond a smaller actual one.
  if (actual.format() != expected.format() || actual.size() != expected.size())
    return ::testing::AssertionFailure() << "format " << actual.format() << " size " << actual.width() << "x"
                                         << actual.height() << ", expected format " << expected.format();
  // Only the bytes that hold pixels count, as the padding at a row's end has no defined content. A
  // row of 301 RGB888 dots uses (301 * 24 + 7) / 8 = 903 bytes of the 904 it occupies.
  const qsizetype used = (static_cast<qsizetype>(expected.width()) * expected.depth() + 7) / 8;
  for (int y = 0; y < expected.height(); ++y)
    if (std::memcmp(actual.constScanLine(y), expected.constScanLine(y), static_cast<size_t>(used)) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  // Equal index bytes show the same picture only with equal tables.
  if (actual.colorTable() != expected.colorTable())
    return ::testing::AssertionFailure() << "colour tables differ";
  return ::testing::AssertionSuccess();
}

struct ConversionCase {
  QImage::Format from;
  QImage::Format to;
};

class BandedConversion : public ::testing::TestWithParam<ConversionCase> {};

// 301 x 700 dots: many bands, the last one short, and rows of every padding.
TEST_P(BandedConversion, GivesQtsOwnResult) {
  const ConversionCase c = GetParam();
  // An indexed source is made in two steps, from opaque noise and with threshold dithering chosen
  // explicitly. This happens before the comparison, so both conversions start from the same
  // indices and colour table.
  QImage source = Noise(301, 700, c.from == QImage::Format_Indexed8 ? QImage::Format_RGB32 : c.from, 5);
  if (c.from == QImage::Format_Indexed8)
    source = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  EXPECT_TRUE(SameBytes(ConvertPicture(source, c.to), source.convertToFormat(c.to)));
}

// Apart from ARGB32 to RGB32, each pair changes the bytes per dot, so source and target rows have
// different strides and a band placed with the wrong one would show.
INSTANTIATE_TEST_SUITE_P(Pairs, BandedConversion,
                         ::testing::Values(ConversionCase{QImage::Format_RGB888, QImage::Format_RGB32},
                                           ConversionCase{QImage::Format_RGB32, QImage::Format_RGB888},
                                           ConversionCase{QImage::Format_ARGB32, QImage::Format_RGB32},
                                           ConversionCase{QImage::Format_ARGB32_Premultiplied,
                                                          QImage::Format_RGB888},
                                           ConversionCase{QImage::Format_Indexed8, QImage::Format_RGB32},
                                           ConversionCase{QImage::Format_Grayscale8, QImage::Format_RGB32},
                                           ConversionCase{QImage::Format_RGB32, QImage::Format_Grayscale8},
                                           ConversionCase{QImage::Format_RGBA64, QImage::Format_RGB888}));

// The row takes 600,000 bytes as RGB888 and 800,000 as RGB32. With a height of 1 there are no rows
// to divide among bands, so the conversion has to take it whole, whatever its width.
TEST(PictureMemory, AnOverwideSingleRowConvertsInOneBand) {
  const QImage row = Noise(200000, 1, QImage::Format_RGB888, 9);
  EXPECT_TRUE(
      SameBytes(ConvertPicture(row, QImage::Format_RGB32), row.convertToFormat(QImage::Format_RGB32)));
}

TEST(PictureMemory, TheFaultHitsPicturesFromItsSizeWhileItLives) {
  {
    const PictureAllocationFault fault(1000);
    EXPECT_FALSE(NewPicture(10, 10, QImage::Format_RGB32).isNull());  // below the fault
    // Exactly 40 * 25 = 1000 dots: the limit itself already fails.
    EXPECT_TRUE(NewPicture(40, 25, QImage::Format_RGB32).isNull());
    // Noise makes its picture through QImage directly, so the source exists in spite of the fault
    // and the null result comes from the conversion's target.
    EXPECT_TRUE(ConvertPicture(Noise(50, 30, QImage::Format_RGB888, 1), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(RoomForPicture(QSize(10, 10), 400));
    EXPECT_FALSE(RoomForPicture(QSize(40, 25), 4000)) << "the trial of a decoder's memory sees the fault";
  }
  EXPECT_FALSE(NewPicture(40, 25, QImage::Format_RGB32).isNull());  // the fault has gone with its scope
  EXPECT_TRUE(RoomForPicture(QSize(40, 25), 4000));
}

TEST(PictureMemory, APictureWithSlackHasRoomAfterItsLastRow) {
  QImage picture = NewPictureWithSlack(37, 5, QImage::Format_RGB888, 64);
  ASSERT_FALSE(picture.isNull());
  // 37 dots of 3 bytes are 111, rounded up to a multiple of 4. The slack is not part of the
  // stride; it follows the fifth row, from byte 560 on.
  EXPECT_EQ(picture.bytesPerLine(), 112);
  // The sanitizer build sees a write beyond the buffer.
  uchar* end = picture.bits() + picture.bytesPerLine() * picture.height();
  for (int i = 0; i < 64; ++i) end[i] = 0xAB;
  {
    // The fault is set to the picture's own 185 dots, so the variant with slack obeys the same
    // limit as NewPicture.
    const PictureAllocationFault fault(37 * 5);
    EXPECT_TRUE(NewPictureWithSlack(37, 5, QImage::Format_RGB888, 64).isNull());
  }
}

// Each operation on a holder of a 64 x 48 picture (RGB888 as loaded, unless told), under a fault
// that hits pictures of at least `faultDots` dots; `made` is the size of the picture that fails.
struct OperationCase {
  const char* name;
  std::function<Made(TLEAD&)> run;
  qint64 faultDots;
  QSize made;
  QImage::Format held = QImage::Format_RGB888;
};

class FailedOperation : public ::testing::TestWithParam<OperationCase> {};

// Runs the operation once under the fault and once without it, on the same holder. The first run
// must report the size and reason and leave format, pixels and colour table alone; the second
// shows that the fault, not the arguments, made the first one fail.
TEST_P(FailedOperation, LeavesTheHolderAsItWasAndTellsTheSize) {
  const OperationCase& c = GetParam();
  TLEAD lead;
  const QImage before = Noise(64, 48, c.held, 3);
  lead.setBitmap(before);
  // A grey ramp for the case that reduces to the user palette; the other cases carry it along.
  for (int i = 0; i < 256; ++i) lead.setUserPalette(i, qRgb(i, i, i));
  Made done;
  {
    // Set only after the holder has its picture, and gone before the checks, so that it can hit
    // nothing but the operation.
    const PictureAllocationFault fault(c.faultDots);
    done = c.run(lead);
  }
  EXPECT_FALSE(done);
  EXPECT_EQ(done.Unmade(), c.made);
  EXPECT_EQ(done.failure().reasonKey, QStringLiteral("NoMemory"));
  EXPECT_EQ(done.failure().error, kErrorNotLoaded);
  ASSERT_TRUE(lead.hasBitmap());
  EXPECT_TRUE(SameBytes(lead.bitmap(), before));
  const Made again = c.run(lead);
  EXPECT_TRUE(again) << "without the fault";
  EXPECT_FALSE(again.failure().Failed());
}

// At namespace scope because the case functions capture nothing. Its 600 dots stay below the fault
// in the case that uses it, which leaves the target as the picture that fails.
const QImage kSource = Noise(30, 20, QImage::Format_RGB888, 4);
// Grey, so that combining it into an RGB32 holder needs a converted copy of the part used.
const QImage kGreySource = Noise(30, 20, QImage::Format_Grayscale8, 6);

// The fault is set so that the picture named in the case is the one to fail. Where a source part
// is converted, the limit of 600 would hit a new 64 x 48 target as well, so the reported 30 x 20
// shows that the part was the first picture wanted. The rotation's limit is one dot above the
// holder's 3072, which lets pictures of the old size through and stops the turned one: (64 + 48) *
// 0.7071 = 79.2, so 80 x 80.
INSTANTIATE_TEST_SUITE_P(
    Operations, FailedOperation,
    ::testing::Values(
        OperationCase{
            "CreateBitmap", [](TLEAD& l) { return l.createBitmap(100, 100, 24); }, 10000, {100, 100}},
        OperationCase{"SetBitmap",
                      [](TLEAD& l) { return l.setBitmap(Noise(80, 80, QImage::Format_RGB32, 2)); },
                      6400,
                      {80, 80}},
        OperationCase{"Enlarge", [](TLEAD& l) { return l.size(128, 96, 0); }, 128 * 96, {128, 96}},
        OperationCase{"Shrink", [](TLEAD& l) { return l.size(16, 12, 0); }, 16 * 12, {16, 12}},
        OperationCase{"CombineWidensTheTarget",
                      [](TLEAD& l) { return l.combine(0, 0, 30, 20, kSource, 0, 0, kCombineCopy); },
                      64 * 48,
                      {64, 48}},
        OperationCase{"CombineConvertsTheSourcePart",
                      [](TLEAD& l) { return l.combine(5, 5, 30, 20, kGreySource, 0, 0, kCombineAdd); },
                      600,
                      {30, 20},
                      QImage::Format_RGB32},
        OperationCase{"ColorResToTwoBits",
                      [](TLEAD& l) { return l.colorRes(2, kPaletteUser, DitherMethod::kFloydSteinberg, 4); },
                      64 * 48,
                      {64, 48}},
        OperationCase{"RotateGrows", [](TLEAD& l) { return l.rotate(4500, 1, 0); }, 64 * 48 + 1, {80, 80}},
        OperationCase{"Intensity", [](TLEAD& l) { return l.intensity(300); }, 64 * 48, {64, 48}},
        OperationCase{"Sharpen", [](TLEAD& l) { return l.sharpen(300); }, 64 * 48, {64, 48}},
        OperationCase{"HistoEqualize", [](TLEAD& l) { return l.histoEqualize(); }, 64 * 48, {64, 48}},
        OperationCase{"FillWidensAGreyPicture",
                      [](TLEAD& l) { return l.fill(qRgb(1, 2, 3)); },
                      64 * 48,
                      {64, 48},
                      QImage::Format_Grayscale8},
        OperationCase{"SetPixelWidensAPalettePicture",
                      [](TLEAD& l) { return l.setPixel(3, 4, qRgb(9, 9, 9)); },
                      64 * 48,
                      {64, 48},
                      QImage::Format_Indexed8},
        OperationCase{"ColorSeparate", [](TLEAD& l) { return l.colorSeparate(2); }, 64 * 48, {64, 48}}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv
