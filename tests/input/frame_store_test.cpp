/*
 * Drives the frame store, a chain of files numbered as one sequence of frames, with fake sources
 * that record what is read. A fake frame is one pixel whose colour tells its file and frame, so a
 * selected picture proves which frame was read. The first half runs on one thread and counts loads
 * as windows of frames come and go. The second half turns read-ahead on and uses a gate to hold
 * the worker, so a test can act while a read is under way; the gate must open again before
 * anything waits for the worker.
 */
#include "input/frame_store.h"
#include "input/memory_tuning.h"
#include "input/read_stop.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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
    // Ids start at 1 in order of registration: the right side is evaluated before ids_[name] adds
    // the key, so the size does not count the new file yet.
    ids_[name] = static_cast<int>(ids_.size()) + 1;
  }
  int IdOf(const QString& name) const { return ids_.value(name); }

  int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override {
    loads.push_back({fileName, firstFrame, frameCount});
    // Returns before the holder is touched, so whatever it held stays; the test of failed PNG and
    // JPG loads depends on this.
    if (failing.contains(fileName)) return 0;
    const int total = frames_.value(fileName);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // Still names ignore firstFrame and give one picture; .gif is not among them and so takes the
    // movie path.
    if (ext == u"png" || ext == u"jpg" || ext == u"bmp") {
      QImage picture(1, 1, QImage::Format_RGB32);
      picture.setPixel(0, 0, FrameMark(IdOf(fileName), 0));
      control.clearBitmapList();
      control.setBitmap(picture);
      return 1;
    }
    control.clearBitmapList();
    int n = 0;
    // firstFrame counts from 1 and local from 0. The loop ends at the file's end or after
    // frameCount frames, so asking for 100 frames from 201 of a 250-frame file returns 50.
    for (int local = firstFrame - 1; local < total && n < frameCount; ++local, ++n) {
      if (local >= brokenFrom.value(fileName, total)) return 0;  // keeps the frames before, as the loader does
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
  // A file without an entry gives a default QSize, for which the store uses its full window of 100
  // frames.
  QSize FrameSizeOf(const QString& fileName) override { return sizes.value(fileName); }

  std::vector<Load> loads;
  QHash<QString, QSize> sizes;  // what FrameSizeOf tells (nothing by default)
  QStringList countQueries;
  QSet<QString> failing;
  QHash<QString, int> brokenFrom;  // file-local frame from which a movie's frames do not decode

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
    // first is the running sum of the frame counts, which is what each file's FirstFrame must
    // equal. After the loop prev is the last file seen, or null for an empty chain, and must be
    // the Tail.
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
  // Declared after source, which it reads from, so it is destroyed before it.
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

  // Leaving the window by one frame loads the next. Windows start at multiples of 100 within the
  // file, and the loader is asked for frame 101 because it counts from 1.
  EXPECT_EQ(Selected(100), FrameMark(id, 100));
  ASSERT_EQ(source.loads.size(), 2u);
  EXPECT_EQ(source.loads[1].firstFrame, 101);
  EXPECT_EQ(store.Current()->WindowStart, 100);
  EXPECT_EQ(store.Current()->Lead->bitmapListCount(), 100);

  EXPECT_EQ(Selected(249), FrameMark(id, 249));
  ASSERT_EQ(source.loads.size(), 3u);
  // 249 falls in the window starting at 200, which holds the 50 frames left; its list index is 249
  // - 200 = 49.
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

TEST_F(FrameStoreTest, AWindowReadAwayFromTheStoreSelectsAsASynchronousRead) {
  const QString a = File(u"a.avi"_s, 250), b = File(u"b.avi"_s, 30), still = File(u"c.png"_s, 1);
  store.InsertAfter(a, 100);
  store.InsertAfter(b, 100);
  store.InsertAfter(still, 100);
  // Frames that need no read: in the current window, a still, outside the sequence.
  store.SelectFrame(0);
  for (int n : {0, 99, 280, -1, 281}) EXPECT_FALSE(store.WindowToRead(n)) << n;

  // Across windows and files, the last window short and one that breaks off early.
  source.brokenFrom[a] = 210;
  // With decoding broken from 210, the window from 200 keeps 10 frames, 200 to 209, so 205 loads
  // and 249 does not.
  for (int n : {249, 120, 260, 5, 205}) {
    // Three steps: WindowToRead describes the read, ReadWindow does it from the source without the
    // store, and TakeWindow puts the pictures in and makes n the current frame. The load count
    // shows that neither TakeWindow nor the later selection reads the file.
    std::optional<pv::WindowRead> read = store.WindowToRead(n);
    ASSERT_TRUE(read) << n;
    const std::size_t loads = source.loads.size();
    pv::ReadWindow(source, *read);
    ASSERT_TRUE(store.TakeWindow(std::move(*read)));
    EXPECT_EQ(source.loads.size(), loads + 1) << "the window is read once, away from the store";
    EXPECT_EQ(store.CurrentFrame(), n);
    EXPECT_EQ(store.SelectedFrameLoaded(), n < 210 || n >= 250) << n;
    if (store.SelectedFrameLoaded()) {
      // Ids follow the order of the File calls above, so a.avi is 1 and b.avi is 2; b.avi starts
      // at frame 250.
      EXPECT_EQ(Selected(n), n < 250 ? FrameMark(1, n) : FrameMark(2, n - 250));
    }
    EXPECT_EQ(source.loads.size(), loads + 1) << "selecting the frame reads nothing more";
  }
  ExpectConsistentChain();

  // A change of the chain in between: the pictures are refused and the store keeps its window.
  for (const std::function<void()>& change : std::vector<std::function<void()>>{
           [&] { store.DeleteCurrent(); }, [&] { store.InsertAfter(still, 100); }, [&] { store.Clear(); }}) {
    // A fresh chain for each change. The window from 200 is read first and the chain changed
    // after, so the pictures arrive for a chain that is no longer the one they were read for.
    store.Clear();
    store.InsertAfter(a, 100);
    std::optional<pv::WindowRead> read = store.WindowToRead(249);
    ASSERT_TRUE(read);
    pv::ReadWindow(source, *read);
    change();
    EXPECT_FALSE(store.TakeWindow(std::move(*read)));
    if (store.Current() != nullptr) {
      EXPECT_NE(store.Current()->WindowStart, 200);
    }
  }
}

TEST(FrameStoreWindow, LargePicturesHaveShorterWindows) {
  struct Case {
    QSize size;
    int frames;
  };
  // Lengths fall as the picture grows but stay at one or more, so even 16000 x 16000 can be read;
  // an unknown size, the empty {}, gets the full 100.
  for (const Case& c : {Case{{}, 100}, Case{{1, 1}, 100}, Case{{640, 480}, 100}, Case{{1920, 1080}, 16},
                        Case{{3840, 2160}, 12}, Case{{7680, 4320}, 5}, Case{{8192, 8192}, 2}, Case{{16000, 16000}, 1}}) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
    EXPECT_EQ(TFrameControl::WindowFramesFor(c.size), c.frames);
  }
}

TEST_F(FrameStoreTest, AMovieOfLargeFramesIsReadInShorterWindows) {
  const QString movie = File(u"big.mp4"_s, 30);
  source.sizes[movie] = {3840, 2160};  // twelve frames a window
  store.InsertAfter(movie, 100);
  ASSERT_EQ(source.loads.size(), 1u);
  EXPECT_EQ(source.loads[0].frameCount, 12);
  EXPECT_EQ(store.Current()->WindowFrames, 12);
  const int id = source.IdOf(movie);
  for (int n = 0; n < 30; ++n) ASSERT_EQ(Selected(n), FrameMark(id, n)) << n;
  ASSERT_EQ(source.loads.size(), 3u);
  // 30 frames in windows of 12 start at 0, 12 and 24, read as frames 1, 13 and 25; the last window
  // holds 6.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(source.loads[i].firstFrame, 1 + 12 * static_cast<int>(i));
  EXPECT_EQ(store.Current()->WindowStart, 24);
  EXPECT_EQ(store.Current()->Lead->bitmapListCount(), 6);
  EXPECT_EQ(Selected(13), FrameMark(id, 13));
  EXPECT_EQ(store.Current()->WindowStart, 12);

  // A file prepared away from the store takes its window length along.
  const pv::PreparedFile prepared = pv::PrepareFile(source, movie, 30, true);
  EXPECT_EQ(prepared.windowFrames, 12);
  EXPECT_EQ(prepared.pictures.size(), 12u);
  store.InsertPrepared(pv::PrepareFile(source, movie, 30, true), 100, true);
  EXPECT_EQ(store.Current()->WindowFrames, 12);
  // Frame 12 of the new file is the first outside the prepared pictures, so this selection makes
  // the store read a further window with the length that came along.
  EXPECT_EQ(Selected(store.Current()->FirstFrame + 12), FrameMark(id, 12));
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
  // a.avi is the first file, so frame 120 is also its local frame. The window starts at 100, the
  // load asks for frame 101, and 150 - 100 = 50 frames are held.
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
  // The registered count of 7 is a decoy: had the store asked for it, the counts below would show
  // 7 instead of 1.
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
  // Frame 5 is the one frame of b.avi, after d.avi (0 and 1) and a.avi (2 to 4); the inserted file
  // therefore starts at 6.
  store.InsertAfter(File(u"f.avi"_s, 2), 100);
  EXPECT_EQ(Order(),
            (std::vector<QString>{u"d.avi"_s, u"a.avi"_s, u"b.avi"_s, u"f.avi"_s, u"c.avi"_s, u"e.avi"_s}));
  EXPECT_EQ(store.CurrentFrame(), 6);
  ExpectConsistentChain();
}

// Inserting makes the new file current, and the next insertion is placed relative to it:
// InsertAfter in a loop keeps the order of the names and InsertBefore reverses it.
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
  // This is 129, the last of 130 frames. Deleting the two-frame d.avi leaves 128, so the kept
  // number is past the end until another frame is selected.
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
  // b.avi covers 3 to 122, so frame 110 is its local frame 107, in the window from 100. Its
  // removal moves c.avi from 123 to 3.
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
  // The call still returns a holder, that of the current file, with its window, list index (120 -
  // 100 = 20) and frame number as they were.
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
  // Numbers here count from 1, unlike SelectFrame's: 3 is the last frame of a.avi, 4 the still, 5
  // to 9 c.avi. Beyond the end the last file is given instead of null.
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
  // empty.avi and c.avi both start at frame 3, since a count of 0 does not move the numbering. A
  // lookup must therefore go by the frames a file covers, not by an equal FirstFrame.
  store.InsertAfter(File(u"c.avi"_s, 5), 100);
  EXPECT_EQ(source.loads.size(), 2u) << "a file without frames is not read";
  ExpectConsistentChain();

  EXPECT_EQ(store.FindFile(4)->FileName, u"c.avi"_s);
  store.SelectFrame(0);
  EXPECT_EQ(Selected(3), FrameMark(source.IdOf(u"c.avi"_s), 0));
  EXPECT_EQ(store.Current()->FileName, u"c.avi"_s);
}

