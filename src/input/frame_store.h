#pragma once
// The input frame store: the imported pictures and movies as one sequence of frames numbered from 0.
//
// Every imported file is a TFrameData with its own hidden imaging holder; the files form a doubly
// linked chain in display order, owned by one TFrameControl. Only the current file has frames in
// memory, and of a movie only a window of at most 100 consecutive frames (file-local frames
// [WindowStart, WindowStart + WindowFrames)), held as the bitmap list of the file's holder: list index k is
// file-local frame WindowStart + k. A movie of large pictures has shorter windows, of
// WindowFrames frames, so that a window holds about kWindowBytes of pictures. Making another file current releases the frames of the file that
// stops being current; a still picture (".bmp", ".jpg", ".png") keeps its one picture until it is
// loaded again or destroyed.
#include <QSize>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "imaging/lead.h"

namespace pv {

// Where the store reads its frames from. The program uses DefaultPictureSource (the loader);
// tests inject their own. A source given to a store with read-ahead on (TFrameControl::SetReadAhead)
// must be thread-safe: LoadPicture is then also called on a worker thread, with a holder of the
// worker's own, while the user-interface thread may call it too.
struct PictureSource {
  virtual ~PictureSource();
  // firstFrame is 1-based. Result: 0 on failure, 1 for a still picture, else frames appended.
  virtual int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) = 0;
  // Number of frames of the file, 0 when it cannot be told.
  virtual int FrameCountOf(const QString& fileName) = 0;
  // The size of the file's movie frames when it can be told without reading them (it sets the
  // length of the store's windows); an empty size otherwise, which gives windows of 100 frames.
  virtual QSize FrameSizeOf(const QString& fileName);
};

// Reads through the picture and movie loader (input/loader.h); thread-safe.
struct DefaultPictureSource final : PictureSource {
  int LoadPicture(TLEAD& control, const QString& fileName, int firstFrame, int frameCount) override;
  int FrameCountOf(const QString& fileName) override;
  QSize FrameSizeOf(const QString& fileName) override;  // the container's header (MovieFrameSize)
};

// One imported file, owned by its TFrameControl.
class TFrameData {
 public:
  // FileName = fileName; IsPng when the extension is ".png" (any case); FrameCount = 1 for the
  // lower-cased extensions ".jpg" and ".bmp", else source.FrameCountOf(fileName); WindowStart and
  // FirstFrame 0. Nothing is loaded yet.
  TFrameData(const QString& fileName, PictureSource& source);
  // The same with the frame count already known (`frameCount` stands for source.FrameCountOf).
  TFrameData(const QString& fileName, int frameCount);
  TFrameData(const TFrameData&) = delete;
  TFrameData& operator=(const TFrameData&) = delete;
  ~TFrameData();

  TFrameData* Next = nullptr;
  TFrameData* Prev = nullptr;
  std::unique_ptr<TLEAD> Lead;  // the file's own holder; destroyed with the file
  QString FileName;
  int FrameCount = 0;
  int WindowStart = 0;  // file-local number of the window's first frame; a multiple of WindowFrames
  int WindowFrames = 100;  // frames of a movie window: TFrameControl::WindowFramesFor the frame size
  int FirstFrame = 0;   // number of the file's first frame in the whole sequence
  bool IsPng = false;
  int Scale = 100;  // zoom percentage of the input view for this file

  // True for the file types the loader reads as one still picture (".bmp", ".jpg", ".png").
  bool IsStill() const { return isStill_; }

 private:
  friend class TFrameControl;
  bool isStill_ = false;
  bool failureTold_ = false;  // TakeStillFailure gave this still's name
};

// A file made ready for insertion away from the store (on any thread): its frame count and, when
// `loaded`, the pictures of its first window as the store would read them (a still picture: the
// picture).
struct PreparedFile {
  QString fileName;
  int frameCount = 0;
  int windowFrames = 100;  // the file's window length
  bool loaded = false;
  int readResult = 0;  // what the source's LoadPicture of the first window returned
  std::vector<QImage> pictures;
  int delay = 0;  // the holder's BitmapDelay after the read
};

// Reads the first window of `fileName` (of `frameCount` frames, as FrameCountOf tells) through
// `source` without a store. Thread-safe when the source is.
PreparedFile PrepareFile(PictureSource& source, const QString& fileName, int frameCount, bool readWindow);

