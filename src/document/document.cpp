#include "document/document.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>

#include "colour/colour_conversion.h"
#include "effects/effects.h"
#include "imaging/picture_memory.h"
#include "files/panel_levels.h"

namespace pv {

void CopyHolder(TLEAD& to, const TLEAD& from) {
  std::vector<QImage> pictures;
  pictures.reserve(static_cast<std::size_t>(from.bitmapListCount()));
  for (int i = 0; i < from.bitmapListCount(); ++i) pictures.push_back(from.bitmapListItem(i));
  to.clearBitmapList();
  if (!pictures.empty()) {
    to.setBitmapList(std::move(pictures));
    to.setBitmapListIndex(from.bitmapListIndex());
  }
  to.setBitmapDelay(from.bitmapDelay());
}

HolderPictures HolderPictures::Of(const TLEAD& holder) {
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
    holder.setBitmapList(pictures);
    holder.setBitmapListIndex(index);
  }
  holder.setBitmapDelay(delay);
}

// ---- Effect, panel files -------------------------------------------------------------------------

std::unique_ptr<EffectRun> BuildEffectRun(const EffectInput& input, const WorkProgress& progress) {
  auto run = std::make_unique<EffectRun>();
  input.colour.Into(run->colour);
  input.mono.Into(run->mono);
  input.wk1.Into(run->wk1);
  OutputLists lists{run->colour, run->mono, run->grWk};
  ApplyEffectToAllFrames(lists, run->wk1, input.effectIndex, input.strength, input.dither,
                         [&progress](int done, int total) { progress.Report(done, total); });
  return run;
}

std::unique_ptr<PanelFileRead> ReadPanelFile(const CustumFileControl& control, const WorkProgress& progress) {
  auto read = std::make_unique<PanelFileRead>();
  read->control = control;
  progress.Report(0, 1);
  TLEAD scratch;
  // The window keeps no more frames than an output holds: the rest of a longer file is not read.
  read->result = read->control.ReadFrames(read->frames, scratch, kMaxOutputFrames);
  progress.Report(1, 1);
  return read;
}

void WritePanelFile(PanelFileWrite& write, const WorkProgress& progress) {
  progress.Report(0, 1);
  TLEAD mono, levels;
  write.mono.Into(mono);
  // The levels are the frames' own, whatever colour they are shown in.
  PanelLevelFrames(mono, write.count, levels);
  write.result = write.control.WriteFrames(levels);
  progress.Report(1, 1);
}

// ---- Creation ------------------------------------------------------------------------------------

std::vector<FramePart> InputFramesAsked(const CreationCommand& command, const PanelGeometry& panel) {
  FrameRect start = command.start;
  FrameRect end = command.end;
  return InputFramesAsked(CreationRequest{start, end, command.frames, command.method, 0, command.dither,
                                          panel.width, panel.height});
}

std::unique_ptr<CreationRun> BuildCreationRun(const CreationCommand& command, const PanelGeometry& panel,
                                              const DissolveRandom& random, const FrameSelector& select,
                                              const WorkProgress& progress) {
  auto run = std::make_unique<CreationRun>();
  run->command = command;
  run->random = random;
  const CreationRequest request{run->command.start, run->command.end, command.frames, command.method, 0,
                                command.dither,     panel.width,      panel.height};
  CreationWork work{run->wk1, run->wk2, run->wkCom};
  OutputLists lists{run->colour, run->mono, run->grWk};
  progress.Report(0, command.frames);
  const std::optional<int> made = CreateAnimation(request, select, work, lists, run->random,
                                                  [&progress](int done, int total) { progress.Report(done, total); });
  if (made)
    run->outcome = CreationRun::Outcome::kMade;
  else
    run->outcome = progress.Cancelled() ? CreationRun::Outcome::kCancelled : CreationRun::Outcome::kFailed;
  return run;
}

// ---- Import --------------------------------------------------------------------------------------

std::vector<int> CountImportFrames(const QStringList& names, const WorkProgress& progress) {
  std::vector<int> counts;
  counts.reserve(static_cast<std::size_t>(names.size()));
  for (const QString& name : names) {
    if (progress.Cancelled()) break;
    counts.push_back(FrameCountOf(name));
    progress.Report(static_cast<int>(counts.size()), static_cast<int>(names.size()));
  }
  return counts;
}