TEST_F(FrameStoreTest, HugeClaimedFrameCountsStopAtTheLargestFrameNumber) {
  constexpr int kMax = std::numeric_limits<int>::max();
  store.InsertAfter(File(u"a.avi"_s, 3), 100);
  store.InsertAfter(File(u"huge1.avi"_s, kMax - 10), 100);
  // a.avi and huge1.avi use 3 + (kMax - 10) = kMax - 7 frames, so 7 are left for huge2.avi before
  // the total would overflow an int. It goes in before huge1.avi, the current file, and so after
  // a.avi.
  store.InsertBefore(File(u"huge2.avi"_s, kMax - 10), 100);
  EXPECT_EQ(store.TotalFrames(), kMax);
  ExpectConsistentChain();
  EXPECT_EQ(store.Current()->FrameCount, 7) << "the second claim keeps what is left";
  EXPECT_EQ(Order(), (std::vector<QString>{u"a.avi"_s, u"huge2.avi"_s, u"huge1.avi"_s}));
  EXPECT_EQ(store.FindFile(kMax)->FileName, u"huge1.avi"_s);
  // huge1.avi starts at 3 + 7 = 10, which makes frame kMax - 1 its local frame kMax - 11, the last
  // of its kMax - 10 frames.
  EXPECT_EQ(Selected(kMax - 1), FrameMark(source.IdOf(u"huge1.avi"_s), kMax - 11));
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

TEST_F(FrameStoreTest, SelectedFrameLoadedSaysWhetherTheHolderShowsTheFrame) {
  store.InsertAfter(File(u"m.avi"_s, 250), 100);
  store.InsertAfter(File(u"s.jpg"_s, 1), 100);
  source.brokenFrom[u"m.avi"_s] = 130;  // window 100..199 ends after 30 frames, 200..249 holds none
  const int id = source.IdOf(u"m.avi"_s);
  const struct {
    int n;
    bool loaded;
  } cases[] = {{5, true},   {129, true}, {130, false}, {99, true}, {199, false}, {200, false},
               {249, false}, {250, true}, {251, false}, {-1, false}};
  // The answer concerns the frame last asked for, not the current one: after 250 was shown, 251
  // and -1 are outside the 251 frames and give false although the still remains selected.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const QRgb shown = Selected(c.n);
    EXPECT_EQ(store.SelectedFrameLoaded(), c.loaded);
    if (c.loaded && c.n < 250) {
      EXPECT_EQ(shown, FrameMark(id, c.n));
    }
  }
  store.Clear();
  store.SelectFrame(0);
  EXPECT_FALSE(store.SelectedFrameLoaded());
}

