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
#include <QFlags>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "cut/animation.h"
#include "cut/frame_rect.h"
#include "effects/effects.h"
#include "export/preview_export.h"
#include "files/custum_file_control.h"
#include "imaging/error_numbers.h"
#include "imaging/failure.h"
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
  Failure failure;           // of a run not made: what stopped it (CreateAnimation's failure)
  CreationCommand command;   // its cuts with the source sizes the run took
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

// A failed import or test load of `fileName` as one failure value (nothing for result 0).
Failure LoadFailureOf(int result, LoadFailure why, const QString& fileName);

// The creation as one job on values, for the window and the converter alike: a frame reader over a
// snapshot of the input files (Document::CreationJobOf), planned for the frames a command asks for,
// and the run made from it. Made and planned on the document's thread; Run may run on a worker
// thread (it closes the reader when it ends), Cancel on any thread. The document takes the run
// with CommitRun.
class CreationJob {
 public:
  // threads: the movie decoders' threads (0: one per core).
  CreationJob(std::vector<SequenceFile> files, const PanelGeometry& panel, const DissolveRandom& random,
              int threads = 0);
  CreationJob(const CreationJob&) = delete;
  CreationJob& operator=(const CreationJob&) = delete;
  ~CreationJob();

  // The size of input frame `frame` (0-based) as the reader has it; an empty size, and a failed
  // Outcome(), when it cannot be had.
  QSize FrameSize(int frame);
  // The command to run; the reader decodes ahead the frames it asks for, in its order.
  void Plan(const CreationCommand& command);
  // The first still of the input files that the planned command does not reach and whose header
  // does not read, as a test load of its header words it; nothing when every one reads (a still
  // the run reaches is decoded by the run).
  Failure UnreachedStillFailure() const;
  // Builds the run of the planned command; touches nothing of the document.
  std::unique_ptr<CreationRun> Run(const WorkProgress& progress = {});
  // Stops the reader (a Run under way ends as cancelled).
  void Cancel();

  // What stopped the job so far, as one failure for both front ends to word; nothing while every
  // frame asked for was had and the run (once made) was made. The work stops at its first failure,
  // and this names that cause:
  //   - a picture of the run that could not be made: reason "NoMemory" with its size, no file;
  //   - an input frame the reader could not have: of a still, the still's test load's failure (the
  //     number and reason the import gives; its file); when that passes, or of a movie,
  //     kErrorNotLoaded with the reader's reason, the file and the frame in inputFrame; for a movie
  //     whose pictures the memory cannot hold now, reason "NoMemory" with their size, no file.
  Failure Outcome() const;

 private:
  std::mutex mutex_;  // guards `reader_` between the end of Run and a Cancel
  std::unique_ptr<SequenceFrameReader> reader_;
  std::vector<SequenceFile> files_;
  PanelGeometry panel_;
  DissolveRandom random_;
  CreationCommand command_;
  std::vector<FramePart> asked_;
  int failedFrame_ = 0;  // the reader's first failure: 1-based frame, its file and why
  QString failedFile_;
  QSize unmadePicture_;  // a movie frame that failed for want of memory: its picture
  LoadFailure failure_ = LoadFailure::kNone;
  Failure runFailure_;  // what stopped the run, when one was built and not made
};

// One file of an import, tested and counted away from the store.
struct ImportedFile {
  QString fileName;
  Failure failure;  // why it does not load; none when it does
  PreparedFile prepared;
};

// The frame counts of the files (FrameCountOf), for the insert question; reported file by file.
// Sets the process's heap up for holding movie frame windows (input/memory_tuning.h). A front end
// calls it first thing in main, before any thread starts.
void PrepareHeapForFrameWindows();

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
  Failure failure;  // a picture that could not be made (the frames are all tried)
};

// Applies the effect to copies of the lists; touches nothing shared.
std::unique_ptr<EffectRun> BuildEffectRun(const EffectInput& input, const WorkProgress& progress = {});

// ---- Panel files ---------------------------------------------------------------------------------

