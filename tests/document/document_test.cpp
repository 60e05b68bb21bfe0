// The document's commands in halves (made apart, committed after) against the same commands done in
// place, and its panel file load and save.
#include "document/document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "effects/effects.h"
#include "output/output_store.h"
#include "support/image_compare.h"

namespace pv {
namespace {

QImage Ramp(int index, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = x * 255 / (width - 1);
      picture.setPixel(x, y, qRgb(v, (v + index * 37 + y) % 256, 255 - v));
    }
  return picture;
}

// n output frames made from ramps, as the creation stores them.
void Fill(Document& doc, int n, DitherChoice dither = {}) {
  TLEAD source;
  const TLEAD overlay;
  for (int i = 0; i < n; ++i) {
    source.clearBitmapList();
    source.setBitmap(Ramp(i, doc.Panel.width, doc.Panel.height));
    OutputLists lists = doc.Outputs();
    StoreOutputFrame(lists, source, overlay, doc.OutputCount(), dither);
  }
}

std::vector<QImage> Frames(const TLEAD& list) { return HolderPictures::Of(list).pictures; }

void ExpectSameFrames(const TLEAD& actual, const TLEAD& expected) {
  ASSERT_EQ(actual.bitmapListCount(), expected.bitmapListCount());
  for (int i = 0; i < expected.bitmapListCount(); ++i)
    EXPECT_IMAGES_EQ(actual.bitmapListItem(i), expected.bitmapListItem(i)) << "frame " << i;
  EXPECT_EQ(actual.bitmapListIndex(), expected.bitmapListIndex());
}

TEST(DocumentEffect, MadeApartAndCommittedEqualsTheEffectInPlaceAndCanBeUndone) {
  struct Case {
    int effect, strength;
    DitherMethod dither;
  };
  for (const Case c : {Case{1, 400, DitherMethod::kBurkes}, Case{2, -300, DitherMethod::kOrdered},
                       Case{4, 0, DitherMethod::kJarvis}, Case{6, 0, DitherMethod::kAtkinson},
                       Case{0, 0, DitherMethod::kNearest}}) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect << ", dither " << static_cast<int>(c.dither));
    Document doc, reference;
    Fill(doc, 4);
    Fill(reference, 4);
    doc.LeadCLF.setBitmapListIndex(1);
    doc.LeadMNF.setBitmapListIndex(1);
    const std::vector<QImage> before = Frames(doc.LeadCLF);

    // The in-place route: snapshot, then every frame changed in the lists themselves.
    reference.UndoControl->AddSnapshot(0, 4, &reference.LeadCLF, &reference.LeadMNF);
    OutputLists lists = reference.Outputs();
    ApplyEffectToAllFrames(lists, reference.LeadWk1, c.effect, c.strength, c.dither, {});

    const EffectInput input = doc.EffectInputOf(c.effect, c.strength, c.dither);
    const std::unique_ptr<EffectRun> run = BuildEffectRun(input);
    EXPECT_EQ(Frames(doc.LeadCLF).size(), before.size()) << "the build changes nothing of the document";
    EXPECT_IMAGES_EQ(doc.LeadCLF.bitmapListItem(0), before[0]);
    ASSERT_TRUE(doc.CommitEffect(*run));
    ExpectSameFrames(doc.LeadCLF, reference.LeadCLF);
    ExpectSameFrames(doc.LeadMNF, reference.LeadMNF);
    EXPECT_IMAGES_EQ(doc.LeadGrWk.bitmap(), reference.LeadGrWk.bitmap());
    EXPECT_EQ(doc.UndoControl->SnapshotCount(), 1);

    doc.UndoControl->UndoLast(&doc.LeadCLF, &doc.LeadMNF);
    for (int i = 0; i < 4; ++i) EXPECT_IMAGES_EQ(doc.LeadCLF.bitmapListItem(i), before[static_cast<std::size_t>(i)]);
  }
}

TEST(DocumentEffect, WithoutOutputFramesNothingIsCommitted) {
  Document doc;
  EffectRun run;
  EXPECT_FALSE(doc.CommitEffect(run));
  EXPECT_FALSE(doc.ApplyEffectToAll(1, 100, DitherChoice{}));
  EXPECT_EQ(doc.UndoControl->SnapshotCount(), 0);
}

TEST(DocumentPanelFile, SavedFramesLoadBackWithTheColourCode) {
  QTemporaryDir dir;
  Document saved;
  Fill(saved, 3, DitherMethod::kNearest);
  saved.MonoColorCode = 27;
  const QString path = dir.filePath(QStringLiteral("three.qla"));
  ASSERT_EQ(saved.Save(path), 0);
  EXPECT_FALSE(saved.LeadGrWk.hasBitmapList());
  EXPECT_EQ(saved.FileControl->FileName, path);

  Document loaded;
  Fill(loaded, 1);
  loaded.UndoControl->AddSnapshot(0, 1, &loaded.LeadCLF, &loaded.LeadMNF);
  int next = 0;
  ASSERT_EQ(loaded.Load(path, 1, &next), 0);
  EXPECT_EQ(next, 4);
  EXPECT_EQ(loaded.UndoControl->SnapshotCount(), 0);
  EXPECT_EQ(loaded.MonoColorCode, 27);
  ASSERT_EQ(loaded.OutputCount(), 4);
  EXPECT_EQ(loaded.LeadCLF.bitmapListCount(), 4);
  // The mono frames come back as they were saved (levels), shown in the file's colour.
  TLEAD expected;
  HolderPictures::Of(saved.LeadMNF).Into(expected);
  for (int i = 0; i < 3; ++i) {
    const QImage back = loaded.LeadMNF.bitmapListItem(i + 1);
    const QImage original = expected.bitmapListItem(i);
    ASSERT_EQ(back.size(), original.size());
    for (int y = 0; y < back.height(); y += 7)
      for (int x = 0; x < back.width(); x += 5)
        EXPECT_EQ(back.pixelIndex(x, y), original.pixelIndex(x, y)) << i << " at " << x << "," << y;
  }
}

TEST(DocumentPanelFile, OpeningGivesTheFramesThatFitAndClearsTheHistory) {
  QTemporaryDir dir;
  Document saved;
  Fill(saved, 5);
  const QString path = dir.filePath(QStringLiteral("five.qla"));
  ASSERT_EQ(saved.Save(path), 0);

  struct Case {
    const char* name;
    QString file;
    int outputFrames;
    int error, frames;
    LoadFailure why;
  };
  const QString empty = dir.filePath(QStringLiteral("empty.qla"));
  {
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("la");  // no frame count
  }
  const Case cases[] = {
      {"room for all", path, 0, 0, 5, LoadFailure::kNone},
      {"room for two", path, kMaxOutputFrames - 2, 0, 2, LoadFailure::kNone},
      {"missing", dir.filePath(QStringLiteral("none.qla")), 1, kErrorNotLoaded, 0, LoadFailure::kMissing},
      {"without frames", empty, 1, kErrorNotLoaded, 0, LoadFailure::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    Fill(doc, c.outputFrames);
    if (c.outputFrames > 0) doc.UndoControl->AddSnapshot(0, 1, &doc.LeadCLF, &doc.LeadMNF);
    int frames = -1;
    LoadFailure why = LoadFailure::kNone;
    EXPECT_EQ(doc.OpenPanelFile(c.file, &frames, &why), c.error);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(doc.UndoControl->SnapshotCount(), 0);
    EXPECT_EQ(doc.OutputCount(), c.outputFrames);
  }
}

}  // namespace
}  // namespace pv