TEST_F(FrameStoreTest, ClearEmptiesTheStore) {
  store.InsertAfter(File(u"a.avi"_s, 3), 100);
  store.InsertAfter(File(u"b.avi"_s, 3), 100);
  store.SelectFrame(4);
  store.Clear();
  EXPECT_EQ(store.Head(), nullptr);
  EXPECT_EQ(store.Current(), nullptr);
  EXPECT_EQ(store.TotalFrames(), 0);
  // Clear resets the number to 0, while deleting the only file with DeleteCurrent leaves it as it
  // was.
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

// ---- Read-ahead ---------------------------------------------------------------------------------

// A thread-safe fake movie source. Reads made off the thread that created it are worker reads; a
// closed gate holds them until it is opened.
class ThreadedSource : public pv::PictureSource {
 public:
  static constexpr int kFileId = 7;
  static constexpr int kDelay = 40;

  explicit ThreadedSource(int frames) : frames_(frames) {}

  int LoadPicture(TLEAD& control, const QString&, int firstFrame, int frameCount) override {
    // A read counts as a worker's when it runs on another thread than the one that built the
    // source, so build the source on the thread that calls the store.
    const bool worker = std::this_thread::get_id() != mainThread_;
    {
      std::unique_lock lock(mutex_);
      // Worker reads announce themselves through held_, then sleep until the gate opens; wait
      // releases the mutex meanwhile, so SetGate and WaitForHeldWorker can take it. The lock ends
      // with this block, before the frames are made.
      if (worker) {
        ++held_;
        heldChanged_.notify_all();
        opened_.wait(lock, [this] { return gateOpen_; });
        --held_;
      }
    }
    // Frame 101 belongs to window (101 - 1) / 100 = 1. Counting after the gate means a held worker
    // has no read on record yet, which lets a test see 0 while it waits.
    const int window = (firstFrame - 1) / TFrameControl::kWindowFrames;
    (worker ? workerReads_ : mainReads_)[window].fetch_add(1);
    // Counts reads under way for as long as the object lives, so the early failure return lowers
    // the count too. The loop raises the maximum: compare_exchange_weak reloads seen when it
    // fails, and the loop ends once the stored maximum is at least now.
    struct InFlight {
      std::atomic<int>& n;
      std::atomic<int>& most;
      explicit InFlight(std::atomic<int>& count, std::atomic<int>& max) : n(count), most(max) {
        const int now = ++n;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
      }
      ~InFlight() { --n; }
    };
    // Reads on the creating thread count into these throwaways, so mostWorkersInFlight reflects
    // workers alone.
    std::atomic<int> none{0}, ignored{0};
    InFlight inFlight(worker ? workersInFlight_ : none, worker ? mostWorkersInFlight : ignored);
    control.clearBitmapList();
    int n = 0;
    for (int local = firstFrame - 1; local < frames_ && n < frameCount; ++local, ++n) {
      QImage frame(1, 1, QImage::Format_RGB32);
      frame.setPixel(0, 0, FrameMark(kFileId, local));
      control.insertBitmapListItem(-1, frame);
      if (worker && failWorkerReads && n == 10) return 0;  // fails part-way, keeping 11 frames
    }
    control.setBitmapDelay(kDelay);
    // Looked at once the frames are made: this fake does not break off when told to stop, it
    // records that it was told.
    if (worker && pv::ReadStop::Asked()) workerAskedToStop = true;
    return n;
  }
  int FrameCountOf(const QString&) override { return frames_; }

  void SetGate(bool open) {
    {
      std::lock_guard lock(mutex_);
      gateOpen_ = open;
    }
    // The flag was set under the lock, so a worker about to wait cannot miss the change even
    // though the waking comes after the lock is released.
    opened_.notify_all();
  }
  // Blocks until a worker read has begun and is held by the closed gate.
  void WaitForHeldWorker() {
    std::unique_lock lock(mutex_);
    // The predicate also covers a worker that arrived before this call, whose notification has
    // passed.
    heldChanged_.wait(lock, [this] { return held_ > 0; });
  }
  // Reads of window w (first file-local frame w * 100) on the creating thread / on a worker.
  int MainReads(int w) const { return mainReads_[w].load(); }
  int WorkerReads(int w) const { return workerReads_[w].load(); }

  std::atomic<bool> failWorkerReads{false};
  std::atomic<bool> workerAskedToStop{false};  // a worker's read ended with its ReadStop asked
  std::atomic<int> mostWorkersInFlight{0};

 private:
  const int frames_;
  const std::thread::id mainThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable opened_;
  std::condition_variable heldChanged_;
  bool gateOpen_ = true;
  int held_ = 0;
  // Room for windows 0 to 7, so keep a source to at most 800 frames.
  std::atomic<int> mainReads_[8]{};
  std::atomic<int> workerReads_[8]{};
  std::atomic<int> workersInFlight_{0};
};

class ReadAheadTest : public ::testing::Test {
 protected:
  ReadAheadTest() { store.SetReadAhead(true); }
  // This body runs before the members are destroyed, and the store's destructor joins its worker,
  // which a closed gate would keep waiting without end.
  ~ReadAheadTest() override { source.SetGate(true); }  // never leave a worker held

  // The holder's pixel has no alpha, while FrameMark builds its colour with qRgb, which sets alpha
  // to 255; the or makes them comparable.
  QRgb Selected(int n) { return store.SelectFrame(n).pixel(0, 0) | 0xFF000000u; }
  static QRgb Mark(int local) { return FrameMark(ThreadedSource::kFileId, local); }

  ThreadedSource source{250};
  TFrameControl store{source};
};

TEST_F(ReadAheadTest, SteppingThroughAMovieShowsWhatSynchronousReadsShow) {
  ThreadedSource plainSource(250);
  TFrameControl plain(plainSource);
  ASSERT_FALSE(plain.ReadAhead());
  store.InsertAfter(u"movie.avi"_s, 100);
  plain.InsertAfter(u"movie.avi"_s, 100);

  for (int n = 0; n < 250; ++n) {
    SCOPED_TRACE(n);
    TLEAD& a = store.SelectFrame(n);
    TLEAD& b = plain.SelectFrame(n);
    ASSERT_EQ(a.pixel(0, 0) | 0xFF000000u, Mark(n));
    EXPECT_EQ(a.pixel(0, 0), b.pixel(0, 0));
    EXPECT_EQ(a.bitmapListCount(), b.bitmapListCount());
    EXPECT_EQ(a.bitmapListIndex(), b.bitmapListIndex());
    EXPECT_EQ(a.bitmapDelay(), b.bitmapDelay());
    EXPECT_EQ(store.Current()->WindowStart, plain.Current()->WindowStart);
    for (int k = 0; k < a.bitmapListCount(); k += 17)
      EXPECT_EQ(a.bitmapListItem(k).pixel(0, 0), b.bitmapListItem(k).pixel(0, 0));
  }
  // Window 0 is read on insertion by the calling thread, as nothing could be read ahead yet; 1 and
  // 2 then come from the worker, once each.
  EXPECT_EQ(source.MainReads(0), 1);
  for (int w : {1, 2}) {
    EXPECT_EQ(source.MainReads(w), 0) << w;
    EXPECT_EQ(source.WorkerReads(w), 1) << w;
  }
  EXPECT_EQ(source.WorkerReads(3), 0) << "no window beyond the movie";
  EXPECT_EQ(plainSource.WorkerReads(1) + plainSource.WorkerReads(2), 0) << "off by default";
}

TEST_F(ReadAheadTest, CrossingIntoTheNextWindowTakesTheWorkersPictures) {
  store.InsertAfter(u"movie.avi"_s, 100);
  for (int n = 0; n < 100; ++n) ASSERT_EQ(Selected(n), Mark(n));
  EXPECT_EQ(Selected(100), Mark(100));
  EXPECT_EQ(store.Current()->WindowStart, 100);
  EXPECT_EQ(store.Current()->Lead->bitmapListCount(), 100);
  EXPECT_EQ(source.WorkerReads(1), 1);
  EXPECT_EQ(source.MainReads(1), 0);
  store.FinishReadAhead();
  EXPECT_EQ(source.WorkerReads(2), 1) << "the next window is read ahead in turn";
  EXPECT_EQ(Selected(150), Mark(150));
  EXPECT_EQ(source.MainReads(0) + source.MainReads(1) + source.MainReads(2), 1);
}

TEST_F(ReadAheadTest, AWindowReadStartedTakesTheHeldPicturesAsSparesAndTheWindowIsReadAgainWhenNotTaken) {
  store.InsertAfter(u"movie.avi"_s, 100);
  ASSERT_EQ(Selected(30), Mark(30));
  // Window 100 is held by the read-ahead.
  store.FinishReadAhead();
  // A second reference to the selected picture. The holder gives its list away below, and this
  // copy shows that a picture shared elsewhere keeps its pixels.
  const QImage shown = store.Current()->Lead->bitmap();  // as the view shares it

  std::optional<pv::WindowRead> read = store.StartWindowRead(240);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->windowStart, 200);
  EXPECT_EQ(read->spares.size(), 200u) << "the current window and the one read ahead";
  EXPECT_FALSE(store.Current()->Lead->hasBitmapList());
  EXPECT_EQ(shown.pixel(0, 0) | 0xFF000000u, Mark(30));
  EXPECT_EQ(store.CurrentFrame(), 30);

  // Not taken (dropped or overtaken): the frames of the window held before are read again.
  const int reads = source.MainReads(0);
  // The holder was emptied, so a frame inside the old window costs a read on this thread, where a
  // step inside a held window costs none.
  EXPECT_EQ(Selected(31), Mark(31));
  EXPECT_EQ(source.MainReads(0), reads + 1);

  // Taken: the frame asked for is selected from the pictures read.
  read = store.StartWindowRead(240);
  ASSERT_TRUE(read);
  // ReadWindow runs on this thread here, which is why its load shows up under MainReads.
  pv::ReadWindow(source, *read);
  EXPECT_TRUE(read->spares.empty());
  ASSERT_TRUE(store.TakeWindow(std::move(*read)));
  EXPECT_EQ(store.CurrentFrame(), 240);
  EXPECT_EQ(Selected(249), Mark(249));
  EXPECT_EQ(source.MainReads(2), 1) << "read once, by ReadWindow";
}