// A movie window that selecting a frame would read from its file: what a worker needs to read it
// away from the store, and what the store checks when the pictures come back.
struct WindowRead {
  int frame = 0;                     // the frame asked for (0-based, whole sequence)
  const TFrameData* file = nullptr;  // compared only, never dereferenced off the store's thread
  QString fileName;
  int windowStart = 0;  // file-local
  int windowFrames = 0;
  int delayBefore = 0;   // BitmapDelay of the file's holder
  quint64 revision = 0;  // TFrameControl::Revision() when it was asked
  // Pictures no longer needed whose memory the read takes for its own (PictureReuse); ReadWindow
  // releases the rest.
  std::vector<QImage> spares;
  // A read-ahead that was decoding when the read started: ReadWindow waits for it to stop (it
  // stops before its next frame) and takes its pictures as spares, so that the read goes on with
  // the decoder it kept instead of opening another beside it.
  std::function<std::vector<QImage>()> stopBefore;
  // Filled by ReadWindow.
  int readResult = 0;
  std::vector<QImage> pictures;
  int delay = 0;
};

// Reads the window `read` names through `source` into `read`. Thread-safe when the source is.
void ReadWindow(PictureSource& source, WindowRead& read);

class TFrameControl {
 public:
  static constexpr int kWindowFrames = 100;
  // A window of large pictures holds about kWindowBytes (24-bit pictures), but at least
  // kMinWindowFrames frames as long as they take no more than kMaxWindowBytes, and at least one.
  static constexpr qint64 kWindowBytes = 96LL * 1024 * 1024;
  static constexpr int kMinWindowFrames = 12;
  static constexpr qint64 kMaxWindowBytes = 512LL * 1024 * 1024;
  // The window length for movie frames of `size` (kWindowFrames when the size is not known).
  static int WindowFramesFor(QSize size);

  TFrameControl();                                // reads through a shared DefaultPictureSource
  explicit TFrameControl(PictureSource& source);  // source must outlive the store
  TFrameControl(const TFrameControl&) = delete;
  TFrameControl& operator=(const TFrameControl&) = delete;
  ~TFrameControl();  // Clear()

  TFrameData* Head() const { return head_; }
  TFrameData* Tail() const { return tail_; }
  TFrameData* Current() const { return current_; }  // nullptr only while the store is empty
  int TotalFrames() const { return totalFrames_; }
  int CurrentFrame() const { return currentFrame_; }  // 0-based, in the whole sequence

  // Add the file before / after the current file (or as the only file of an empty store). The new
  // file becomes current with Scale = scale and its first frame selected; the old current file's
  // frames are released. A file whose frames cannot be loaded stays in the chain.
  void InsertBefore(const QString& fileName, int scale);
  void InsertAfter(const QString& fileName, int scale);
  // As InsertBefore (after false) or InsertAfter, with the file's frame count taken from `file`
  // instead of counted again, and its first window taken from `file` when it is loaded; a file not
  // loaded is read when a frame of it is first selected.
  void InsertPrepared(PreparedFile file, int scale, bool after);
  PictureSource& Source() const { return source_; }

  // Removes the current file; the next file, or at the end of the chain the previous one, becomes
  // current with its first window loaded. CurrentFrame is left as it was. Does nothing while the
  // store holds no frames.
  void DeleteCurrent();

  // Removes every file; CurrentFrame = 0.
  void Clear();

  // Selects frame n (0-based), making its file current when it is not, and returns the holder whose
  // current bitmap is frame n. A number outside [0, TotalFrames) changes nothing and returns the
  // current file's holder. On an empty store it returns an empty holder owned by the store.
  TLEAD& SelectFrame(int n);
  // False when the last SelectFrame could not give its frame: the number was outside the sequence,
  // or the file's window did not load (up to that frame) or the picture did not load.
  bool SelectedFrameLoaded() const { return selectedLoaded_; }
  // The name of a still that did not load when a frame of it was selected (the import checks a
  // still only by its header), the first time it failed; empty otherwise. Each such still is told
  // once.
  QString TakeStillFailure() { return std::exchange(stillFailure_, QString()); }

  // The file whose range holds 1-based frame `number`; the last file for any number beyond the
  // sequence; files without frames are passed over. A number below 1 gives the first file.
  // nullptr on an empty store.
  TFrameData* FindFile(int number) const;

