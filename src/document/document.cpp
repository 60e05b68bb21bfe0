/*
 * Holds the state of the program (input files, cuts, colour and mono output frames, undo history)
 * and changes it in steps that views can follow. Long work is kept apart from it: builder
 * functions fill runs and prepared files of their own, and Document methods then commit them, so
 * an abandoned build leaves the document as it was. Methods gather what they changed as flags and
 * emit them in one signal once the state is complete. Effects and text take an undo snapshot
 * before they alter frames, while creation, deletion and clearing drop the history.
 */
#include "document/document.h"

#include <algorithm>
#include <utility>

#include "colour/colour_conversion.h"
#include "effects/effects.h"
#include "input/memory_tuning.h"

namespace pv {

void CopyHolder(TLEAD& to, const TLEAD& from) {
  std::vector<QImage> pictures;
  pictures.reserve(static_cast<std::size_t>(from.bitmapListCount()));
  // QImage shares its pixels until one side writes, so copying a long list costs little.
  for (int i = 0; i < from.bitmapListCount(); ++i) pictures.push_back(from.bitmapListItem(i));
  to.clearBitmapList();
  if (!pictures.empty()) {
    to.setBitmapList(std::move(pictures));
    // The index refers to the list, so the list is set first. With an empty source the target is
    // left without a list and no index is set.
    to.setBitmapListIndex(from.bitmapListIndex());
  }
  to.setBitmapDelay(from.bitmapDelay());
}

HolderPictures HolderPictures::Of(const TLEAD& holder) {
  // Takes the pictures, index and delay out as plain values that no longer depend on the holder.
  HolderPictures copy;
  copy.pictures.reserve(static_cast<std::size_t>(holder.bitmapListCount()));
  for (int i = 0; i < holder.bitmapListCount(); ++i) copy.pictures.push_back(holder.bitmapListItem(i));
  copy.index = holder.bitmapListIndex();
  copy.delay = holder.bitmapDelay();
  return copy;
}

void HolderPictures::Into(TLEAD& holder) const {
  holder.clearBitmapList();
  if (!pictures.empty()) {
    // The pictures are copied, not moved, so the same values can fill several holders.
    holder.setBitmapList(pictures);
    holder.setBitmapListIndex(index);
  }
  holder.setBitmapDelay(delay);
}

// ---- Effect ----------------------------------------------------------------------------------------

std::unique_ptr<EffectRun> BuildEffectRun(const EffectInput& input, const WorkProgress& progress) {
  auto run = std::make_unique<EffectRun>();
  // The effect works on the run's own holders, so the document's frames stay as they are until
  // CommitEffect.
  input.colour.Into(run->colour);
  input.mono.Into(run->mono);
  input.wk1.Into(run->wk1);
  OutputLists lists{run->colour, run->mono, run->grWk};
  // A failure is stored in the run rather than stopping it; the run is returned either way and the
  // caller has to look at it.
  run->failure = ApplyEffectToAllFrames(lists, run->wk1, input.effectIndex, input.strength, input.dither,
                                        [&progress](int done, int total) { progress.Report(done, total); })
                     .failure();
  return run;
}

// ---- Import --------------------------------------------------------------------------------------

void PrepareHeapForFrameWindows() { TuneAllocatorForFrameWindows(); }

std::vector<int> CountImportFrames(const QStringList& names, const WorkProgress& progress) {
  std::vector<int> counts;
  counts.reserve(static_cast<std::size_t>(names.size()));
  for (const QString& name : names) {
    // A cancel gives a shorter list, not an error: stopped after two of five names, it holds two
    // counts. Each count belongs to the name at the same index.
    if (progress.Cancelled()) break;
    counts.push_back(FrameCountOf(name));
    progress.Report(static_cast<int>(counts.size()), static_cast<int>(names.size()));
  }
  return counts;
}

// Works in two passes. The first records name and frame count for each file without reading
// pictures; the second goes backwards, reads one first window and tests the other files. The
// result keeps the order of the names, and a refused file stays in it with its failure set. A
// cancel in the second pass returns an empty list.
std::vector<ImportedFile> PrepareImport(PictureSource& source, const QStringList& namesInInsertOrder,
                                        const std::vector<int>& counts, const WorkProgress& progress) {
  const int total = static_cast<int>(namesInInsertOrder.size());
  std::vector<ImportedFile> files(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) {
    ImportedFile& file = files[static_cast<std::size_t>(i)];
    file.fileName = namesInInsertOrder[i];
    // `counts` may be shorter than the names, or empty as ImportFile passes it; a missing count is
    // worked out here.
    const int count = i < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(i)]
                                                           : FrameCountOf(file.fileName);
    file.prepared = PrepareFile(source, file.fileName, count, false);
  }
  // The last file inserted that loads stays current: its first window is read here, which also
  // tells that it loads (the test load reads the same first frame). The files after it are
  // test-loaded (a still only in its header); those before it are too, and read when shown.
  TLEAD probe;
  bool windowRead = false;
  // With files A, B and C where C does not load, C is read and then refused, B is read and becomes
  // the one with a window, and A is only tested.
  for (int i = total - 1; i >= 0; --i) {
    if (progress.Cancelled()) return {};
    ImportedFile& file = files[static_cast<std::size_t>(i)];
    PreparedFile read;
    if (!windowRead) {
      read = PrepareFile(source, file.fileName, file.prepared.frameCount, true);
      // A window with at least one picture proves that the file loads, so the test below is
      // skipped.
      if (read.readResult > 0) {
        file.prepared = std::move(read);
        windowRead = true;
        progress.Report(total - i, total);
        continue;
      }
    }
    // A still whose reading gave nothing is tested whole: its header alone would pass it, and it
    // would come in without a picture (a decoder short of memory).
    const bool stillUnread =
        read.loaded && read.readResult == 0 && InputKindOf(file.fileName) == InputKind::kStill;
    file.failure = stillUnread ? TestLoadFile(probe, file.fileName) : TestLoadHeader(probe, file.fileName);
    // The probe is shared by the whole loop: its delay is saved, then it is emptied so that
    // nothing of this file passes to the next.
    const int delay = probe.bitmapDelay();
    probe.clearBitmapList();
    probe.setBitmapDelay(0);
    if (!file.failure.Failed() && !windowRead && !stillUnread) {
      // It loads, but its window ended early: the frames read are kept, as the store keeps them.
      file.prepared = std::move(read);
      windowRead = true;
    }
    // The delay found by the test load only fills a gap; one that came with the prepared file
    // wins.
    if (file.prepared.delay == 0) file.prepared.delay = delay;
    progress.Report(total - i, total);
  }
  return files;
}

