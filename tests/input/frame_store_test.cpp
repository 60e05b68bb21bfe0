#include "input/frame_store.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using pv::TFrameControl;
using pv::TFrameData;
using pv::TLEAD;

// Every frame is a 1 x 1 picture that names its file and its file-local frame number.
QRgb FrameMark(int fileId, int local) { return qRgb(fileId, local / 256, local % 256); }

// A fake loader. Movies (any name not ending in a still extension) append their frames to the
// holder's list; stills become the holder's one picture. Every call is recorded.
class FakeSource : public pv::PictureSource {
 public:
  struct Load {
    QString fileName;
    int firstFrame;
    int frameCount;
  };

  void AddFile(const QString& name, int frames) {
    frames_[name] = frames;
    ids_[name] = static_cast<int>(ids_.size()) + 1;
  }
  int IdOf(const QString& name) const { return ids_.value(name); }

  int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override {
    loads.push_back({fileName, firstFrame, frameCount});
    if (failing.contains(fileName)) return 0;
    const int total = frames_.value(fileName);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"png" || ext == u"jpg" || ext == u"bmp") {
      QImage picture(1, 1, QImage::Format_RGB32);
      picture.setPixel(0, 0, FrameMark(IdOf(fileName), 0));
      control.clearBitmapList();
      control.setBitmap(picture);
      return 1;
    }
    control.clearBitmapList();
    int n = 0;
    for (int local = firstFrame - 1; local < total && n < frameCount; ++local, ++n) {
      QImage frame(1, 1, QImage::Format_RGB32);
      frame.setPixel(0, 0, FrameMark(IdOf(fileName), local));
      control.insertBitmapListItem(-1, frame);
    }
    return n;
  }

  int FrameCountOf(const QString& fileName) override {
    countQueries.push_back(fileName);
    return frames_.value(fileName);
  }

  std::vector<Load> loads;
  QStringList countQueries;
  QSet<QString> failing;

 private:
  QHash<QString, int> frames_;
  QHash<QString, int> ids_;
};

class FrameStoreTest : public ::testing::Test {
 protected:
  // Registers a file with its frame count (stills need 1 only for the fake's bookkeeping).
  QString File(const QString& name, int frames) {
    source.AddFile(name, frames);
    return name;
  }

  std::vector<QString> Order() const {
    std::vector<QString> names;
    for (TFrameData* f = store.Head(); f; f = f->Next) names.push_back(f->FileName);
    return names;
  }
  std::vector<int> FirstFrames() const {
    std::vector<int> firsts;
    for (TFrameData* f = store.Head(); f; f = f->Next) firsts.push_back(f->FirstFrame);
    return firsts;
  }
  // The frame that SelectFrame(n) gives, as the mark of its picture.
  QRgb Selected(int n) { return store.SelectFrame(n).pixel(0, 0) | 0xFF000000u; }

  // Checks the chain's links both ways and the numbering against TotalFrames.
  void ExpectConsistentChain() const {
    int first = 0;
    TFrameData* prev = nullptr;
    for (TFrameData* f = store.Head(); f; prev = f, f = f->Next) {
      EXPECT_EQ(f->Prev, prev);
      EXPECT_EQ(f->FirstFrame, first) << f->FileName.toStdString();
      first += f->FrameCount;
    }
    EXPECT_EQ(store.Tail(), prev);
    EXPECT_EQ(store.TotalFrames(), first);
  }

  FakeSource source;
  TFrameControl store{source};
};

TEST_F(FrameStoreTest, MovieWindowsOfHundredFramesAreLoadedOnlyWhenLeft) {
  store.InsertAfter(File(u"movie.avi"_s, 250), 100);
  ASSERT_EQ(source.loads.size(), 1u);
  EXPECT_EQ(source.loads[0].firstFrame, 1);
  EXPECT_EQ(source.loads[0].frameCount, 100);
  EXPECT_EQ(store.TotalFrames(), 250);
  const int id = source.IdOf(u"movie.avi"_s);

  for (int n : {0, 57, 99, 3}) EXPECT_EQ(Selected(n), FrameMark(id, n));
  EXPECT_EQ(source.loads.size(), 1u) << "a step inside the window only changes the list index";
  EXPECT_EQ(store.CurrentFrame(), 3);

  EXPECT_EQ(Selected(100), FrameMark(id, 100));
  ASSERT_EQ(source.loads.size(), 2u);
  EXPECT_EQ(source.loads[1].firstFrame, 101);
  EXPECT_EQ(store.Current()->WindowStart, 100);
  EXPECT_EQ(store.Current()->Lead->bitmapListCount(), 100);

  EXPECT_EQ(Selected(249), FrameMark(id, 249));
  ASSERT_EQ(source.loads.size(), 3u);
  EXPECT_EQ(source.loads[2].firstFrame, 201);
  EXPECT_EQ(store.Current()->Lead->bitmapListCount(), 50);
  EXPECT_EQ(store.Current()->Lead->bitmapListIndex(), 49);

  EXPECT_EQ(Selected(200), FrameMark(id, 200));
  EXPECT_EQ(source.loads.size(), 3u);
  EXPECT_EQ(Selected(199), FrameMark(id, 199));
  ASSERT_EQ(source.loads.size(), 4u);
  EXPECT_EQ(source.loads[3].firstFrame, 101);
  EXPECT_EQ(store.Current()->WindowStart, 100);
}

