#pragma once
// Fixtures on a document's state that no command makes in one step: output frames stored as the
// creation stores them, an undo snapshot taken on its own. Header only, for the programs that link
// the document. Everything else the tests do goes through the document's methods.
#include <QString>

#include <memory>

#include "document/document.h"

namespace pv {

struct DocumentTestAccess {
  static OutputLists Outputs(Document& doc) { return doc.Outputs(); }
  static TLEAD& Colour(Document& doc) { return doc.colour_; }
  static TLEAD& Mono(Document& doc) { return doc.mono_; }
  static TUndoControl& Undo(Document& doc) { return *doc.undo_; }
  static const TLEAD& GreyWork(const Document& doc) { return doc.grWk_; }  // the save's levels
  static TFrameControl& Inputs(Document& doc) { return *doc.inputs_; }
  // An input store over another picture source.
  static void ReplaceInputs(Document& doc, std::unique_ptr<TFrameControl> inputs) {
    doc.inputs_ = std::move(inputs);
  }
  // An undo snapshot of the frames [first, first + count) of both lists.
  static void Snapshot(Document& doc, int first, int count) {
    doc.undo_->AddSnapshot(first, count, &doc.colour_, &doc.mono_);
  }
};

namespace test {

// Sets one field of the start cut, the end cut or the text frame through the document.
template <typename T, typename V>
void SetCutField(Document& doc, int kind, T FrameRect::*field, V value) {
  FrameRect rect = doc.Cut(kind);
  rect.*field = static_cast<T>(value);
  doc.SetFrameRect(rect);
}

// The save and load commands in one call each, on this thread.
// The creation reading its frames through the input store on this thread, as it shows them: the
// reference that the frame reader's creation is compared with.
inline std::optional<int> CreateFromStore(Document& doc, const CreationCommand& command) {
  TFrameControl& store = DocumentTestAccess::Inputs(doc);
  TLEAD missing;  // stands for a frame that did not load, which stops the creation
  const FrameSelector select = [&store, &missing](int frame) -> TLEAD& {
    TLEAD& picture = store.SelectFrame(frame);
    return store.SelectedFrameLoaded() ? picture : missing;
  };
  const std::unique_ptr<CreationRun> run = BuildCreationRun(command, doc.Panel(), doc.Random(), select);
  return doc.CommitRun(*run);
}

inline int SaveDocument(Document& doc, const QString& name) {
  PanelFileWrite write = doc.SaveInputOf(name);
  WritePanelFile(write);
  const Failure failed = doc.CommitSave(write);
  return failed.Failed() ? failed.error : 0;
}

inline int LoadDocument(Document& doc, const QString& name, int p, int* next) {
  *next = p;
  int frames = 0;
  if (const Failure opened = doc.OpenPanelFile(name, &frames); opened.Failed()) return opened.error;
  const std::unique_ptr<PanelFileRead> read = ReadPanelFile(doc.FileControl());
  const Failure failed = doc.CommitLoad(*read, p, frames, next);
  return failed.Failed() ? failed.error : 0;
}

inline ExportResult ExportDocument(const Document& doc, const QString& path, int scale, ExportLook look) {
  return ExportAnimation(doc.ExportRequestOf(path, scale, look));
}

}  // namespace test
}  // namespace pv