// ---- Document ------------------------------------------------------------------------------------

Document::Document(PictureSource* source, QObject* parent)
    : QObject(parent),
      fileControl_(std::make_unique<CustumFileControl>()),
      undo_(std::make_unique<TUndoControl>(10)),
      inputs_(source != nullptr ? std::make_unique<TFrameControl>(*source)
                                : std::make_unique<TFrameControl>()) {}

Document::~Document() {
  // The history's pictures and the file codec go before the input store closes its decoders.
  undo_.reset();
  fileControl_.reset();
  inputs_.reset();
}

void Document::Changed(DocumentChanges what) {
  // An empty set of changes emits nothing, so callers can pass on whatever they gathered.
  if (what) emit changed(what);
}

void Document::ForgetUndo(DocumentChanges& what) {
  // The flag is raised only when there was history to lose. The caller must hand `what` to
  // Changed, as no signal is sent here.
  if (undo_->SnapshotCount() > 0) what |= DocumentChange::kUndo;
  undo_->ClearHistory();
}

const FrameRect& Document::Cut(int kind) const {
  if (kind == kEndCut) return endCut_;
  if (kind == kTextFrame) return textFrame_;
  // An unknown kind falls back to the start cut, as it does in SetFrameRect.
  return startCut_;
}

// ---- Settings, inputs, cuts ----------------------------------------------------------------------

void Document::SetPanel(const PanelGeometry& panel) {
  panel_ = panel;
  Changed(DocumentChange::kPanel);
}

void Document::SetInputReadAhead(bool on, qint64 budget) {
  inputs_->SetReadAhead(on);
  // A budget of 0 or less leaves the current one in force.
  if (budget > 0) inputs_->SetReadAheadBudget(budget);
}