TEST_F(FrameStoreTest, OnlyTheCurrentFileHoldsMovieFramesAndStillsKeepTheirPicture) {
  store.InsertAfter(File(u"a.avi"_s, 150), 100);
  store.InsertAfter(File(u"b.jpg"_s, 1), 100);
  store.InsertAfter(File(u"c.avi"_s, 20), 100);
  TFrameData* a = store.Head();
  TFrameData* b = a->Next;
  TFrameData* c = b->Next;
  EXPECT_FALSE(a->Lead->hasBitmapList()) << "inserting released the old current file's window";
  EXPECT_TRUE(b->Lead->hasBitmap()) << "a still picture keeps its picture";
  EXPECT_EQ(c->Lead->bitmapListCount(), 20);

  const size_t loads = source.loads.size();
  EXPECT_EQ(Selected(120), FrameMark(source.IdOf(u"a.avi"_s), 120));
  EXPECT_EQ(source.loads.size(), loads + 1);
  EXPECT_EQ(source.loads.back().firstFrame, 101) << "a file that becomes current reads the window of n";
  EXPECT_EQ(store.Current(), a);
  EXPECT_FALSE(c->Lead->hasBitmapList());
  EXPECT_EQ(a->Lead->bitmapListCount(), 50);

  EXPECT_EQ(Selected(150), FrameMark(source.IdOf(u"b.jpg"_s), 0));
  EXPECT_EQ(source.loads.size(), loads + 2) << "every time a file becomes current it is read again";
  EXPECT_FALSE(a->Lead->hasBitmapList());
  ExpectConsistentChain();
}

