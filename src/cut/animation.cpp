#include "cut/animation.h"

#include <algorithm>
#include <cmath>

#include "cut/cut_pictures.h"

namespace pv {

namespace {

int TruncSize(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

void Notify(const FrameStored& stored) {
  if (stored) stored();
}

// Input frame `zeroBasedFrame` without a picture.
Failure FrameMissing(int zeroBasedFrame) {
  Failure failure = Failure::Of(kErrorNotLoaded, QStringLiteral("FrameNotDecoded"));
  failure.inputFrame = zeroBasedFrame + 1;
  return failure;
}

// The 1-based input frame of zoom-pan's middle frame j of m (rounding halves upwards).
int ZoomPanInputFrame(const FrameRect& start, const FrameRect& end, int m, int j) {
  const float df = static_cast<float>(end.FrameNo - start.FrameNo) / static_cast<float>(m + 1);
  return static_cast<int>(static_cast<float>(start.FrameNo) + static_cast<float>(j) * df + 0.5f);
}

}  // namespace

Failure MakeZoomPanFrames(int m, int p, FrameRect& start, FrameRect& end, const FrameSelector& select,
                          CreationWork& work, OutputLists& out, MonoRun& mono, int panelW, int panelH,
                          const FrameStored& stored) {
  if (m <= 0) return {};
  const int s = m + 1;

  // Cuts recorded without a picture size take that of input frame 1.
  const TLEAD* first = nullptr;
  for (FrameRect* cut : {&start, &end}) {
    if (cut->SourceWidth == 0 || cut->SourceHeight == 0) {
      if (first == nullptr) first = &select(0);
      if (!first->hasBitmap()) return FrameMissing(0);
      cut->SourceWidth = TruncSize(first->srcWidth());
      cut->SourceHeight = TruncSize(first->srcHeight());
    }
  }

  for (int j = 1; j <= m; ++j) {
    const int frame = ZoomPanInputFrame(start, end, m, j) - 1;
    TLEAD& picture = select(frame);
    if (!picture.hasBitmap()) return FrameMissing(frame);
    if (Made made = CutInterpolated(picture, start, end, s, j, work.wk1, panelW, panelH); !made)
      return made.failure();
    if (Made made = StoreOutputFrame(out, work.wk1, work.wkCom, p + j - 1, mono); !made)
      return made.failure();
    Notify(stored);
  }
  return {};
}

Made MakeDissolveFrames(int m, int p, CreationWork& work, OutputLists& out, DissolveRandom& random,
                        MonoRun& mono, int panelW, int panelH, const FrameStored& stored) {
  if (m <= 0) return {};
  const int64_t pixels = int64_t{std::max(panelW, 0)} * std::max(panelH, 0);
  const int64_t perFrame = (m + pixels) / (m + 1);
  const int64_t rejectBudget = 64 * pixels;
  TLEAD& frame = work.wk1;
  TLEAD& overlay = work.wkCom;
  const TLEAD& endPicture = work.wk2;

  for (int j = 1; j <= m; ++j) {
    int64_t rejected = 0;
    for (int64_t n = 0; n < perFrame; ++n) {
      int x = 0;
      int y = 0;
      for (;;) {
        const uint32_t r1 = random.next();
        const uint32_t r2 = random.next();
        x = panelW > 0 ? static_cast<int>(r1 % static_cast<uint32_t>(panelW)) : 0;
        y = panelH > 0 ? static_cast<int>(r2 % static_cast<uint32_t>(panelH)) : 0;
        // A pixel is already changed when it is black in the frame and not black in the overlay.
        if (frame.pixel(x, y) != 0 || overlay.pixel(x, y) == 0) break;
        // No acceptable pixel may be left on a panel of fewer than m x m dots: take any.
        if (rejected >= rejectBudget) break;
        ++rejected;
      }
      if (Made made = frame.setPixel(x, y, 0); !made) return made;
      if (Made made = overlay.setPixel(x, y, endPicture.pixel(x, y)); !made) return made;
    }
    if (Made made = StoreOutputFrame(out, frame, overlay, p + j - 1, mono); !made) return made;
    Notify(stored);
  }
  return {};
}

Made MakeWipeDownFrames(int m, int p, CreationWork& work, OutputLists& out, MonoRun& mono, int panelW,
                        int panelH, const FrameStored& stored) {
  if (m <= 0) return {};
  const float step = static_cast<float>(panelH) / static_cast<float>(m + 1);
  const QImage endPicture = work.wk2.bitmap();
  float y = 0.0f;
  for (int j = 1; j <= m; ++j) {
    if (Made made = work.wk1.combine(0, y, panelW, step, endPicture, 0, y, kCombineCopy); !made) return made;
    if (Made made = StoreOutputFrame(out, work.wk1, work.wkCom, p + j - 1, mono); !made) return made;
    Notify(stored);
    y += step;
  }
  return {};
}

Made MakeWipeRightFrames(int m, int p, CreationWork& work, OutputLists& out, MonoRun& mono, int panelW,
                         int panelH, const FrameStored& stored) {
  if (m <= 0) return {};
  const float step = static_cast<float>(panelW) / static_cast<float>(m + 1);
  const QImage endPicture = work.wk2.bitmap();
  float x = 0.0f;
  for (int j = 1; j <= m; ++j) {
    if (Made made = work.wk1.combine(x, 0, step, panelH, endPicture, x, 0, kCombineCopy); !made) return made;
    if (Made made = StoreOutputFrame(out, work.wk1, work.wkCom, p + j - 1, mono); !made) return made;
    Notify(stored);
    x += step;
  }
  return {};
}

namespace {

// Makes the whole run into `out`, which the caller gives empty; the failure when an input frame has
// no picture or a picture of the run cannot be made.
Failure MakeRun(const CreationRequest& request, const FrameSelector& select, CreationWork& work,
                OutputLists& out, MonoRun& mono, DissolveRandom& random, const FrameStored& stored) {
  const int n = request.frames;
  const int w = request.panelW;
  const int h = request.panelH;
  FrameRect& start = request.start;
  FrameRect& end = request.end;
  auto blackOverlay = [&work] { return work.wkCom.fill(0).failure(); };
  auto current = [&out] { return out.mono.bitmapListIndex(); };

  const int method = request.method;
  const int family = method >= 0 ? method / 2 : -1;
  const bool thereAndBack = method >= 0 && method % 2 == 1;

  // The start or end picture of a cut, from its input frame.
  auto cut = [&](const FrameRect& rect, TLEAD& into) -> Failure {
    TLEAD& picture = select(rect.FrameNo - 1);
    if (!picture.hasBitmap()) return FrameMissing(rect.FrameNo - 1);
    return CutToPanelBitmap(rect, picture, rect.Zoom, into, w, h).failure();
  };
  // Start picture, black overlay, end picture. Zoom-pan's middle frames do not use the end picture:
  // it is cut after them, so that the input frames are asked for in their order.
  bool endCut = false;
  auto cutEnd = [&]() -> Failure {
    if (endCut) return {};
    if (Failure failed = cut(end, work.wk2); failed.Failed()) return failed;
    endCut = true;
    return {};
  };
  if (Failure failed = cut(start, work.wk1); failed.Failed()) return failed;
  if (Made made = work.wkCom.createBitmap(w, h, 24); !made) return made.failure();
  if (Failure failed = blackOverlay(); failed.Failed()) return failed;
  if (family != kZoomPan || n == 1) {
    if (Failure failed = cutEnd(); failed.Failed()) return failed;
  }

  if (Made made = StoreOutputFrame(out, work.wk1, work.wkCom, 0, mono); !made) return made.failure();
  stored();
  const int p0 = current();
  int p = p0 + 1;
  if (n == 1) return {};

  // Makes m middle frames at `at` (none for a method without a family); p moves past those stored.
  auto middle = [&](int m) -> Failure {
    if (m <= 0) return {};
    Failure failed;
    switch (family) {
      case kZoomPan:
        failed = MakeZoomPanFrames(m, p, start, end, select, work, out, mono, w, h, stored);
        break;
      case kDissolve:
        failed = MakeDissolveFrames(m, p, work, out, random, mono, w, h, stored).failure();
        break;
      case kWipeDown:
        failed = MakeWipeDownFrames(m, p, work, out, mono, w, h, stored).failure();
        break;
      case kWipeRight:
        failed = MakeWipeRightFrames(m, p, work, out, mono, w, h, stored).failure();
        break;
      default:
        return {};
    }
    if (!failed.Failed()) p += m;
    return failed;
  };
  auto storeEnd = [&]() -> Failure {
    if (Failure failed = cutEnd(); failed.Failed()) return failed;
    if (Failure failed = blackOverlay(); failed.Failed()) return failed;
    if (Made made = StoreOutputFrame(out, work.wk2, work.wkCom, p, mono); !made) return made.failure();
    stored();
    ++p;
    return {};
  };
  auto duplicate = [&](int a) -> Failure {
    if (Made made = DuplicateOutputFrame(out, a, p); !made) return made.failure();
    stored();
    ++p;
    return {};
  };

  if (n >= 3 && thereAndBack) {
    if (n == 3) {
      if (Failure failed = storeEnd(); failed.Failed()) return failed;
    } else if (n == 4) {
      if (Failure failed = storeEnd(); failed.Failed()) return failed;
      if (Failure failed = duplicate(current()); failed.Failed()) return failed;
    } else {
      if (Failure failed = middle((n - 1) / 2 - 1); failed.Failed()) return failed;
      if (Failure failed = storeEnd(); failed.Failed()) return failed;
      const int e = current();
      // An even N shows the end picture twice in a row.
      for (int i = (n - 1) % 2 == 1 ? e : e - 1; i > p0; --i)
        if (Failure failed = duplicate(i); failed.Failed()) return failed;
    }
    return duplicate(p0);  // back to the start picture
  }

  if (n >= 3) {
    if (Failure failed = middle(n - 2); failed.Failed()) return failed;
  }
  return storeEnd();
}

}  // namespace

Created CreateAnimation(const CreationRequest& request, const FrameSelector& select, CreationWork& work,
                        OutputLists& out, DissolveRandom& random, const CreationProgress& progress) {
  const int n = request.frames;
  if (n < 1) return {out.mono.hasBitmapList() ? out.mono.bitmapListIndex() : -1, {}};

  int done = 0;
  const FrameStored stored = [&done, n, &progress] {
    ++done;
    if (progress) progress(done, n);
  };
  // The run is made in lists of its own and joins the output lists only once it is complete.
  TLEAD runColour, runMono;
  MonoRun mono(request.dither, request.monoThreads);  // the frames are stored in the order they are shown
  OutputLists run{runColour, runMono, out.grWk};
  // A picture that could not be made anywhere on the way fails the run.
  if (Failure failed = MakeRun(request, select, work, run, mono, random, stored); failed.Failed())
    return {std::nullopt, std::move(failed)};
  if (Made made = mono.Finish(runColour, runMono, out.grWk); !made) return {std::nullopt, made.failure()};
  const int count = out.mono.hasBitmapList() ? out.mono.bitmapListCount() : 0;
  return {InsertOutputRun(out, run, count), {}};
}

std::vector<FramePart> InputFramesAsked(const CreationRequest& request) {
  const int n = request.frames;
  std::vector<FramePart> asked;
  if (n < 1) return asked;
  const FrameRect& start = request.start;
  const FrameRect& end = request.end;
  const int family = request.method >= 0 ? request.method / 2 : -1;
  const bool thereAndBack = request.method >= 0 && request.method % 2 == 1;
  const FramePart endPicture{end.FrameNo - 1, PartOfCut(end, end.Zoom)};
  asked.push_back({start.FrameNo - 1, PartOfCut(start, start.Zoom)});
  if (family != kZoomPan || n == 1) asked.push_back(endPicture);
  if (n == 1) return asked;
  const int m = thereAndBack ? (n >= 5 ? (n - 1) / 2 - 1 : 0) : n - 2;
  if (family == kZoomPan && m > 0) {
    // Without a recorded size, a cut takes that of input frame 1, which is not known yet: the
    // middle frames are then taken whole.
    const bool sized =
        start.SourceWidth != 0 && start.SourceHeight != 0 && end.SourceWidth != 0 && end.SourceHeight != 0;
    if (!sized) asked.push_back({0, {PicturePart::Kind::kSizeOnly}});
    for (int j = 1; j <= m; ++j)
      asked.push_back({ZoomPanInputFrame(start, end, m, j) - 1,
                       sized ? PartOfInterpolated(start, end, m + 1, j) : PicturePart{}});
  }
  if (family == kZoomPan) asked.push_back(endPicture);
  return asked;
}

}  // namespace pv