const TLEAD& Document::SelectInputFrame(int index) { return inputs_->SelectFrame(index); }

void Document::SetInputScale(int frameNo, int scale) {
  TFrameData* file = inputs_->FindFile(frameNo);
  if (file == nullptr || file->Scale == scale) return;
  // The scale is stored on the file, not on the frame, so it applies to the whole file that
  // `frameNo` belongs to.
  file->Scale = scale;
  Changed(DocumentChange::kInputs);
}

void Document::DeleteCurrentInput() {
  inputs_->DeleteCurrent();
  // The total is read after the deletion. With 8 frames left, a cut at frame 12 moves to 8 and one
  // at 3 stays; with no frames left both cuts go to 1, since frame numbers start there.
  const int t = inputs_->TotalFrames();
  startCut_.FrameNo = t > 0 ? std::min(startCut_.FrameNo, t) : 1;
  endCut_.FrameNo = t > 0 ? std::min(endCut_.FrameNo, t) : 1;
  Changed(DocumentChange::kInputs | DocumentChange::kCuts);
}

void Document::ClearInputs() {
  inputs_->Clear();
  startCut_.FrameNo = 1;
  endCut_.FrameNo = 1;
  Changed(DocumentChange::kInputs | DocumentChange::kCuts);
}

void Document::SetStartCut(const FrameRect& cut) {
  startCut_ = cut;
  // The kind is set after the copy, so a rectangle taken from another cut cannot carry its old
  // kind in.
  startCut_.Kind = kStartCut;
  Changed(DocumentChange::kCuts);
}

void Document::SetEndCut(const FrameRect& cut) {
  endCut_ = cut;
  endCut_.Kind = kEndCut;
  Changed(DocumentChange::kCuts);
}

void Document::SetTextFrame(const FrameRect& frame) {
  textFrame_ = frame;
  textFrame_.Kind = kTextFrame;
  Changed(DocumentChange::kTextFrame);
}

void Document::SetFrameRect(const FrameRect& rect) {
  if (rect.Kind == kEndCut)
    SetEndCut(rect);
  else if (rect.Kind == kTextFrame)
    SetTextFrame(rect);
  else
    SetStartCut(rect);
}

// ---- Output frames -------------------------------------------------------------------------------

void Document::SelectOutputFrame(int index) {
  // The index must exist in both lists, as colour and mono are selected together; otherwise
  // neither moves and no signal is sent.
  if (!colour_.hasBitmapList() || !mono_.hasBitmapList() || index < 0 || index >= colour_.bitmapListCount() ||
      index >= mono_.bitmapListCount())
    return;
  colour_.setBitmapListIndex(index);
  mono_.setBitmapListIndex(index);
  Changed(DocumentChange::kSelection);
}

void Document::DeleteOutputFrame(int index) {
  DocumentChanges what;
  ForgetUndo(what);
  // The count before and after tells whether a frame was really removed. The history is dropped
  // even when none was.
  const int before = OutputCount();
  OutputLists lists = Outputs();
  // The qualifier is needed: inside the class the plain name would mean this method, not the
  // function that works on the lists.
  pv::DeleteOutputFrame(lists, index);
  if (OutputCount() != before) what |= DocumentChange::kOutputs;
  Changed(what);
}

void Document::ClearOutputFrames() {
  DocumentChanges what = DocumentChange::kOutputs;
  ForgetUndo(what);
  OutputLists lists = Outputs();
  pv::ClearOutputFrames(lists);
  Changed(what);
}

bool Document::UndoLast() {
  // With no snapshot the frames stay untouched and no signal is sent.
  if (undo_->SnapshotCount() == 0) return false;
  undo_->UndoLast(&colour_, &mono_);
  Changed(DocumentChange::kOutputs | DocumentChange::kUndo);
  return true;
}

void Document::SetColourCode(int code) {
  monoColorCode_ = static_cast<uint8_t>(code);
  // The stored frames keep their levels; the current one is shown in the colour.
  ApplyColourRamp(mono_, code, panel_);
  Changed(DocumentChange::kColourCode);
}

// ---- Import --------------------------------------------------------------------------------------