std::vector<ImportedFile> PrepareImport(PictureSource& source, const QStringList& namesInInsertOrder,
                                        const std::vector<int>& counts, const WorkProgress& progress) {
  const int total = static_cast<int>(namesInInsertOrder.size());
  std::vector<ImportedFile> files(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) {
    ImportedFile& file = files[static_cast<std::size_t>(i)];
    file.fileName = namesInInsertOrder[i];
    const int count = i < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(i)]
                                                           : FrameCountOf(file.fileName);
    file.prepared = PrepareFile(source, file.fileName, count, false);
  }
  // The last file inserted that loads stays current: its first window is read here, which also
  // tells that it loads (the test load reads the same first frame). The files after it are
  // test-loaded (a still only in its header); those before it are too, and read when shown.
  TLEAD probe;
  bool windowRead = false;
  for (int i = total - 1; i >= 0; --i) {
    if (progress.Cancelled()) return {};
    ImportedFile& file = files[static_cast<std::size_t>(i)];
    PreparedFile read;
    if (!windowRead) {
      read = PrepareFile(source, file.fileName, file.prepared.frameCount, true);
      if (read.readResult > 0) {
        file.prepared = std::move(read);
        windowRead = true;
        progress.Report(total - i, total);
        continue;
      }
    }
    file.result = TestLoadHeader(probe, file.fileName, &file.why);
    if (file.why == LoadFailure::kNoMemory) file.failedPicture = PictureMemoryFailure().value_or(QSize());
    const int delay = probe.bitmapDelay();
    probe.clearBitmapList();
    probe.setBitmapDelay(0);
    if (file.result == 0 && !windowRead) {
      // It loads, but its window ended early: the frames read are kept, as the store keeps them.
      file.prepared = std::move(read);
      windowRead = true;
    }
    if (file.prepared.delay == 0) file.prepared.delay = delay;
    progress.Report(total - i, total);
  }
  return files;
}

// ---- Document ------------------------------------------------------------------------------------

Document::Document(PictureSource* source)
    : FileControl(std::make_unique<CustumFileControl>()),
      UndoControl(std::make_unique<TUndoControl>(10)),
      FrameControl(source != nullptr ? std::make_unique<TFrameControl>(*source) : std::make_unique<TFrameControl>()) {}

Document::~Document() = default;

int Document::ImportFile(const QString& fileName, int scale, bool after, LoadFailure* why) {
  // As the window imports: the file's first window read stands in for its test load, so a still
  // is decoded once.
  std::vector<ImportedFile> files = PrepareImport(FrameControl->Source(), QStringList{fileName}, {});
  ImportedFile& file = files.front();
  if (why != nullptr) *why = file.why;
  if (file.result != 0) return file.result;
  InsertImported(file, scale, after);
  return 0;
}

int Document::ImportFileUnread(const QString& fileName, int scale, bool after, LoadFailure* why) {
  if (InputKindOf(fileName) != InputKind::kStill) return ImportFile(fileName, scale, after, why);
  const LoadFailure access = FileAccessFailure(fileName);
  if (why != nullptr) *why = access;
  if (access != LoadFailure::kNone)
    return access == LoadFailure::kNotRegularFile ? kErrorOpen : kErrorNotLoaded;
  FrameControl->InsertPrepared(PrepareFile(FrameControl->Source(), fileName, FrameCountOf(fileName), false),
                               scale, after);
  return 0;
}

void Document::InsertImported(ImportedFile& file, int scale, bool after) {
  if (file.result != 0) return;
  FrameControl->InsertPrepared(std::move(file.prepared), scale, after);
}

bool Document::RoomForRun(int n) {
  if (!TooManyFrames(OutputCount(), n)) return true;
  UndoControl->ClearHistory();
  return false;
}

std::optional<int> Document::CommitRun(CreationRun& run) {
  if (run.outcome != CreationRun::Outcome::kMade) return std::nullopt;
  UndoControl->ClearHistory();
  OutputLists lists = Outputs();
  const OutputLists made{run.colour, run.mono, run.grWk};
  const int last = InsertOutputRun(lists, made, std::clamp(run.command.insertAt, 0, OutputCount()));
  CopyHolder(LeadWk1, run.wk1);
  CopyHolder(LeadWk2, run.wk2);
  CopyHolder(LeadWkCom, run.wkCom);
  DissolveRng = run.random;
  StartCut.SourceWidth = run.command.start.SourceWidth;
  StartCut.SourceHeight = run.command.start.SourceHeight;
  EndCut.SourceWidth = run.command.end.SourceWidth;
  EndCut.SourceHeight = run.command.end.SourceHeight;
  return last;
}

std::optional<int> Document::Create(const CreationCommand& command, const FrameSelector& select,
                                    const WorkProgress& progress, CreationRun::Outcome* outcome) {
  const std::unique_ptr<CreationRun> run = BuildCreationRun(command, Panel, DissolveRng, select, progress);
  if (outcome != nullptr) *outcome = run->outcome;
  return CommitRun(*run);
}

// ---- Effect and text -------------------------------------------------------------------------------

bool Document::ApplyEffectToAll(int effectIndex, int strength, DitherChoice dither,
                                const WorkProgress& progress) {
  if (!LeadCLF.hasBitmapList()) return false;
  const std::unique_ptr<EffectRun> run =
      BuildEffectRun(EffectInputOf(effectIndex, strength, dither), progress);
  return CommitEffect(*run);
}