TEST_F(ReadAheadTest, AWindowReadStartedWhileTheReadAheadReadsAsksItToStopAndTakesItsPicturesAfter) {
  source.SetGate(false);
  store.InsertAfter(u"movie.avi"_s, 100);
  source.WaitForHeldWorker();  // the read-ahead of window 100 has begun

  std::optional<pv::WindowRead> read = store.StartWindowRead(240);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->spares.size(), 100u) << "the current window";
  // The unfinished read-ahead has no pictures to offer yet, so it travels in stopBefore while the
  // spares are the current window's 100.
  ASSERT_TRUE(read->stopBefore);
  // Opened before ReadWindow: the checks right after that call expect the worker to have ended,
  // which it cannot do at a closed gate.
  source.SetGate(true);
  pv::ReadWindow(source, *read);
  EXPECT_TRUE(source.workerAskedToStop);
  EXPECT_EQ(source.WorkerReads(1), 1);
  EXPECT_EQ(source.MainReads(2), 1);
  ASSERT_TRUE(store.TakeWindow(std::move(*read)));
  EXPECT_EQ(Selected(240), Mark(240));
  EXPECT_EQ(source.WorkerReads(1) + source.MainReads(1), 1) << "the stopped read-ahead is not taken";
}

TEST_F(ReadAheadTest, TheNextWindowIsReadAheadOnlyWhenBothFitTheBudget) {
  EXPECT_EQ(store.ReadAheadBudget(), TFrameControl::DefaultReadAheadBudget());
  EXPECT_EQ(TFrameControl::DefaultReadAheadBudget(), pv::PhysicalMemoryBytes() / 4);
  const qint64 window = 100 * QImage(1, 1, QImage::Format_RGB32).sizeInBytes();
  // A 1 x 1 RGB32 picture is 4 bytes, so a window is 400 and the budgets are 799 and 800. Windows
  // 0 and 1 need 800; window 1 and the last, of 50 frames, need 600 and fit either way.
  for (const qint64 budget : {2 * window - 1, 2 * window}) {
    SCOPED_TRACE(budget);
    ThreadedSource counted(250);
    TFrameControl s(counted);
    s.SetReadAhead(true);
    s.SetReadAheadBudget(budget);
    s.InsertAfter(u"movie.avi"_s, 100);
    for (int n = 0; n < 250; ++n) ASSERT_EQ(s.SelectFrame(n).pixel(0, 0) | 0xFF000000u, Mark(n));
    // Window 1 (100 frames) beside window 0 fits only the larger budget; the last window, 50
    // frames, beside window 1 fits both.
    const bool fits = budget >= 2 * window;
    EXPECT_EQ(counted.WorkerReads(1), fits ? 1 : 0);
    EXPECT_EQ(counted.MainReads(1), fits ? 0 : 1);
    EXPECT_EQ(counted.WorkerReads(2), 1);
    EXPECT_EQ(counted.MainReads(2), 0);
  }
}

