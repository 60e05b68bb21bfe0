// The save and load commands of the main window: the mono output frames to and from panel files.
#include <QFileInfo>

#include <algorithm>
#include <exception>

#include "form/form1.h"
#include "catalogue/message_catalogue.h"
#include "colour/colour_conversion.h"
#include "files/panel_levels.h"
#include "output/output_store.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"

namespace pv {

namespace {

using namespace Qt::Literals::StringLiterals;

// The folder of a chosen file, without a trailing separator (except at the root).
QString FolderOf(const QString& fileName) { return QFileInfo(fileName).absolutePath(); }

}  // namespace

void TForm1::ConnectFilesHandlers() {
  connect(abbFSave, &TABitBtn::clicked, this, &TForm1::abbFSaveClick);
  connect(abbFLoad, &TABitBtn::clicked, this, &TForm1::abbFLoadClick);
}

void TForm1::abbFSaveClick() {
  const int n = LeadMNF.hasBitmapList() ? LeadMNF.bitmapListCount() : 0;

  SaveDialog1 = FileDialogSetup{};
  SaveDialog1.title = SaveDialogTitle;
  SaveDialog1.confirmOverwrite = true;
  SaveDialog1.folder = DirImg;
  if (n == 1) {
    SaveDialog1.defaultExtension = u"qll"_s;
    SaveDialog1.filter = FileTypeText[1] + u"(*.qll)|*.qll"_s;
  } else {
    SaveDialog1.defaultExtension = u"qla"_s;
    SaveDialog1.filter = FileTypeText[2] + u"(*.qla)|*.qla"_s;
  }
  const QString name = prompts.saveFile(SaveDialog1);
  if (name.isEmpty()) return;

  DirImg = FolderOf(name);
  FileControl->SetFileName(name);

  // The levels are the frames' own, whatever colour they are shown in.
  PanelLevelFrames(LeadMNF, n, LeadGrWk);

  FileControl->MonoColor = MonoColorCode;
  const int result = FileControl->WriteFrames(LeadGrWk);
  if (result == CustumFileControl::kErrorFrameTooLarge) {
    // No numbered error text covers it; the catalogue has a message of its own.
    const QString text =
        MessageCatalogue(CompanionPath(u".MSG"_s)).text(u"DialogMessage"_s, u"PanelTooLarge"_s);
    prompts.messageBox(this, text, u"Error"_s, kBoxOk | kBoxIconWarning);
  } else if (result != 0) {
    // The codec's name is the one it wrote to (a long name is shortened); none for a wrong extension.
    ShowFileError(prompts, this, result, ErrorText,
                  FileControl->FileName.isEmpty() ? name : FileControl->FileName);
  }
  LeadGrWk.clearBitmapList();
}

void TForm1::abbFLoadClick() {
  RunGuarded(this, [this] {
    OpenDialog1 = FileDialogSetup{};
    OpenDialog1.title = OpenDialogTitle;
    OpenDialog1.defaultExtension = u"qll"_s;
    OpenDialog1.filter = FileTypeText[0] + u"(*.qll,*.qla)|*.qll;*.qla|"_s + FileTypeText[1] +
                         u"(*.qll)|*.qll|"_s + FileTypeText[2] + u"(*.qla)|*.qla"_s;
    OpenDialog1.folder = DirImg;
    const QString name = prompts.openFile(OpenDialog1);
    if (name.isEmpty()) return;
    LoadPanelFile(name);
  });
}

void TForm1::LoadPanelFile(const QString& name, int insertAnswer) {
  RunGuarded(this, [this, &name, insertAnswer] {
    UndoControl->ClearHistory();

    int error = 0;
    LoadFailure why = LoadFailure::kNone;  // for the error box
    int p = LeadMNF.bitmapListIndex();
    if (!QFileInfo(name).isFile()) {
      error = kErrorNotLoaded;
      why = FileAccessFailure(name);
    } else {
      DirImg = FolderOf(name);
      int frames = 1;
      if (FileControl->SetFileName(name) == CustumFileControl::kAnimationFile) {
        frames = FileControl->ReadFrameCount();
        if (frames == 0) {
          error = kErrorNotLoaded;
          why = LoadFailure::kDamaged;  // no header, or a count of 0
        }
      }
      if (error == 0) {
        const int existing = LeadMNF.hasBitmapList() ? LeadMNF.bitmapListCount() : 0;
        frames = std::min(frames, kMaxOutputFrames - existing);
        if (LeadMNF.hasBitmapList()) {
          const int answer = insertAnswer != 0 ? insertAnswer : prompts.insertPosition(frames, InsertPosText);
          if (answer == 0) {  // closed without an answer: nothing is inserted
            UpdateCommandState(evOutputFrames);
            return;
          }
          p = answer == 2 ? LeadMNF.bitmapListIndex() + 1 : LeadMNF.bitmapListIndex();
        }
        error = FileControl->ReadFrames(LeadWk1, LeadWk2);
        if (error == 0) {
          OutputLists lists = Outputs();
          const int before = p;
          p = InsertLoadedFrames(lists, LeadWk1, p, frames, FileControl->MonoColor, Panel);
          if (p > before) MonoColorCode = static_cast<uint8_t>(FileControl->MonoColor & 0x3F);
        }
        LeadWk1.clearBitmapList();
      }
    }
    if (error != 0) {
      ShowFileError(prompts, this, error, ErrorText, name, LoadFailureReason(why));
      // Nothing was inserted: the current frame stays on show (moving to p would show the one
      // before it).
      p = tbOutPre->value();
    }

    UpdateOutputRange();
    if (tbOutPre->value() == p) {
      tbOutPreOnChange();
    } else {
      tbOutPre->setValue(p);
    }
    UpdateCommandState(evOutputFrames);
  });
}

}  // namespace pv
