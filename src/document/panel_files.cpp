// The panel file calls: reading and writing the frames apart from the document, the document's load
// and save halves, and the header and first frame for the readers of one frame.
#include "document/document.h"

#include <algorithm>

#include <QFileInfo>

#include "colour/colour_conversion.h"
#include "files/panel_levels.h"

namespace pv {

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

// ---- Load and save of the document ----------------------------------------------------------------

Failure Document::OpenPanelFile(const QString& name, int* frames) {
  DocumentChanges what;
  ForgetUndo(what);
  *frames = 0;
  const auto fail = [this, &name, &what](LoadFailure reason) {
    Changed(what);
    return LoadFailureOf(kErrorNotLoaded, reason, name);
  };
  if (!QFileInfo(name).isFile()) return fail(FileAccessFailure(name));
  int count = 1;
  if (fileControl_->SetFileName(name) == CustumFileControl::kAnimationFile) {
    count = fileControl_->ReadFrameCount();
    if (count == 0) return fail(LoadFailure::kDamaged);  // no header, or a count of 0
  }
  *frames = std::min(count, kMaxOutputFrames - OutputCount());
  Changed(what);
  return {};
}

Failure Document::CommitLoad(PanelFileRead& read, int p, int frames, int* next) {
  *fileControl_ = read.control;
  *next = p;
  DocumentChanges what;
  if (read.result == 0) {
    OutputLists lists = Outputs();
    *next = InsertLoadedFrames(lists, read.frames, p, frames, fileControl_->MonoColor, panel_);
    if (*next > p) {
      monoColorCode_ = static_cast<uint8_t>(fileControl_->MonoColor & 0x3F);
      what = DocumentChange::kOutputs | DocumentChange::kSelection | DocumentChange::kColourCode;
    }
  }
  wk1_.clearBitmapList();
  wk2_.clearBitmapList();
  Changed(what);
  return read.result == 0 ? Failure{} : Failure::Of(read.result, {}, fileControl_->FileName);
}

PanelFileWrite Document::SaveInputOf(const QString& name) {
  fileControl_->SetFileName(name);
  fileControl_->MonoColor = monoColorCode_;
  PanelFileWrite write;
  write.control = *fileControl_;
  write.mono = HolderPictures::Of(mono_);
  write.count = OutputCount();
  return write;
}

Failure Document::CommitSave(PanelFileWrite& write) {
  *fileControl_ = write.control;
  grWk_.clearBitmapList();
  return write.result == 0 ? Failure{} : Failure::Of(write.result, {}, fileControl_->FileName);
}

Failure Document::PanelFileBytes(CustumFileControl& control, QByteArray& bytes) const {
  TLEAD levels;
  // The levels are the frames' own, whatever colour they are shown in.
  PanelLevelFrames(mono_, OutputCount(), levels);
  control.MonoColor = monoColorCode_;
  const int result = control.WriteFrames(levels, bytes);
  return result == 0 ? Failure{} : Failure::Of(result, {}, control.FileName);
}

// ---- Panel files without a document ------------------------------------------------------------

PanelFileFirst ReadPanelFileFirst(const QString& name, bool checkAccess) {
  PanelFileFirst file;
  CustumFileControl codec;
  file.kind = codec.SetFileName(name);
  if (file.kind == CustumFileControl::kNoPanelFile) return file;
  if (checkAccess) {
    if (const LoadFailure why = FileAccessFailure(codec.FileName); why != LoadFailure::kNone) {
      file.access = LoadFailureOf(kErrorOpen, why, name);
      return file;
    }
  }
  TLEAD frames, scratch;
  file.result = codec.ReadFrames(frames, scratch, 1);
  if (file.result != 0 || frames.bitmapListCount() < 1) return file;
  file.frames = codec.DeclaredFrames;
  frames.setBitmapListIndex(0);
  file.width = static_cast<int>(frames.srcWidth());
  file.height = static_cast<int>(frames.srcHeight());
  file.bits = frames.bitmapBits();
  file.colour = codec.MonoColor;
  file.first = frames.bitmapListItem(0);
  return file;
}

QImage PanelFileThumbnail(const PanelFileFirst& file, const PanelGeometry& panel, int size) {
  const QImage& first = file.first;
  const int side = std::max(first.width(), first.height());
  const int width = std::max(1, first.width() * size / side);
  const int height = std::max(1, first.height() * size / side);
  const int scale = std::clamp(size / side, 1, kMaxExportScale);
  return RenderDeviceFrame(first, ColourRamp(file.colour, panel), scale, ExportLook::kPlain)
      .convertToFormat(QImage::Format_RGB32)
      .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace pv