TEST_F(ReadAheadTest, AJumpDropsTheReadAheadAndReadsTheWantedWindow) {
  store.InsertAfter(u"movie.avi"_s, 100);
  EXPECT_EQ(Selected(50), Mark(50));
  store.FinishReadAhead();
  EXPECT_EQ(Selected(230), Mark(230));
  EXPECT_EQ(store.Current()->WindowStart, 200);
  EXPECT_EQ(store.Current()->Lead->bitmapListCount(), 50);
  EXPECT_EQ(source.MainReads(2), 1);
  EXPECT_EQ(Selected(150), Mark(150)) << "the dropped window 100 is read again";
  EXPECT_EQ(source.MainReads(1), 1);
  EXPECT_EQ(source.WorkerReads(1), 1);
}

TEST_F(ReadAheadTest, AJumpDoesNotWaitForAHeldWorker) {
  source.SetGate(false);
  store.InsertAfter(u"movie.avi"_s, 100);  // the worker for window 100 is held
  source.WaitForHeldWorker();
  EXPECT_EQ(Selected(230), Mark(230));
  EXPECT_EQ(Selected(199), Mark(199));
  EXPECT_EQ(source.MainReads(1), 1) << "the held worker's window is not waited for";
  // Still zero: the held worker counts its read after the gate, and the one for window 200 has not
  // begun.
  EXPECT_EQ(source.WorkerReads(1) + source.WorkerReads(2), 0);
  source.SetGate(true);
  store.FinishReadAhead();
  EXPECT_EQ(source.WorkerReads(1), 1);
  EXPECT_EQ(source.WorkerReads(2), 1) << "window 200 is read ahead after the held worker ends";
  EXPECT_EQ(source.mostWorkersInFlight, 1) << "one read-ahead at a time";
  EXPECT_EQ(Selected(200), Mark(200));
  // The one read is from the jump to 230; frame 200 came from the worker's pictures.
  EXPECT_EQ(source.MainReads(2), 1);
}