Failure Document::ImportFile(const QString& fileName, int scale, bool after) {
  // As the window imports: the file's first window read stands in for its test load, so a still
  // is decoded once.
  std::vector<ImportedFile> files = PrepareImport(inputs_->Source(), QStringList{fileName}, {});
  // One name went in, so the front entry is that file.
  ImportedFile& file = files.front();
  if (file.failure.Failed()) return file.failure;
  InsertImported(file, scale, after);
  return {};
}

Failure Document::ImportFileUnread(const QString& fileName, int scale, bool after) {
  // Only stills may come in unread; other kinds go through the full import.
  if (InputKindOf(fileName) != InputKind::kStill) return ImportFile(fileName, scale, after);
  // This checks access to the file, not its contents, so a damaged still can pass. CreationJob
  // tests the header of such a still, or loads it whole when a run fails on it.
  const LoadFailure access = FileAccessFailure(fileName);
  if (access != LoadFailure::kNone)
    return LoadFailureOf(access == LoadFailure::kNotRegularFile ? kErrorOpen : kErrorNotLoaded, access,
                         fileName);
  inputs_->InsertPrepared(PrepareFile(inputs_->Source(), fileName, FrameCountOf(fileName), false), scale,
                          after);
  Changed(DocumentChange::kInputs);
  return {};
}

void Document::InsertImported(ImportedFile& file, int scale, bool after) {
  if (file.failure.Failed()) return;
  // The prepared file is moved into the store, so an ImportedFile can be inserted only once.
  inputs_->InsertPrepared(std::move(file.prepared), scale, after);
  Changed(DocumentChange::kInputs);
}

// ---- Creation ------------------------------------------------------------------------------------

bool Document::RoomForRun(int n) {
  if (!TooManyFrames(OutputCount(), n)) return true;
  // A refused run still costs the undo history, just as a declined one does.
  CreationDeclined();
  return false;
}

void Document::CreationDeclined() {
  DocumentChanges what;
  ForgetUndo(what);
  Changed(what);
}

std::optional<int> Document::CommitRun(CreationRun& run) {
  // A cancelled or failed run changes nothing here, not even the history or the random state.
  if (run.outcome != CreationRun::Outcome::kMade) return std::nullopt;
  DocumentChanges what = DocumentChange::kOutputs | DocumentChange::kSelection | DocumentChange::kCuts;
  ForgetUndo(what);
  OutputLists lists = Outputs();
  OutputLists made{run.colour, run.mono, run.grWk};
  // The position is clamped to the present frame count, which may differ from the count when the
  // command was made: with 6 frames, 10 becomes 6 (append) and -1 becomes 0.
  const int last = InsertOutputRun(lists, made, std::clamp(run.command.insertAt, 0, OutputCount()));
  CopyHolder(wk1_, run.wk1);
  CopyHolder(wk2_, run.wk2);
  CopyHolder(wkCom_, run.wkCom);
  // The next run continues from the random state this one ended with.
  random_ = run.random;
  // Only the source sizes come back from the run's cuts; position and frame number remain the
  // document's own.
  startCut_.SourceWidth = run.command.start.SourceWidth;
  startCut_.SourceHeight = run.command.start.SourceHeight;
  endCut_.SourceWidth = run.command.end.SourceWidth;
  endCut_.SourceHeight = run.command.end.SourceHeight;
  Changed(what);
  return last;
}

// ---- Effect and text -------------------------------------------------------------------------------

Failure Document::ApplyEffectToAll(int effectIndex, int strength, DitherChoice dither,
                                   const WorkProgress& progress) {
  // No colour frames means nothing to do, which is not reported as a failure.
  if (!colour_.hasBitmapList()) return {};
  const std::unique_ptr<EffectRun> run =
      BuildEffectRun(EffectInputOf(effectIndex, strength, dither), progress);
  // The run is committed before its failure is returned, so a failure here does not mean that the
  // document is unchanged.
  CommitEffect(*run);
  return run->failure;
}

EffectInput Document::EffectInputOf(int effectIndex, int strength, DitherChoice dither) const {
  // The input is a set of values taken now; later changes to the document do not reach a run built
  // from it.
  return {HolderPictures::Of(colour_),
          HolderPictures::Of(mono_),
          HolderPictures::Of(wk1_),
          effectIndex,
          strength,
          dither};
}

