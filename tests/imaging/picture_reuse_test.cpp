// Pictures made while spares are offered take the memory of a spare that fits and that nothing
// else shares, on the offering thread only; the memory lives as long as the picture that took it.
#include "imaging/picture_reuse.h"
#include "imaging/picture_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace pv {
namespace {

constexpr qsizetype kSlack = 128;

// Pictures of at least a megabyte: those made reusable.
QImage Large(int height, uchar fill) {
  QImage picture = NewPictureWithSlack(1024, height, QImage::Format_RGB888, kSlack);
  if (!picture.isNull()) std::memset(picture.bits(), fill, static_cast<std::size_t>(picture.sizeInBytes()));
  return picture;
}

TEST(PictureReuse, APictureTakesTheSmallestSpareThatFitsAndNothingElseShares) {
  struct Case {
    const char* what;
    int spareHeight;  // rows of the spare (1024 dots a row)
    bool shared;      // a copy of the spare is held elsewhere
    bool foreign;     // the spare is a plain QImage, not made reusable
    bool taken;
  };
  const Case cases[] = {
      {"the same size", 512, false, false, true},  {"a larger one", 600, false, false, true},
      {"too small", 500, false, false, false},     {"shared", 512, true, false, false},
      {"made elsewhere", 512, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage spare = c.foreign ? QImage(1024, c.spareHeight, QImage::Format_RGB888) : Large(c.spareHeight, 7);
    ASSERT_FALSE(spare.isNull());
    const QImage copy = c.shared ? spare : QImage();
    const uchar* spareBits = spare.constBits();
    QImage made;
    {
      std::vector<QImage> spares;
      spares.push_back(std::move(spare));
      const PictureReuse reuse(std::move(spares));
      made = Large(512, 9);
      EXPECT_EQ(reuse.taken(), c.taken ? 1 : 0);
    }
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.constBits() == spareBits, c.taken);
    // The memory is the picture's own now: written whole (with its slack) and read back after the
    // spare and the reuse have gone.
    std::memset(made.bits(), 3, static_cast<std::size_t>(made.sizeInBytes() + kSlack));
    EXPECT_EQ(made.constScanLine(511)[1023 * 3 + 2], 3);
    if (c.shared) {
      EXPECT_EQ(copy.constScanLine(0)[0], 7) << "the shared spare is left as it was";
    }
  }
}

TEST(PictureReuse, SparesGoToTheirOwnThreadOnlyAndTheSmallestFirst) {
  std::vector<QImage> spares;
  spares.push_back(Large(700, 1));
  spares.push_back(Large(512, 1));
  const uchar* larger = spares[0].constBits();
  const uchar* exact = spares[1].constBits();
  const PictureReuse reuse(std::move(spares));

  const uchar* elsewhere = nullptr;
  std::thread([&] { elsewhere = Large(512, 2).constBits(); }).join();
  EXPECT_NE(elsewhere, exact);
  EXPECT_NE(elsewhere, larger);
  EXPECT_EQ(reuse.taken(), 0);

  const QImage first = Large(512, 2);
  const QImage second = Large(512, 2);
  const QImage third = Large(512, 2);
  EXPECT_EQ(first.constBits(), exact);
  EXPECT_EQ(second.constBits(), larger);
  EXPECT_NE(third.constBits(), exact);
  EXPECT_EQ(reuse.taken(), 2);
  {
    // An inner reuse stands in for the outer one while it lives.
    std::vector<QImage> inner;
    inner.push_back(Large(512, 4));
    const uchar* innerBits = inner[0].constBits();
    const PictureReuse nested(std::move(inner));
    EXPECT_EQ(Large(512, 5).constBits(), innerBits);
  }
}

}  // namespace
}  // namespace pv