TEST_F(ReadAheadTest, WorkersDroppedBeforeTheyReadReadNothing) {
  source.SetGate(false);
  store.InsertAfter(u"movie.avi"_s, 100);  // the worker for window 100 is held
  source.WaitForHeldWorker();
  EXPECT_EQ(Selected(230), Mark(230));
  EXPECT_EQ(Selected(150), Mark(150));  // queues a read-ahead of window 200
  EXPECT_EQ(Selected(10), Mark(10));    // drops it before it began: queues window 100 again
  source.SetGate(true);
  store.FinishReadAhead();
  // Two reads of window 100: the held one, whose pictures were dropped at the first jump but which
  // still runs to its end, and the one queued by the step back to 10. The read on this thread
  // checked below is from frame 150.
  EXPECT_EQ(source.WorkerReads(1), 2);
  EXPECT_EQ(source.WorkerReads(2), 0);
  EXPECT_EQ(source.mostWorkersInFlight, 1);
  EXPECT_EQ(Selected(100), Mark(100));
  EXPECT_EQ(source.MainReads(1), 1);
}

TEST_F(ReadAheadTest, AFailedReadAheadFallsBackToReadingTheFile) {
  source.failWorkerReads = true;
  store.InsertAfter(u"movie.avi"_s, 100);
  store.FinishReadAhead();
  EXPECT_EQ(source.WorkerReads(1), 1);
  EXPECT_EQ(Selected(100), Mark(100));
  // The 11 frames the failed read kept are not used; the whole window is read again here.
  EXPECT_EQ(source.MainReads(1), 1);
  EXPECT_EQ(store.Current()->Lead->bitmapListCount(), 100);
  EXPECT_EQ(Selected(199), Mark(199));
}