EffectInput Document::EffectInputOf(int effectIndex, int strength, DitherChoice dither) const {
  return {HolderPictures::Of(LeadCLF),
          HolderPictures::Of(LeadMNF),
          HolderPictures::Of(LeadWk1),
          effectIndex,
          strength,
          dither};
}

bool Document::CommitEffect(EffectRun& run) {
  if (!LeadCLF.hasBitmapList()) return false;
  UndoControl->AddSnapshot(0, LeadCLF.bitmapListCount(), &LeadCLF, &LeadMNF);
  HolderPictures colour = HolderPictures::Of(run.colour);
  HolderPictures mono = HolderPictures::Of(run.mono);
  colour.index = LeadCLF.bitmapListIndex();
  mono.index = LeadMNF.bitmapListIndex();
  colour.delay = LeadCLF.bitmapDelay();
  mono.delay = LeadMNF.bitmapDelay();
  colour.Into(LeadCLF);
  mono.Into(LeadMNF);
  CopyHolder(LeadGrWk, run.grWk);
  CopyHolder(LeadWk1, run.wk1);
  return true;
}

void Document::MakeText(const QStringList& lines, const TextStyle& style, int angleDegrees) {
  MakeTextPictures(lines, style, angleDegrees, LeadWk1, LeadWk2);
}

bool Document::StampText(double x, double y, int first, int last) {
  if (!LeadMNF.hasBitmapList()) return false;
  const int colourIndex = LeadCLF.bitmapListIndex();
  const int monoIndex = LeadMNF.bitmapListIndex();
  UndoControl->AddSnapshot(0, LeadMNF.bitmapListCount(), nullptr, &LeadMNF);
  LeadMNF.setBitmapListIndex(monoIndex);  // the snapshot leaves the list at its last frame
  StampTextIntoFrames(LeadMNF, LeadGrWk, LeadWk1, LeadWk2, x, y, first, last);
  LeadCLF.setBitmapListIndex(colourIndex);
  LeadMNF.setBitmapListIndex(monoIndex);
  return true;
}

// ---- Load, save, export ----------------------------------------------------------------------------

int Document::OpenPanelFile(const QString& name, int* frames, LoadFailure* why) {
  UndoControl->ClearHistory();
  *frames = 0;
  const auto fail = [why](LoadFailure reason) {
    if (why != nullptr) *why = reason;
    return kErrorNotLoaded;
  };
  if (!QFileInfo(name).isFile()) return fail(FileAccessFailure(name));
  int count = 1;
  if (FileControl->SetFileName(name) == CustumFileControl::kAnimationFile) {
    count = FileControl->ReadFrameCount();
    if (count == 0) return fail(LoadFailure::kDamaged);  // no header, or a count of 0
  }
  *frames = std::min(count, kMaxOutputFrames - OutputCount());
  return 0;
}

int Document::CommitLoad(PanelFileRead& read, int p, int frames, int* next) {
  *FileControl = read.control;
  *next = p;
  if (read.result == 0) {
    OutputLists lists = Outputs();
    *next = InsertLoadedFrames(lists, read.frames, p, frames, FileControl->MonoColor, Panel);
    if (*next > p) MonoColorCode = static_cast<uint8_t>(FileControl->MonoColor & 0x3F);
  }
  LeadWk1.clearBitmapList();
  LeadWk2.clearBitmapList();
  return read.result;
}

int Document::Load(const QString& name, int p, int* next) {
  *next = p;
  int frames = 0;
  if (const int error = OpenPanelFile(name, &frames); error != 0) return error;
  const std::unique_ptr<PanelFileRead> read = ReadPanelFile(*FileControl);
  return CommitLoad(*read, p, frames, next);
}

PanelFileWrite Document::SaveInputOf(const QString& name) {
  FileControl->SetFileName(name);
  FileControl->MonoColor = MonoColorCode;
  PanelFileWrite write;
  write.control = *FileControl;
  write.mono = HolderPictures::Of(LeadMNF);
  write.count = OutputCount();
  return write;
}

int Document::CommitSave(PanelFileWrite& write) {
  *FileControl = write.control;
  LeadGrWk.clearBitmapList();
  return write.result;
}

int Document::Save(const QString& name) {
  PanelFileWrite write = SaveInputOf(name);
  WritePanelFile(write);
  return CommitSave(write);
}

ExportRequest Document::ExportRequestOf(const QString& path, int scale, ExportLook look) const {
  ExportRequest request;
  request.frames = FramesOf(LeadMNF);
  request.ramp = ColourRamp(MonoColorCode, Panel);
  request.scale = scale;
  request.look = look;
  request.path = path;
  return request;
}

ExportResult Document::Export(const QString& path, int scale, ExportLook look) const {
  return ExportAnimation(ExportRequestOf(path, scale, look));
}

}  // namespace pv
