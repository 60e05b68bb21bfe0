#include "input/frame_store.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "input/frame_size.h"
#include "input/loader.h"
#include "input/memory_tuning.h"
#include "input/read_stop.h"

#include "imaging/picture_reuse.h"

namespace pv {

PictureSource::~PictureSource() = default;

int DefaultPictureSource::LoadPicture(TLEAD& control, const QString& fileName, int firstFrame,
                                      int frameCount) {
  return pv::LoadPicture(control, fileName, firstFrame, frameCount);
}

int DefaultPictureSource::FrameCountOf(const QString& fileName) { return pv::FrameCountOf(fileName); }

QSize PictureSource::FrameSizeOf(const QString&) { return {}; }

QSize DefaultPictureSource::FrameSizeOf(const QString& fileName) { return MovieFrameSize(fileName); }

int TFrameControl::WindowFramesFor(QSize size) {
  if (size.isEmpty()) return kWindowFrames;
  const qint64 frameBytes = static_cast<qint64>(size.width()) * size.height() * 3;
  const qint64 least = std::min<qint64>(kMinWindowFrames, std::max<qint64>(1, kMaxWindowBytes / frameBytes));
  return static_cast<int>(std::clamp<qint64>(kWindowBytes / frameBytes, least, kWindowFrames));
}

// ---- TFrameData ---------------------------------------------------------------------------------

TFrameData::TFrameData(const QString& fileName, PictureSource& source)
    : Lead(std::make_unique<TLEAD>()), FileName(fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  IsPng = ext == u"png";
  isStill_ = InputKindOf(fileName) == InputKind::kStill;
  FrameCount = (ext == u"jpg" || ext == u"bmp") ? 1 : source.FrameCountOf(fileName);
  if (!isStill_) WindowFrames = TFrameControl::WindowFramesFor(source.FrameSizeOf(fileName));
}

TFrameData::TFrameData(const QString& fileName, int frameCount)
    : Lead(std::make_unique<TLEAD>()), FileName(fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  IsPng = ext == u"png";
  isStill_ = InputKindOf(fileName) == InputKind::kStill;
  FrameCount = (ext == u"jpg" || ext == u"bmp") ? 1 : frameCount;
}

TFrameData::~TFrameData() = default;

PreparedFile PrepareFile(PictureSource& source, const QString& fileName, int frameCount, bool readWindow) {
  PreparedFile file;
  file.fileName = fileName;
  file.frameCount = frameCount;
  if (InputKindOf(fileName) != InputKind::kStill)
    file.windowFrames = TFrameControl::WindowFramesFor(source.FrameSizeOf(fileName));
  if (!readWindow || frameCount < 1) return file;
  TLEAD lead;
  file.readResult = source.LoadPicture(lead, fileName, 1, file.windowFrames);
  if (QFileInfo(fileName).suffix().toLower() == u"png" && file.readResult == 0) lead.clearBitmapList();
  file.pictures.reserve(static_cast<std::size_t>(lead.bitmapListCount()));
  for (int i = 0; i < lead.bitmapListCount(); ++i) file.pictures.push_back(lead.bitmapListItem(i));
  file.delay = lead.bitmapDelay();
  file.loaded = true;
  return file;
}

// ---- TFrameControl ------------------------------------------------------------------------------

PictureSource& TFrameControl::DefaultSource() {
  static DefaultPictureSource source;
  return source;
}

TFrameControl::TFrameControl() : TFrameControl(DefaultSource()) {}

TFrameControl::TFrameControl(PictureSource& source) : source_(source) {}

TFrameControl::~TFrameControl() {
  Clear();
  prefetch_.reset();  // joins a worker that may still run
}

// ---- Read-ahead ---------------------------------------------------------------------------------

// One window of one file read on a worker thread. Only the worker touches `lead` until `loaded` is
// ready; the user-interface thread owns everything else. `loaded` is declared last, so that it is
// destroyed first: its destructor joins the worker before the holder goes.
struct TFrameControl::Prefetch {
  const TFrameData* file = nullptr;  // compared only, never dereferenced
  QString fileName;
  int windowStart = 0;
  int expected = 0;                    // frames a complete read gives
  int delayBefore = 0;                 // BitmapDelay of the file's holder when the worker started
  bool stale = false;                  // dropped; kept only until the worker can be joined
  std::atomic<bool> cancelled{false};  // dropped: its worker reads nothing or stops part-way
  TLEAD lead;
  std::future<int> loaded;