TEST_F(ReadAheadTest, SwitchingFilesDeletingAndClearingWhileAWorkerRuns) {
  source.SetGate(false);
  store.InsertAfter(u"a.avi"_s, 100);
  source.WaitForHeldWorker();
  store.InsertAfter(u"b.avi"_s, 100);  // another file becomes current
  // Both files have 250 frames and the same marks, so 260 is local frame 10 of b.avi and 120 is in
  // a.avi. After a.avi is deleted, 30 is in b.avi.
  EXPECT_EQ(Selected(260), Mark(10));
  EXPECT_EQ(Selected(120), Mark(120));
  store.DeleteCurrent();
  EXPECT_EQ(Selected(30), Mark(30));
  store.Clear();
  EXPECT_EQ(store.TotalFrames(), 0);
  store.InsertAfter(u"c.avi"_s, 100);
  source.SetGate(true);
  store.FinishReadAhead();
  EXPECT_EQ(Selected(100), Mark(100));
  store.Clear();
}

TEST(ReadAhead, DestroyingTheStoreJoinsARunningWorker) {
  ThreadedSource source(250);
  source.SetGate(false);
  auto store = std::make_unique<TFrameControl>(source);
  store->SetReadAhead(true);
  store->InsertAfter(u"movie.avi"_s, 100);
  source.WaitForHeldWorker();
  // The gate is opened from another thread because reset() blocks this one; the short sleep makes
  // it likely that the store is already waiting when the worker is let go.
  std::thread opener([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.SetGate(true);
  });
  store.reset();  // waits for the worker, which writes only into its own holder
  opener.join();
  EXPECT_EQ(source.WorkerReads(1), 1);
}

TEST(ReadAhead, TurningItOffDropsTheReadAhead) {
  ThreadedSource source(250);
  TFrameControl store(source);
  store.SetReadAhead(true);
  store.InsertAfter(u"movie.avi"_s, 100);
  store.FinishReadAhead();
  store.SetReadAhead(false);
  EXPECT_FALSE(store.ReadAhead());
  // The window read ahead was given up, so frame 100 is read on this thread and no further
  // read-ahead follows.
  EXPECT_EQ(store.SelectFrame(100).pixel(0, 0) | 0xFF000000u, FrameMark(ThreadedSource::kFileId, 100));
  EXPECT_EQ(source.MainReads(1), 1);
  EXPECT_EQ(source.WorkerReads(2), 0);
}

}  // namespace