// The header and the first frame of a panel file, read apart from any document.
struct PanelFileFirst {
  int kind = CustumFileControl::kNoPanelFile;  // of the name; no read without a panel file's name
  Failure access;  // when asked for: the file is missing, not a regular file or not readable
  int result = 0;  // 0, or the reader's error number
  int frames = 0;  // the frames the header declares; 0 when no frame reads
  int width = 0, height = 0, bits = 0;  // of the first frame (when one reads)
  int colour = 0;                       // the colour code (when a frame reads)
  QImage first;
};

// Names the file by its kind and, unless something before fails, reads its header and first frame;
// with `checkAccess` the file is checked first (the failure then in `access`, nothing read).
PanelFileFirst ReadPanelFileFirst(const QString& name, bool checkAccess);

// The first frame of `file` in its colour on `panel` as it fits size x size pixels (aspect kept):
// whole-dot blocks as large as fit, then the last step to the size without smoothing the dots.
QImage PanelFileThumbnail(const PanelFileFirst& file, const PanelGeometry& panel, int size);

// The movie packets sent to the decoders and the pictures they gave, in this process so far.
struct MovieDecodeCounts {
  std::int64_t packets = 0;
  std::int64_t pictures = 0;
};
MovieDecodeCounts MovieDecodeCountsSoFar();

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

// What a change of the document touched, for the views that follow it.
enum class DocumentChange : unsigned {
  kInputs = 1u << 0,      // the input files or their frames
  kOutputs = 1u << 1,     // the output frames: their count or their pictures
  kSelection = 1u << 2,   // the current output frame
  kColourCode = 1u << 3,  // the mono colour code
  kCuts = 1u << 4,        // the start or the end cut
  kTextFrame = 1u << 5,   // the text frame
  kUndo = 1u << 6,        // the undo history
  kPanel = 1u << 7,       // the panel geometry
};
Q_DECLARE_FLAGS(DocumentChanges, DocumentChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentChanges)

// The text to stamp: what MakeText draws, at (x, y) in frame dots.
struct TextStamp {
  QStringList lines;
  TextStyle style;
  int angleDegrees = 0;
  double x = 0;
  double y = 0;
};

// The document is the only writer of its state: every change is one of the methods below, each
// keeping the rules, and each emits `changed` once with what it touched (nothing for a call that
// changed nothing). The undo history is cleared in one place (ForgetUndo) by the commands whose
// rule says so: deleting or clearing output frames, asking for a creation, loading a file.
class Document : public QObject {
  Q_OBJECT

 public:
  // source: where the input store reads its frames (nullptr: the loader); must outlive the document.
  explicit Document(PictureSource* source = nullptr, QObject* parent = nullptr);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() override;

  // ---- State, read-only -----------------------------------------------------------------------
  const PanelGeometry& Panel() const { return panel_; }
  const TLEAD& Colour() const { return colour_; }  // output lists: colour and mono
  const TLEAD& Mono() const { return mono_; }
  int OutputCount() const { return mono_.hasBitmapList() ? mono_.bitmapListCount() : 0; }
  uint8_t MonoColorCode() const { return monoColorCode_; }
  const FrameRect& StartCut() const { return startCut_; }
  const FrameRect& EndCut() const { return endCut_; }
  const FrameRect& TextFrame() const { return textFrame_; }
  const FrameRect& Cut(int kind) const;  // kStartCut, kEndCut or kTextFrame
  const TUndoControl& Undo() const { return *undo_; }
  const CustumFileControl& FileControl() const { return *fileControl_; }
  const TFrameControl& Inputs() const { return *inputs_; }
  const DissolveRandom& Random() const { return random_; }
  // Where the input store reads its frames (a worker may read through it).
  PictureSource& InputSource() const { return inputs_->Source(); }
  // The input store's files as a frame reader takes them.
  std::vector<SequenceFile> InputFiles() const { return SequenceOf(*inputs_); }
  // The creation job over the input files as they are now, with the panel and the generator.
  std::unique_ptr<CreationJob> CreationJobOf(int decoderThreads = 0) const {
    return std::make_unique<CreationJob>(InputFiles(), panel_, random_, decoderThreads);
  }

