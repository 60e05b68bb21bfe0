#pragma once
// The document: what the user edits, and the commands that change it.
//
// It owns the input frame store, the two output lists with the mono colour code, the start and end
// cuts and the text frame, the undo history, the dissolve's generator, the panel geometry and the
// work holders, and keeps their rules: the lists have equal counts and at most kMaxOutputFrames
// frames, a creation or a load clears the undo history, an effect or a stamped text can be undone.
//
// Long commands come in two halves where they may run off the owning thread: a Build or Prepare
// function that takes values (a snapshot of what it reads), reports through WorkProgress and
// changes nothing of the document, and a Commit call on the owning thread that puts the result in.
// A cancelled or failed first half leaves the document as it was.
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cut/animation.h"
#include "cut/frame_rect.h"
#include "export/preview_export.h"
#include "files/custum_file_control.h"
#include "imaging/error_numbers.h"
#include "imaging/lead.h"
#include "input/frame_store.h"
#include "input/loader.h"
#include "input/sequence_reader.h"
#include "output/output_store.h"
#include "panel/panel_geometry.h"
#include "text/text_render.h"
#include "undo/undo_control.h"

namespace pv {

// Progress and cancel of a long command. `report` may be called on the thread that does the work.
struct WorkProgress {
  std::function<void(int done, int total)> report;
  const std::atomic<bool>* cancel = nullptr;

  bool Cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
  void Report(int done, int total) const {
    if (report) report(done, total);
  }
};

// What a creation is asked to make (values: the cuts are copies).
struct CreationCommand {
  FrameRect start;
  FrameRect end;
  int frames = 1;  // N
  int method = 0;  // method index k
  int insertAt = 0;
  DitherChoice dither;
};

// A creation run made apart from the document's lists.
struct CreationRun {
  enum class Outcome { kMade, kFailed, kCancelled };
  Outcome outcome = Outcome::kFailed;
  CreationCommand command;  // its cuts with the source sizes the run took
  TLEAD colour, mono, grWk;  // the run's frames
  TLEAD wk1, wk2, wkCom;     // the work holders as the run left them
  DissolveRandom random;     // the generator after the run
};

// Makes the run of `command` on a panel of `panel` from the frames `select` gives, with a copy of
// the document's generator. Touches nothing shared: it may run on a worker thread with a selector
// that reads a snapshot (SequenceFrameReader). The selector returning a holder without a picture
// ends the run as kFailed, or kCancelled when `progress` is cancelled by then.
std::unique_ptr<CreationRun> BuildCreationRun(const CreationCommand& command, const PanelGeometry& panel,
                                              const DissolveRandom& random, const FrameSelector& select,
                                              const WorkProgress& progress = {});

// The input frames the run of `command` reads, in its order, for a reader that decodes ahead
// (SequenceFrameReader::Plan).
std::vector<FramePart> InputFramesAsked(const CreationCommand& command, const PanelGeometry& panel);

// One file of an import, tested and counted away from the store.
struct ImportedFile {
  QString fileName;
  int result = 0;  // 0, or the import's error number
  LoadFailure why = LoadFailure::kNone;
  QSize failedPicture;  // the picture that could not be made, when `why` is kNoMemory
  PreparedFile prepared;
};

// The frame counts of the files (FrameCountOf), for the insert question; reported file by file.
std::vector<int> CountImportFrames(const QStringList& names, const WorkProgress& progress = {});

// Reads the first window of the last of the files (in the order they are to be inserted) that
// loads, the one that stays shown, and test-loads the others; a window that reads stands for the
// test load of its file. The others are read when shown. `counts` are CountImportFrames of the same
// names. Gives nothing when cancelled. The window is read through `source` (the store's).
std::vector<ImportedFile> PrepareImport(PictureSource& source, const QStringList& namesInInsertOrder,
                                        const std::vector<int>& counts, const WorkProgress& progress = {});

// The pictures, current index and delay of a holder, as values another thread may take.
struct HolderPictures {
  std::vector<QImage> pictures;
  int index = 0;
  int delay = 0;

  static HolderPictures Of(const TLEAD& holder);
  void Into(TLEAD& holder) const;
};

// ---- Effect on all frames ----------------------------------------------------------------------

// What an effect on every output frame starts from (copies of the lists and the work holder).
struct EffectInput {
  HolderPictures colour, mono, wk1;
  int effectIndex = 0;
  int strength = 0;
  DitherChoice dither;
};

// Every output frame with the effect applied, made apart from the document.
struct EffectRun {
  TLEAD colour, mono, grWk, wk1;
};

// Applies the effect to copies of the lists; touches nothing shared.
std::unique_ptr<EffectRun> BuildEffectRun(const EffectInput& input, const WorkProgress& progress = {});

// ---- Panel files ---------------------------------------------------------------------------------

// The frames of a panel file, read apart from the document.
struct PanelFileRead {
  CustumFileControl control;  // as the read left it (its colour code, sizes)
  TLEAD frames;
  int result = 0;  // 0, or the reader's error number
};

// Reads the frames of the file `control` names (its SetFileName done).
std::unique_ptr<PanelFileRead> ReadPanelFile(const CustumFileControl& control, const WorkProgress& progress = {});

// The mono frames to write and the file control that writes them.
struct PanelFileWrite {
  CustumFileControl control;
  HolderPictures mono;
  int count = 0;
  int result = 0;  // after WritePanelFile: 0, or the writer's error number
};

// Writes the first `count` mono frames' levels into the file; sets `result`.
void WritePanelFile(PanelFileWrite& write, const WorkProgress& progress = {});

class Document {
 public:
  // source: where the input store reads its frames (nullptr: the loader); must outlive the document.
  explicit Document(PictureSource* source = nullptr);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  // ---- State -------------------------------------------------------------------------------
  PanelGeometry Panel;
  std::unique_ptr<CustumFileControl> FileControl;
  std::unique_ptr<TUndoControl> UndoControl;
  std::unique_ptr<TFrameControl> FrameControl;
  TLEAD LeadCLF, LeadMNF;                      // output lists: colour and mono
  TLEAD LeadWk1, LeadWkCom, LeadWk2, LeadGrWk;  // work holders
  uint8_t MonoColorCode = 63;
  FrameRect StartCut;
  FrameRect EndCut;
  FrameRect TextFrame;
  DissolveRandom DissolveRng;  // seeded once, when the document is made