  bool Ready() const { return loaded.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
};

void TFrameControl::SetReadAhead(bool on) {
  readAheadOn_ = on;
  if (!on) DropPrefetch();
}

void TFrameControl::FinishReadAhead() {
  if (prefetch_) prefetch_->loaded.wait();
}

void TFrameControl::DropPrefetch() {
  if (!prefetch_) return;
  if (prefetch_->Ready()) {
    prefetch_.reset();
  } else {
    prefetch_->stale = true;
    prefetch_->cancelled = true;
  }
}

bool TFrameControl::TakePrefetch(TFrameData& f, std::vector<QImage>& replaced) {
  if (!prefetch_) return false;
  Prefetch& p = *prefetch_;
  if (p.stale || p.file != &f || p.fileName != f.FileName || p.windowStart != f.WindowStart) {
    DropPrefetch();
    return false;
  }
  int loaded = 0;
  try {
    loaded = p.loaded.get();  // waits for a worker that is still running
  } catch (...) {
    loaded = 0;  // the synchronous read reports it, if it fails again
  }
  const bool complete = loaded == p.expected && p.lead.bitmapListCount() == p.expected;
  if (complete) {
    std::vector<QImage> pictures;
    pictures.reserve(static_cast<std::size_t>(p.expected));
    for (int i = 0; i < p.expected; ++i) pictures.push_back(p.lead.bitmapListItem(i));
    p.lead.clearBitmapList();
    // The pictures of the window replaced stay alive in `replaced`, so that they can be freed
    // off this thread.
    const int held = f.Lead->hasBitmapList() ? f.Lead->bitmapListCount() : 0;
    replaced.reserve(static_cast<std::size_t>(held));
    for (int i = 0; i < held; ++i) replaced.push_back(f.Lead->bitmapListItem(i));
    f.Lead->setBitmapList(std::move(pictures));
    // The loader sets the delay only from a stream that has a rate; otherwise it stays.
    if (p.lead.bitmapDelay() != p.delayBefore) f.Lead->setBitmapDelay(p.lead.bitmapDelay());
  }
  prefetch_.reset();
  return complete;
}

qint64 TFrameControl::DefaultReadAheadBudget() {
  static const qint64 budget = PhysicalMemoryBytes() / 4;
  return budget;
}

bool TFrameControl::StartPrefetch(const TFrameData& f, std::vector<QImage>& replaced) {
  if (!readAheadOn_ || f.IsStill()) return false;
  const int next = f.WindowStart + f.WindowFrames;
  if (next >= f.FrameCount) return false;
  const int held = f.Lead->bitmapListCount();
  qint64 heldBytes = 0;
  for (int i = 0; i < held; ++i) heldBytes += f.Lead->bitmapListItem(i).sizeInBytes();
  const int ahead = std::min(f.WindowFrames, f.FrameCount - next);
  if (held > 0 && heldBytes + heldBytes / held * ahead > readAheadBudget_) return false;
  // A dropped worker that still runs is handed to the new one, which waits for it and frees its
  // pictures before it reads: one read at a time, and the user-interface thread never waits.
  std::unique_ptr<Prefetch> previous = std::move(prefetch_);
  if (previous && previous->Ready()) previous.reset();
  auto p = std::make_unique<Prefetch>();
  p->file = &f;
  p->fileName = f.FileName;
  p->windowStart = next;
  p->expected = ahead;
  p->delayBefore = f.Lead->bitmapDelay();
  p->lead.setBitmapDelay(p->delayBefore);
  PictureSource* source = &source_;
  Prefetch* self = p.get();  // outlives the worker: its future is destroyed first
  const QString fileName = p->fileName;
  const int length = f.WindowFrames;
  try {
    p->loaded =
        std::async(std::launch::async, [source, self, fileName, next, length, previous = std::move(previous),
                                        replaced = std::move(replaced)]() mutable {
          previous.reset();  // waits for the previous worker
          replaced.clear();
          ReturnFreedMemory();
          if (self->cancelled) return 0;
          const ReadStop stop(&self->cancelled);  // a movie's decode stops once dropped
          return source->LoadPicture(self->lead, fileName, next + 1, length);
        });
  } catch (const std::system_error&) {
    return false;  // no thread to be had (memory is short): the window is read when shown
  }
  prefetch_ = std::move(p);
  return true;
}

void TFrameControl::ReleaseFrames(TFrameData& f) {
  // A still picture is the holder's current bitmap, not a list, and stays; a movie's window goes,
  // and its memory back to the system.
  if (!f.IsStill()) {
    f.Lead->clearBitmapList();
    ReturnFreedMemory();
  }
}

bool TFrameControl::LoadWindow(TFrameData& f, int n, bool force) {
  const int local = n - f.FirstFrame;
  const int inWindow = local - f.WindowStart;
  if (!force && inWindow >= 0 && inWindow < f.WindowFrames) {
    f.Lead->setBitmapListIndex(inWindow);
    return true;
  }
  if (local < 0 || local >= f.FrameCount) return false;

  f.WindowStart = (local / f.WindowFrames) * f.WindowFrames;
  std::vector<QImage> replaced;  // the window that the read-ahead's pictures replace
  if (!TakePrefetch(f, replaced)) {
    // The loader releases the window it replaces before it reads.
    const int loaded = source_.LoadPicture(*f.Lead, f.FileName, f.WindowStart + 1, f.WindowFrames);
    if (f.IsPng && loaded == 0) f.Lead->clearBitmapList();
    if (loaded == 0 && f.IsStill() && !f.failureTold_) {
      f.failureTold_ = true;
      stillFailure_ = f.FileName;
    }
  }
  f.Lead->setBitmapListIndex(local - f.WindowStart);
  AfterWindowRead(f, replaced);
  return true;
}

void TFrameControl::AfterWindowRead(const TFrameData& f, std::vector<QImage>& replaced) {
  // A worker started now frees what the window replaced before it reads.
  if (!StartPrefetch(f, replaced)) {
    // Freeing a window of large pictures and returning the memory can take longer than a
    // playback tick: a thread of its own does it (one still freeing the window before is waited for).
    try {
      freeing_ = std::async(std::launch::async, [replaced = std::move(replaced)]() mutable {
        replaced.clear();
        ReturnFreedMemory();
      });
    } catch (const std::system_error&) {
      replaced.clear();  // no thread to be had (memory is short): freed here
    }
  }
}

void ReadWindow(PictureSource& source, WindowRead& read) {
  if (const auto stopBefore = std::exchange(read.stopBefore, nullptr)) {
    for (QImage& picture : stopBefore()) read.spares.push_back(std::move(picture));
  }
  const PictureReuse reuse(std::exchange(read.spares, {}));
  TLEAD lead;
  lead.setBitmapDelay(read.delayBefore);
  read.readResult = source.LoadPicture(lead, read.fileName, read.windowStart + 1, read.windowFrames);
  const int count = lead.hasBitmapList() ? lead.bitmapListCount() : 0;
  read.pictures.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) read.pictures.push_back(lead.bitmapListItem(i));
  lead.clearBitmapList();
  read.delay = lead.bitmapDelay();
}

std::optional<WindowRead> TFrameControl::WindowToRead(int n) const {
  if (!current_ || n < 0 || n >= totalFrames_) return std::nullopt;
  const TFrameData* f = head_;
  while (f && !(f->FirstFrame <= n && n < f->FirstFrame + f->FrameCount)) f = f->Next;
  if (!f || f->IsStill()) return std::nullopt;
  const int local = n - f->FirstFrame;
  const int inWindow = local - f->WindowStart;
  if (f == current_ && inWindow >= 0 && inWindow < f->WindowFrames) return std::nullopt;
  const int windowStart = (local / f->WindowFrames) * f->WindowFrames;
  // The read-ahead has read it: selecting takes its pictures.
  if (prefetch_ && !prefetch_->stale && prefetch_->file == f && prefetch_->windowStart == windowStart &&
      prefetch_->Ready())
    return std::nullopt;
  WindowRead read;
  read.frame = n;
  read.file = f;
  read.fileName = f->FileName;
  read.windowStart = windowStart;
  read.windowFrames = f->WindowFrames;
  read.delayBefore = f->Lead->bitmapDelay();
  read.revision = revision_;
  return read;
}

std::optional<WindowRead> TFrameControl::StartWindowRead(int n) {
  std::optional<WindowRead> read = WindowToRead(n);
  if (!read) return read;
  const auto give = [&read](TLEAD& lead) {
    const int held = lead.hasBitmapList() ? lead.bitmapListCount() : 0;
    for (int i = 0; i < held; ++i) read->spares.push_back(lead.bitmapListItem(i));
    lead.clearBitmapList();
  };
  if (prefetch_ && prefetch_->Ready()) give(prefetch_->lead);
  if (prefetch_ && !prefetch_->Ready()) {
    prefetch_->cancelled = true;
    read->stopBefore = [running = std::shared_ptr<Prefetch>(std::move(prefetch_))] {
      running->loaded.wait();
      std::vector<QImage> pictures;
      const int held = running->lead.hasBitmapList() ? running->lead.bitmapListCount() : 0;
      for (int i = 0; i < held; ++i) pictures.push_back(running->lead.bitmapListItem(i));
      running->lead.clearBitmapList();
      return pictures;
    };
  }
  DropPrefetch();
  if (!current_->IsStill()) {
    give(*current_->Lead);
    current_->WindowStart = kUnreadWindow;
  }
  return read;
}

bool TFrameControl::TakeWindow(WindowRead read) {
  if (read.revision != revision_) return false;
  TFrameData* f = head_;
  while (f && f != read.file) f = f->Next;
  if (!f || f->FileName != read.fileName || f->WindowFrames != read.windowFrames) return false;
  if (f != current_) MakeCurrent(*f);
  DropPrefetch();
  std::vector<QImage> replaced;
  const int held = f->Lead->hasBitmapList() ? f->Lead->bitmapListCount() : 0;
  replaced.reserve(static_cast<std::size_t>(held));
  for (int i = 0; i < held; ++i) replaced.push_back(f->Lead->bitmapListItem(i));
  f->WindowStart = read.windowStart;
  if (read.pictures.empty()) {
    f->Lead->clearBitmapList();
  } else {
    f->Lead->setBitmapList(std::move(read.pictures));
  }
  // The loader sets the delay only from a stream that has a rate; otherwise it stays.
  if (read.delay != read.delayBefore) f->Lead->setBitmapDelay(read.delay);
  AfterWindowRead(*f, replaced);
  SelectFrame(read.frame);
  return true;
}

void TFrameControl::MakeCurrent(TFrameData& f) {
  DropPrefetch();
  ReleaseFrames(*current_);
  current_ = &f;
}

void TFrameControl::Insert(const QString& fileName, int scale, bool after) {
  DropPrefetch();
  Link(new TFrameData(fileName, source_), scale, after,
       [this](TFrameData& f) { LoadWindow(f, f.FirstFrame, true); });
}

void TFrameControl::InsertPrepared(PreparedFile file, int scale, bool after) {
  DropPrefetch();
  auto* made = new TFrameData(file.fileName, file.frameCount);
  if (!made->IsStill()) made->WindowFrames = file.windowFrames;
  Link(made, scale, after, [this, &file](TFrameData& f) {
    if (!file.loaded) {
      // Read when it is first selected; until then it holds nothing.
      f.WindowStart = kUnreadWindow;
      if (file.delay != 0) f.Lead->setBitmapDelay(file.delay);
      return;
    }
    f.WindowStart = 0;
    if (file.delay != 0) f.Lead->setBitmapDelay(file.delay);
    if (!file.pictures.empty()) f.Lead->setBitmapList(std::move(file.pictures));
    f.Lead->setBitmapListIndex(0);
    std::vector<QImage> none;
    StartPrefetch(f, none);
  });
}

void TFrameControl::Link(TFrameData* f, int scale, bool after, const std::function<void(TFrameData&)>& load) {
  int start = 0;
  if (TFrameData* c = current_) {
    if (after) {
      TFrameData* s = c->Next;
      start = s ? s->FirstFrame : c->FirstFrame + c->FrameCount;
      f->Prev = c;
      f->Next = s;
      c->Next = f;
      if (s) s->Prev = f;
      if (c == tail_) tail_ = f;
    } else {
      TFrameData* p = c->Prev;
      start = c->FirstFrame;
      f->Prev = p;
      f->Next = c;
      c->Prev = f;
      if (p) p->Next = f;
      if (c == head_) head_ = f;
    }
    ReleaseFrames(*c);
  } else {
    head_ = tail_ = f;
  }

  ++revision_;
  f->FirstFrame = start;
  f->Scale = scale;
  current_ = f;
  // Headers can claim any length: the frames beyond what a frame number can count are dropped.
  f->FrameCount = std::min(f->FrameCount, std::numeric_limits<int>::max() - totalFrames_);
  totalFrames_ += f->FrameCount;
  currentFrame_ = start;
  load(*f);

  for (TFrameData* g = f->Next; g; g = g->Next) g->FirstFrame += f->FrameCount;
}

void TFrameControl::InsertBefore(const QString& fileName, int scale) { Insert(fileName, scale, false); }

void TFrameControl::InsertAfter(const QString& fileName, int scale) { Insert(fileName, scale, true); }

void TFrameControl::DeleteCurrent() {
  if (totalFrames_ == 0 || !current_) return;
  TFrameData* c = current_;
  TFrameData* p = c->Prev;
  TFrameData* s = c->Next;
  const int k = c->FrameCount;
  DropPrefetch();
  ++revision_;
  delete c;

  if (s) {
    s->Prev = p;
    current_ = s;
  } else {
    tail_ = p;
    current_ = p;
  }
  if (p)
    p->Next = s;
  else
    head_ = s;

  for (TFrameData* g = s; g; g = g->Next) g->FirstFrame -= k;
  if (current_) LoadWindow(*current_, current_->FirstFrame, true);
  totalFrames_ -= k;
}

void TFrameControl::Clear() {
  ++revision_;
  stillFailure_.clear();
  DropPrefetch();
  TFrameData* f = head_;
  while (f) {
    TFrameData* next = f->Next;
    delete f;
    f = next;
  }
  head_ = tail_ = current_ = nullptr;
  totalFrames_ = 0;
  currentFrame_ = 0;
}

TLEAD& TFrameControl::SelectFrame(int n) {
  selectedLoaded_ = false;
  if (!current_) {
    emptyLead_.clearBitmapList();
    return emptyLead_;
  }
  if (n < 0 || n >= totalFrames_) return *current_->Lead;

  TFrameData* f = head_;
  while (f && !(f->FirstFrame <= n && n < f->FirstFrame + f->FrameCount)) f = f->Next;
  if (!f) return *current_->Lead;  // unreachable while the numbering holds
  currentFrame_ = n;

  if (f == current_) {
    LoadWindow(*f, n, false);
  } else {
    MakeCurrent(*f);
    LoadWindow(*f, n, true);
  }
  // A window that ended early (a frame that did not decode) holds only the frames before it.
  const TLEAD& lead = *f->Lead;
  const int inWindow = n - f->FirstFrame - f->WindowStart;
  selectedLoaded_ = lead.hasBitmap() &&
                    (f->IsStill() || (inWindow < lead.bitmapListCount() && lead.bitmapListIndex() == inWindow));
  return *current_->Lead;
}

TFrameData* TFrameControl::FindFile(int number) const {
  TFrameData* f = head_;
  if (!f) return nullptr;
  while (f != tail_ && f->FrameCount < number) {
    number -= f->FrameCount;
    f = f->Next;
  }
  return f;
}

QString TFrameControl::CurrentFileName() const { return current_ ? current_->FileName : QString(); }

}  // namespace pv