 signals:
  void changed(pv::DocumentChanges what);

 public:
  // ---- Settings --------------------------------------------------------------------------------
  void SetPanel(const PanelGeometry& panel);
  // The store reads the movie windows ahead within `budget` bytes (0: its default budget).
  void SetInputReadAhead(bool on, qint64 budget = 0);

  // ---- Inputs ----------------------------------------------------------------------------------
  // Input frame `index` (0-based) of the sequence, read when needed; the store's current file
  // follows it.
  const TLEAD& SelectInputFrame(int index);
  bool SelectedInputLoaded() const { return inputs_->SelectedFrameLoaded(); }
  // The pictures of a movie window read away from the store (ReadWindow of
  // Inputs().WindowToRead(index)), then input frame `index` selected as SelectInputFrame does; false
  // when the input files have changed since.
  bool TakeInputWindow(WindowRead read) { return inputs_->TakeWindow(std::move(read)); }
  // Inputs().StartWindowRead: the window to read for input frame `index`, the store making way for it.
  std::optional<WindowRead> StartInputWindowRead(int index) { return inputs_->StartWindowRead(index); }
  // A still that did not decode when selected, named once (TFrameControl::TakeStillFailure).
  QString TakeInputStillFailure() { return inputs_->TakeStillFailure(); }
  // The zoom of the file that holds input frame `frameNo` (1-based).
  void SetInputScale(int frameNo, int scale);
  // Deletes the current input file; the cuts stay on frames that exist.
  void DeleteCurrentInput();
  // Deletes every input file; the cuts go back to frame 1.
  void ClearInputs();

  // ---- Cuts and the text frame ---------------------------------------------------------------
  void SetStartCut(const FrameRect& cut);
  void SetEndCut(const FrameRect& cut);
  void SetTextFrame(const FrameRect& frame);
  // One of the three by its Kind.
  void SetFrameRect(const FrameRect& rect);

  // ---- Output frames ---------------------------------------------------------------------------
  // Makes frame `index` (0-based) current in both lists; nothing for an index without a frame.
  void SelectOutputFrame(int index);
  // Deletes the output frame at `index` (0-based; nothing for an index without a frame); clears the
  // undo history in either case.
  void DeleteOutputFrame(int index);
  // Deletes every output frame; clears the undo history.
  void ClearOutputFrames();
  // Puts the frames of the newest undo snapshot back; false without one.
  bool UndoLast();
  // The mono colour code (0 to 63); the current mono frame takes its colour.
  void SetColourCode(int code);

  // ---- Import --------------------------------------------------------------------------------
  // Test-loads and inserts one file after (or before) the current one; the store is unchanged on
  // a failure (its number, reason and the file).
  Failure ImportFile(const QString& fileName, int scale, bool after);
  // As ImportFile, but a still picture is not decoded: only its file is checked (there, a regular
  // file, readable), and the store reads it when a frame of it is first selected. For a creation
  // through a SequenceFrameReader, which decodes each still when its plan reaches it; a still that
  // does not decode then fails there.
  Failure ImportFileUnread(const QString& fileName, int scale, bool after);
  // Inserts a file that PrepareImport loaded; nothing for one that failed (its result is not 0).
  void InsertImported(ImportedFile& file, int scale, bool after);

  // ---- Creation ------------------------------------------------------------------------------
  // Room for a run of n frames beside the output frames; without it the undo history is cleared
  // (the creation was asked for) and the answer is false.
  bool RoomForRun(int n);
  // A creation asked for and then not made at the user's word: the undo history goes all the same.
  void CreationDeclined();
  // Puts a made run into the output lists at its insert position (clamped to the lists), clears
  // the undo history and takes the run's work holders, generator and cut source sizes. Returns
  // the index of the last frame stored. A run not made changes nothing and gives nullopt.
  std::optional<int> CommitRun(CreationRun& run);