  OutputLists Outputs() { return {LeadCLF, LeadMNF, LeadGrWk}; }
  int OutputCount() const { return LeadMNF.hasBitmapList() ? LeadMNF.bitmapListCount() : 0; }
  // The input store's files as a frame reader takes them.
  std::vector<SequenceFile> InputFiles() const { return SequenceOf(*FrameControl); }

  // ---- Import --------------------------------------------------------------------------------
  // Test-loads and inserts one file after (or before) the current one: 0, or the error number
  // (`why` tells the reason); the store is unchanged on an error.
  int ImportFile(const QString& fileName, int scale, bool after, LoadFailure* why = nullptr);
  // As ImportFile, but a still picture is not decoded: only its file is checked (there, a regular
  // file, readable), and the store reads it when a frame of it is first selected. For a creation
  // through a SequenceFrameReader, which decodes each still when its plan reaches it; a still that
  // does not decode then fails there.
  int ImportFileUnread(const QString& fileName, int scale, bool after, LoadFailure* why = nullptr);
  // Inserts a file that PrepareImport loaded; nothing for one that failed (its result is not 0).
  void InsertImported(ImportedFile& file, int scale, bool after);

  // ---- Creation ------------------------------------------------------------------------------
  // Room for a run of n frames beside the output frames; without it the undo history is cleared
  // (the creation was asked for) and the answer is false.
  bool RoomForRun(int n);
  // Puts a made run into the output lists at its insert position (clamped to the lists), clears
  // the undo history and takes the run's work holders, generator and cut source sizes. Returns
  // the index of the last frame stored. A run not made changes nothing and gives nullopt.
  std::optional<int> CommitRun(CreationRun& run);
  // Build and commit in one, reading frames through `select`.
  std::optional<int> Create(const CreationCommand& command, const FrameSelector& select,
                            const WorkProgress& progress = {}, CreationRun::Outcome* outcome = nullptr);

  // ---- Effect and text ---------------------------------------------------------------------
  // Applies the effect to every output frame after an undo snapshot of both lists. False when
  // there are no output frames (nothing to change and no snapshot).
  bool ApplyEffectToAll(int effectIndex, int strength, DitherChoice dither,
                        const WorkProgress& progress = {});
  // The text pictures in LeadWk1 (text) and LeadWk2 (mask).
  void MakeText(const QStringList& lines, const TextStyle& style, int angleDegrees);
  // Stamps the text pictures into the mono frames first..last (1-based) at (x, y) in frame dots,
  // after an undo snapshot of every mono frame; both lists keep their current index. False
  // without output frames.
  bool StampText(double x, double y, int first, int last);

  // The same effect in halves: the input on the owning thread, BuildEffectRun anywhere, the
  // commit (an undo snapshot of both lists, then the run's frames; both lists stand at the index
  // the snapshot left) on the owning thread. False without output frames.
  EffectInput EffectInputOf(int effectIndex, int strength, DitherChoice dither) const;
  bool CommitEffect(EffectRun& run);

  // ---- Load ----------------------------------------------------------------------------------
  // Starts a load of `name`: clears the undo history (whatever follows), names the file and gives
  // how many of its frames fit beside the output frames. 0, or kErrorNotLoaded with *why telling
  // the reason (when given).
  int OpenPanelFile(const QString& name, int* frames, LoadFailure* why = nullptr);
  // Inserts the first `frames` frames of a read at index p and takes the file's colour code when
  // something was inserted; the read's error number otherwise, with nothing inserted. *next is
  // the position after the last inserted frame.
  int CommitLoad(PanelFileRead& read, int p, int frames, int* next);
  // OpenPanelFile's frames read and inserted at p in one call.
  int Load(const QString& name, int p, int* next);

  // ---- Save ----------------------------------------------------------------------------------
  // Names the file and takes copies of the mono frames with the colour code (on the owning thread).
  PanelFileWrite SaveInputOf(const QString& name);
  // Takes the file control back after WritePanelFile; returns its result.
  int CommitSave(PanelFileWrite& write);
  int Save(const QString& name);

  // ---- Export --------------------------------------------------------------------------------
  // The mono frames in the colour of the colour code, for ExportAnimation (which may run anywhere).
  ExportRequest ExportRequestOf(const QString& path, int scale, ExportLook look) const;
  ExportResult Export(const QString& path, int scale, ExportLook look) const;
};

// Copies the pictures, the current index and the delay of one holder into another.
void CopyHolder(TLEAD& to, const TLEAD& from);

}  // namespace pv