TEST_F(FrameStoreTest, FileCreationCountsFramesByExtension) {
  store.InsertAfter(File(u"/p/x.JPG"_s, 7), 100);
  store.InsertAfter(File(u"/p/y.Bmp"_s, 7), 100);
  EXPECT_TRUE(source.countQueries.isEmpty()) << "jpg and bmp are one frame without asking";
  store.InsertAfter(File(u"/p/z.PNG"_s, 1), 100);
  store.InsertAfter(File(u"/p/w.gif"_s, 4), 100);
  EXPECT_EQ(source.countQueries, QStringList({u"/p/z.PNG"_s, u"/p/w.gif"_s}));

  std::vector<int> counts;
  std::vector<bool> png;
  for (TFrameData* f = store.Head(); f; f = f->Next) {
    counts.push_back(f->FrameCount);
    png.push_back(f->IsPng);
    EXPECT_EQ(f->WindowStart, 0);
  }
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 4}));
  EXPECT_EQ(png, (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(store.Tail()->Scale, 100);
}

TEST_F(FrameStoreTest, InsertingBeforeTheFirstAndAfterTheLastFile) {
  store.InsertAfter(File(u"a.avi"_s, 3), 100);
  store.InsertAfter(File(u"b.avi"_s, 1), 110);
  store.InsertAfter(File(u"c.avi"_s, 5), 120);
  store.SelectFrame(0);

  store.InsertBefore(File(u"d.avi"_s, 2), 130);
  EXPECT_EQ(store.Head()->FileName, u"d.avi"_s);
  EXPECT_EQ(store.Current(), store.Head());
  EXPECT_EQ(store.Head()->Scale, 130);
  EXPECT_EQ(FirstFrames(), (std::vector<int>{0, 2, 5, 6}));
  EXPECT_EQ(store.CurrentFrame(), 0);
  ExpectConsistentChain();

  store.SelectFrame(store.TotalFrames() - 1);
  const int oldTotal = store.TotalFrames();
  store.InsertAfter(File(u"e.avi"_s, 4), 140);
  EXPECT_EQ(store.Tail()->FileName, u"e.avi"_s);
  EXPECT_EQ(store.Tail()->FirstFrame, oldTotal);
  EXPECT_EQ(store.CurrentFrame(), oldTotal);
  EXPECT_EQ(Selected(oldTotal), FrameMark(source.IdOf(u"e.avi"_s), 0));
  ExpectConsistentChain();

  // In the middle: after b, before c.
  store.SelectFrame(5);
  store.InsertAfter(File(u"f.avi"_s, 2), 100);
  EXPECT_EQ(Order(),
            (std::vector<QString>{u"d.avi"_s, u"a.avi"_s, u"b.avi"_s, u"f.avi"_s, u"c.avi"_s, u"e.avi"_s}));
  EXPECT_EQ(store.CurrentFrame(), 6);
  ExpectConsistentChain();
}

TEST_F(FrameStoreTest, RepeatedInsertionsKeepOrReverseTheirOrder) {
  store.InsertAfter(File(u"old.avi"_s, 2), 100);
  for (const char* name : {"1.avi", "2.avi", "3.avi"})
    store.InsertAfter(File(QString::fromLatin1(name), 1), 100);
  EXPECT_EQ(Order(), (std::vector<QString>{u"old.avi"_s, u"1.avi"_s, u"2.avi"_s, u"3.avi"_s}));

  store.SelectFrame(0);
  for (const char* name : {"x.avi", "y.avi", "z.avi"})
    store.InsertBefore(File(QString::fromLatin1(name), 1), 100);
  EXPECT_EQ(Order(), (std::vector<QString>{u"z.avi"_s, u"y.avi"_s, u"x.avi"_s, u"old.avi"_s, u"1.avi"_s,
                                           u"2.avi"_s, u"3.avi"_s}));
  ExpectConsistentChain();
}

TEST_F(FrameStoreTest, DeletingFiles) {
  store.InsertAfter(File(u"a.avi"_s, 3), 100);
  store.InsertAfter(File(u"b.avi"_s, 120), 100);
  store.InsertAfter(File(u"c.avi"_s, 5), 100);
  store.InsertAfter(File(u"d.avi"_s, 2), 100);

  // The last file: its predecessor becomes current with its first window.
  store.SelectFrame(store.TotalFrames() - 1);
  const int frame = store.CurrentFrame();
  store.DeleteCurrent();
  EXPECT_EQ(store.Current()->FileName, u"c.avi"_s);
  EXPECT_EQ(store.Tail(), store.Current());
  EXPECT_EQ(source.loads.back().fileName, u"c.avi"_s);
  EXPECT_EQ(source.loads.back().firstFrame, 1);
  EXPECT_EQ(store.CurrentFrame(), frame) << "the caller shows the frame its number now names";
  ExpectConsistentChain();

  // A middle file: its successor becomes current and moves down.
  store.SelectFrame(110);
  EXPECT_EQ(store.Current()->WindowStart, 100);
  store.DeleteCurrent();
  EXPECT_EQ(store.Current()->FileName, u"c.avi"_s);
  EXPECT_EQ(store.Current()->FirstFrame, 3);
  EXPECT_EQ(Order(), (std::vector<QString>{u"a.avi"_s, u"c.avi"_s}));
  ExpectConsistentChain();

  // The first file: the next becomes Head.
  store.SelectFrame(0);
  store.DeleteCurrent();
  EXPECT_EQ(store.Head(), store.Current());
  EXPECT_EQ(store.Head()->Prev, nullptr);
  ExpectConsistentChain();

  // The only file: the store is empty and CurrentFrame stays.
  store.SelectFrame(4);
  store.DeleteCurrent();
  EXPECT_EQ(store.Head(), nullptr);
  EXPECT_EQ(store.Tail(), nullptr);
  EXPECT_EQ(store.Current(), nullptr);
  EXPECT_EQ(store.TotalFrames(), 0);
  EXPECT_EQ(store.CurrentFrame(), 4);

  // An empty store is safe to use.
  store.DeleteCurrent();
  EXPECT_FALSE(store.SelectFrame(0).hasBitmap());
  EXPECT_EQ(store.FindFile(1), nullptr);
  EXPECT_TRUE(store.CurrentFileName().isEmpty());
}

TEST_F(FrameStoreTest, SelectingOutsideTheSequenceChangesNothing) {
  store.InsertAfter(File(u"a.avi"_s, 130), 100);
  store.InsertAfter(File(u"b.avi"_s, 4), 100);
  store.SelectFrame(120);
  const size_t loads = source.loads.size();
  for (int n : {store.TotalFrames(), store.TotalFrames() + 5, -1}) {
    TLEAD& lead = store.SelectFrame(n);
    EXPECT_EQ(&lead, store.Head()->Lead.get()) << n;
    EXPECT_EQ(store.Current(), store.Head());
    EXPECT_EQ(store.CurrentFrame(), 120);
    EXPECT_EQ(lead.bitmapListIndex(), 20);
  }
  EXPECT_EQ(source.loads.size(), loads);
  EXPECT_EQ(store.CurrentFileName(), u"a.avi"_s);
}

TEST_F(FrameStoreTest, FindFileByOneBasedFrameNumber) {
  store.InsertAfter(File(u"a.avi"_s, 3), 100);
  store.InsertAfter(File(u"b.jpg"_s, 1), 100);
  store.InsertAfter(File(u"c.avi"_s, 5), 100);
  const struct {
    int number;
    const char* file;
  } cases[] = {{1, "a.avi"}, {3, "a.avi"},  {4, "b.jpg"},   {5, "c.avi"},
               {9, "c.avi"}, {10, "c.avi"}, {1000, "c.avi"}};
  for (const auto& c : cases) {
    ASSERT_NE(store.FindFile(c.number), nullptr);
    EXPECT_EQ(store.FindFile(c.number)->FileName, QString::fromLatin1(c.file)) << c.number;
  }
}

TEST_F(FrameStoreTest, FindFileBeyondASingleFileGivesThatFile) {
  store.InsertAfter(File(u"only.avi"_s, 3), 100);
  EXPECT_EQ(store.FindFile(1), store.Head());
  EXPECT_EQ(store.FindFile(50), store.Head());
}

TEST_F(FrameStoreTest, AFileWithoutFramesIsPassedOver) {
  store.InsertAfter(File(u"a.avi"_s, 3), 100);
  store.InsertAfter(File(u"empty.avi"_s, 0), 100);
  EXPECT_EQ(store.Current()->FileName, u"empty.avi"_s);
  EXPECT_EQ(store.CurrentFrame(), 3);
  store.InsertAfter(File(u"c.avi"_s, 5), 100);
  EXPECT_EQ(source.loads.size(), 2u) << "a file without frames is not read";
  ExpectConsistentChain();

  EXPECT_EQ(store.FindFile(4)->FileName, u"c.avi"_s);
  store.SelectFrame(0);
  EXPECT_EQ(Selected(3), FrameMark(source.IdOf(u"c.avi"_s), 0));
  EXPECT_EQ(store.Current()->FileName, u"c.avi"_s);
}

TEST_F(FrameStoreTest, AFailedPngLoadLeavesAnEmptyList) {
  store.InsertAfter(File(u"pic.png"_s, 1), 100);
  store.InsertAfter(File(u"pic.jpg"_s, 1), 100);
  store.InsertAfter(File(u"m.avi"_s, 3), 100);
  TFrameData* png = store.Head();
  TFrameData* jpg = png->Next;
  ASSERT_TRUE(png->Lead->hasBitmap());
  ASSERT_TRUE(jpg->Lead->hasBitmap());

  source.failing = {u"pic.png"_s, u"pic.jpg"_s};
  store.SelectFrame(0);
  EXPECT_FALSE(png->Lead->hasBitmapList()) << "the PNG's old picture is dropped";
  store.SelectFrame(1);
  EXPECT_TRUE(jpg->Lead->hasBitmap()) << "other types keep what the failed load left";
  EXPECT_EQ(store.TotalFrames(), 5) << "files that fail to load stay in the chain";
}

TEST_F(FrameStoreTest, ClearEmptiesTheStore) {
  store.InsertAfter(File(u"a.avi"_s, 3), 100);
  store.InsertAfter(File(u"b.avi"_s, 3), 100);
  store.SelectFrame(4);
  store.Clear();
  EXPECT_EQ(store.Head(), nullptr);
  EXPECT_EQ(store.Current(), nullptr);
  EXPECT_EQ(store.TotalFrames(), 0);
  EXPECT_EQ(store.CurrentFrame(), 0);
  store.InsertBefore(File(u"c.avi"_s, 2), 100);
  EXPECT_EQ(store.Head(), store.Tail());
  ExpectConsistentChain();
}

TEST(FrameStoreDefaultSource, ReadsThroughTheLoader) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = QDir(dir.path()).filePath(QStringLiteral("one.bmp"));
  QImage picture(5, 3, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  ASSERT_TRUE(picture.save(name, "BMP"));

  TFrameControl store;
  store.InsertAfter(name, 100);
  EXPECT_EQ(store.TotalFrames(), 1);
  TLEAD& lead = store.SelectFrame(0);
  EXPECT_EQ(lead.srcWidth(), 5);
  EXPECT_EQ(lead.pixel(4, 2), 0x0A141Eu);
}

}  // namespace