  // ---- Effect and text ---------------------------------------------------------------------
  // Applies the effect to every output frame after an undo snapshot of both lists (nothing without
  // output frames: no change and no snapshot). The failure of a picture that could not be made; the
  // frames are all tried and committed all the same.
  Failure ApplyEffectToAll(int effectIndex, int strength, DitherChoice dither,
                           const WorkProgress& progress = {});
  // Stamps the text into the current mono frame, after an undo snapshot of that frame. False when
  // nothing was stamped (without a current mono frame there is no snapshot either).
  bool StampTextOnFrame(const TextStamp& text);
  // Stamps the text into the mono frames first..last (1-based), after an undo snapshot of every
  // mono frame; both lists keep their current index. False without output frames.
  bool StampText(const TextStamp& text, int first, int last);

  // The same effect in halves: the input on the owning thread, BuildEffectRun anywhere, the
  // commit (an undo snapshot of both lists, then the run's frames; both lists stand at the index
  // the snapshot left) on the owning thread. False without output frames.
  EffectInput EffectInputOf(int effectIndex, int strength, DitherChoice dither) const;
  bool CommitEffect(EffectRun& run);

  // ---- Load ----------------------------------------------------------------------------------
  // Starts a load of `name`: clears the undo history (whatever follows), names the file and gives
  // how many of its frames fit beside the output frames; a failure is kErrorNotLoaded with its
  // reason.
  Failure OpenPanelFile(const QString& name, int* frames);
  // Inserts the first `frames` frames of a read at index p and takes the file's colour code when
  // something was inserted; a failed read inserts nothing and gives its error number with the
  // file's name. *next is the position after the last inserted frame.
  Failure CommitLoad(PanelFileRead& read, int p, int frames, int* next);

  // ---- Save ----------------------------------------------------------------------------------
  // Names the file and takes copies of the mono frames with the colour code (on the owning thread).
  PanelFileWrite SaveInputOf(const QString& name);
  // Takes the file control back after WritePanelFile; a failed write gives the writer's error
  // number with the name the file control has (empty for a name without a panel file's extension).
  Failure CommitSave(PanelFileWrite& write);
  // The panel file of the mono frames' levels with the colour code, as bytes, in the kind that
  // `control` was named for (a still file holds the first frame); a failure gives the codec's error
  // number with the control's file name.
  Failure PanelFileBytes(CustumFileControl& control, QByteArray& bytes) const;

  // ---- Export --------------------------------------------------------------------------------
  // The mono frames in the colour of the colour code, for ExportAnimation (which may run anywhere).
  ExportRequest ExportRequestOf(const QString& path, int scale, ExportLook look) const;
  // The mono frames as an animation of `format` with `delayMs` between frames, as bytes.
  ExportResult AnimationBytes(AnimationFormat format, int scale, ExportLook look, int delayMs,
                              QByteArray& bytes) const;
  // Mono frame `index` (0-based) as the device shows it in the colour code: one pixel a dot, RGB32.
  QImage DeviceFrame(int index) const;

 private:
  friend struct DocumentTestAccess;  // tests: fixtures of output frames and undo snapshots

  OutputLists Outputs() { return {colour_, mono_, grWk_}; }
  void ForgetUndo(DocumentChanges& what);
  void Changed(DocumentChanges what);

  PanelGeometry panel_;
  std::unique_ptr<CustumFileControl> fileControl_;
  std::unique_ptr<TUndoControl> undo_;
  std::unique_ptr<TFrameControl> inputs_;
  TLEAD colour_, mono_;             // output lists
  TLEAD wk1_, wkCom_, wk2_, grWk_;  // work holders
  uint8_t monoColorCode_ = 63;
  FrameRect startCut_ = {0, 0, 0, 0, 1, false, kStartCut};
  FrameRect endCut_ = {0, 0, 0, 0, 1, false, kEndCut};
  FrameRect textFrame_ = {0, 0, 0, 0, 1, false, kTextFrame};
  DissolveRandom random_;  // seeded once, when the document is made
};

// Copies the pictures, the current index and the delay of one holder into another.
void CopyHolder(TLEAD& to, const TLEAD& from);

}  // namespace pv
