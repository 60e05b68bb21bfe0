#include "input/frame_store.h"

#include <QFileInfo>

#include "input/loader.h"

namespace pv {

PictureSource::~PictureSource() = default;

int DefaultPictureSource::LoadPicture(TLEAD& control, const QString& fileName, int firstFrame,
                                      int frameCount) {
  return pv::LoadPicture(control, fileName, firstFrame, frameCount);
}

int DefaultPictureSource::FrameCountOf(const QString& fileName) { return pv::FrameCountOf(fileName); }

// ---- TFrameData ---------------------------------------------------------------------------------

TFrameData::TFrameData(const QString& fileName, PictureSource& source)
    : Lead(std::make_unique<TLEAD>()), FileName(fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  IsPng = ext == u"png";
  isStill_ = IsPng || ext == u"jpg" || ext == u"bmp";
  FrameCount = (ext == u"jpg" || ext == u"bmp") ? 1 : source.FrameCountOf(fileName);
}

TFrameData::~TFrameData() = default;

// ---- TFrameControl ------------------------------------------------------------------------------

PictureSource& TFrameControl::DefaultSource() {
  static DefaultPictureSource source;
  return source;
}

TFrameControl::TFrameControl() : TFrameControl(DefaultSource()) {}

TFrameControl::TFrameControl(PictureSource& source) : source_(source) {}

TFrameControl::~TFrameControl() { Clear(); }

void TFrameControl::ReleaseFrames(TFrameData& f) {
  // A still picture is the holder's current bitmap, not a list, and stays; a movie's window goes.
  if (!f.IsStill()) f.Lead->clearBitmapList();
}

bool TFrameControl::LoadWindow(TFrameData& f, int n, bool force) {
  const int local = n - f.FirstFrame;
  const int inWindow = local - f.WindowStart;
  if (!force && inWindow >= 0 && inWindow < kWindowFrames) {
    f.Lead->setBitmapListIndex(inWindow);
    return true;
  }
  if (local < 0 || local >= f.FrameCount) return false;

  f.WindowStart = (local / kWindowFrames) * kWindowFrames;
  const int loaded = source_.LoadPicture(*f.Lead, f.FileName, f.WindowStart + 1, kWindowFrames);
  if (f.IsPng && loaded == 0) f.Lead->clearBitmapList();
  f.Lead->setBitmapListIndex(local - f.WindowStart);
  return true;
}

void TFrameControl::Insert(const QString& fileName, int scale, bool after) {
  auto* f = new TFrameData(fileName, source_);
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

  f->FirstFrame = start;
  f->Scale = scale;
  current_ = f;
  totalFrames_ += f->FrameCount;
  currentFrame_ = start;
  LoadWindow(*f, start, true);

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
    ReleaseFrames(*current_);
    current_ = f;
    LoadWindow(*f, n, true);
  }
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