bool Document::CommitEffect(EffectRun& run) {
  if (!colour_.hasBitmapList()) return false;
  // The snapshot covers the whole list and must come before the new pictures replace it.
  undo_->AddSnapshot(0, colour_.bitmapListCount(), &colour_, &mono_);
  HolderPictures colour = HolderPictures::Of(run.colour);
  HolderPictures mono = HolderPictures::Of(run.mono);
  colour.index = colour_.bitmapListIndex();
  mono.index = mono_.bitmapListIndex();
  colour.delay = colour_.bitmapDelay();
  mono.delay = mono_.bitmapDelay();
  colour.Into(colour_);
  mono.Into(mono_);
  CopyHolder(grWk_, run.grWk);
  CopyHolder(wk1_, run.wk1);
  Changed(DocumentChange::kOutputs | DocumentChange::kSelection | DocumentChange::kUndo);
  return true;
}

bool Document::StampTextOnFrame(const TextStamp& text) {
  if (!mono_.hasBitmap()) return false;
  // Text changes only the mono frames, so no colour list is given. The snapshot holds just the
  // current frame.
  undo_->AddSnapshot(mono_.bitmapListIndex(), 1, nullptr, &mono_);
  // The text pictures go into the two work holders, which the composing step reads next.
  MakeTextPictures(text.lines, text.style, text.angleDegrees, wk1_, wk2_);
  const QImage stamped = ComposeTextOnFrame(mono_.bitmap(), grWk_, wk1_, wk2_, text.x, text.y);
  if (!stamped.isNull()) mono_.setBitmap(stamped);
  // Sent even when composing gave no picture: the frame is then unchanged, but the snapshot was
  // already added. The return value tells the two cases apart.
  Changed(DocumentChange::kOutputs | DocumentChange::kUndo);
  return !stamped.isNull();
}

bool Document::StampText(const TextStamp& text, int first, int last) {
  if (!mono_.hasBitmapList()) return false;
  // Both selections are saved first, because the snapshot and the stamping work through the lists,
  // and are restored before the signal goes out.
  const int colourIndex = colour_.bitmapListIndex();
  const int monoIndex = mono_.bitmapListIndex();
  // The snapshot covers all mono frames, even when `first` to `last` spans fewer.
  undo_->AddSnapshot(0, mono_.bitmapListCount(), nullptr, &mono_);
  mono_.setBitmapListIndex(monoIndex);  // the snapshot leaves the list at its last frame
  MakeTextPictures(text.lines, text.style, text.angleDegrees, wk1_, wk2_);
  StampTextIntoFrames(mono_, grWk_, wk1_, wk2_, text.x, text.y, first, last);
  colour_.setBitmapListIndex(colourIndex);
  mono_.setBitmapListIndex(monoIndex);
  Changed(DocumentChange::kOutputs | DocumentChange::kUndo);
  return true;
}

// ---- Export ----------------------------------------------------------------------------------------

ExportRequest Document::ExportRequestOf(const QString& path, int scale, ExportLook look) const {
  ExportRequest request;
  request.frames = FramesOf(mono_);
  // Exports take the mono frames with the ramp of the current colour code; the colour frames play
  // no part.
  request.ramp = ColourRamp(monoColorCode_, panel_);
  request.scale = scale;
  request.look = look;
  request.path = path;
  return request;
}

ExportResult Document::AnimationBytes(AnimationFormat format, int scale, ExportLook look, int delayMs,
                                      QByteArray& bytes) const {
  // The path stays empty because the result goes into `bytes`, not into a file.
  ExportRequest request = ExportRequestOf({}, scale, look);
  request.delayMs = delayMs;
  return EncodeAnimation(request, format, bytes);
}

QImage Document::DeviceFrame(int index) const {
  TLEAD shown;
  // The ramp is applied to a temporary holder, so the stored frame keeps its levels.
  shown.setBitmap(mono_.bitmapListItem(index));
  ApplyColourRamp(shown, monoColorCode_, panel_);
  return shown.bitmap().convertToFormat(QImage::Format_RGB32);
}

MovieDecodeCounts MovieDecodeCountsSoFar() { return {MoviePacketsSent(), MoviePicturesDecoded()}; }

}  // namespace pv