  // Changes with every change of the chain (insert, delete, clear).
  quint64 Revision() const { return revision_; }
  // The movie window SelectFrame(n) would read from its file; nothing when it would read none (the
  // frame is in the current window or in one the read-ahead has read, a still, a number outside
  // the sequence).
  std::optional<WindowRead> WindowToRead(int n) const;
  // Takes the pictures of a window read by ReadWindow as SelectFrame would have read them and
  // selects the frame asked for, as SelectFrame does. False, and nothing changes, when the chain
  // has changed since WindowToRead.
  bool TakeWindow(WindowRead read);
  // As WindowToRead, and the store makes way for the window: the pictures of the current movie
  // window and of a finished read-ahead become the read's spares (a picture shown stays with the
  // view that shares it), and the read-ahead is dropped (one still decoding is handed to the read:
  // WindowRead::stopBefore). Until TakeWindow, selecting a frame of the current file reads its
  // window again.
  std::optional<WindowRead> StartWindowRead(int n);

  // FileName of the current file; empty on an empty store.
  QString CurrentFileName() const;

  // Read-ahead (off by default). When on, every time a movie window W is read, a worker thread
  // starts reading window W + WindowFrames of the same file (when the file has it) into a holder of its own;
  // when that exact window is needed next, its pictures are taken over (waiting for the worker if
  // it is still running) instead of reading the file. What the store's holders show is the same
  // as without read-ahead. Any other window, another current file, DeleteCurrent or Clear drop the
  // read-ahead without waiting: a dropped worker that is still running stops before the next frame
  // of a movie decoded one frame after another, else finishes in the background (one that has not
  // begun reading reads nothing), and the next worker waits for it and frees its pictures before it
  // reads; destruction waits for it. One read-ahead runs at a time, holding at
  // most one window besides the current file's.
  void SetReadAhead(bool on);
  bool ReadAhead() const { return readAheadOn_; }
  // The read-ahead starts only while the current window and the one to read ahead (estimated at
  // the current window's bytes per frame) fit together in this many bytes of pictures; default
  // DefaultReadAheadBudget(), a quarter of the physical memory.
  void SetReadAheadBudget(qint64 bytes) { readAheadBudget_ = bytes; }
  qint64 ReadAheadBudget() const { return readAheadBudget_; }
  static qint64 DefaultReadAheadBudget();
  // Blocks until a running read-ahead worker has finished; its pictures stay for the next use.
  void FinishReadAhead();

 private:
  struct Prefetch;
  // The WindowStart of a movie file whose window is not in memory: any frame selected reads it.
  static constexpr int kUnreadWindow = -2 * kWindowFrames;

  void Insert(const QString& fileName, int scale, bool after);
  // Links f in before or after the current file and makes it current at its first frame, whose
  // window `load` reads.
  void Link(TFrameData* f, int scale, bool after, const std::function<void(TFrameData&)>& load);
  // Makes frame n (0-based, whole sequence) the current bitmap of f's holder, reading a new window
  // from the file when force is set or n lies outside the window. False when n is not in f.
  bool LoadWindow(TFrameData& f, int n, bool force);
  // Releases the frames of a file that stops being current (a still picture keeps its picture).
  static void ReleaseFrames(TFrameData& f);
  static PictureSource& DefaultSource();
  // Takes the read-ahead pictures when they are f's current window, leaving the pictures they
  // replace in `replaced`; false when the file must be read. Drops a read-ahead that does not match.
  bool TakePrefetch(TFrameData& f, std::vector<QImage>& replaced);
  // Starts reading the window after f's current one when read-ahead is on and both fit the budget;
  // the worker first frees `replaced` (taken over only when it starts) and returns freed memory.
  bool StartPrefetch(const TFrameData& f, std::vector<QImage>& replaced);
  void DropPrefetch();
  // Starts the read-ahead after f's window, or else frees `replaced` on a thread of its own.
  void AfterWindowRead(const TFrameData& f, std::vector<QImage>& replaced);
  // Makes f current, releasing the frames of the file that stops being current.
  void MakeCurrent(TFrameData& f);

  PictureSource& source_;
  TFrameData* head_ = nullptr;
  TFrameData* tail_ = nullptr;
  TFrameData* current_ = nullptr;
  int totalFrames_ = 0;
  int currentFrame_ = 0;
  TLEAD emptyLead_;  // returned by SelectFrame on an empty store; never given a picture
  bool selectedLoaded_ = false;
  QString stillFailure_;
  bool readAheadOn_ = false;
  qint64 readAheadBudget_ = DefaultReadAheadBudget();
  std::unique_ptr<Prefetch> prefetch_;  // the one read-ahead worker and its pictures, or none
  std::future<void> freeing_;           // frees a replaced window when no worker does
  quint64 revision_ = 0;
};

}  // namespace pv
