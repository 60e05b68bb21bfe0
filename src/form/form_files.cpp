// The save and load commands of the main window: the mono output frames to and from panel files.
#include <QFileInfo>

#include <memory>

#include "form/form1.h"
#include "form/form_work.h"
#include "catalogue/message_catalogue.h"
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
  const int n = Doc().Mono().hasBitmapList() ? Doc().Mono().bitmapListCount() : 0;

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
  // Written on a worker from copies of the frames; a file half written is not left, so the write
  // is not cancelled once it has begun.
  auto write = std::make_shared<PanelFileWrite>(Doc().SaveInputOf(name));
  LongWork::Job work;
  work.statusText = WorkingText;
  work.cancelling = LongWork::kNotCancellable;
  work.work = [write](const WorkProgress& progress) { WritePanelFile(*write, progress); };
  work.done = [this, write, name](bool) {
    const Failure failed = Doc().CommitSave(*write);
    const int result = failed.Failed() ? failed.error : 0;
    if (result == CustumFileControl::kErrorFrameTooLarge) {
      // No numbered error text covers it; the catalogue has a message of its own.
      const QString text = Texts().text(u"DialogMessage"_s, u"PanelTooLarge"_s);
      prompts.messageBox(this, text, u"Error"_s, kBoxOk | kBoxIconWarning);
    } else if (result != 0) {
      // The codec's name is the one it wrote to (a long name is shortened); none for a wrong extension.
      ShowFileError(prompts, this, result, ErrorText,
                    Doc().FileControl().FileName.isEmpty() ? name : Doc().FileControl().FileName,
                    WriteFailureReason(Doc().FileControl().WriteCauseKey, Doc().FileControl().WriteCause));
    } else {
      NotePanelFile(Doc().FileControl().FileName.isEmpty() ? name : Doc().FileControl().FileName, true);
    }
  };
  Work->Start(std::move(work));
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
    // The end of a load: the error box, and the output frame `p` (1-based) on show.
    const auto show = [this, name](int error, int p, LoadFailure why) {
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
    };
    int p = Doc().Mono().bitmapListIndex();
    int frames = 0;
    const Failure opened = Doc().OpenPanelFile(name, &frames);   // the undo history goes in any case
    const LoadFailure why = LoadFailureOfKey(opened.reasonKey);  // for the error box
    const int error = opened.Failed() ? opened.error : 0;
    if (QFileInfo(name).isFile()) DirImg = FolderOf(name);
    if (error == 0) {
      if (Doc().Mono().hasBitmapList()) {
        const int answer = insertAnswer != 0 ? insertAnswer : prompts.insertPosition(frames, InsertPosText);
        if (answer == 0) {  // closed without an answer: nothing is inserted
          UpdateCommandState(evOutputFrames);
          return;
        }
        p = answer == 2 ? Doc().Mono().bitmapListIndex() + 1 : Doc().Mono().bitmapListIndex();
      }
      const bool whole = !Doc().Mono().hasBitmapList() || Doc().Mono().bitmapListCount() == 0;
      // Read on a worker into holders of its own; a cancel inserts nothing.
      auto read = std::make_shared<std::unique_ptr<PanelFileRead>>();
      LongWork::Job work;
      work.statusText = WorkingText;
      work.work = [read, control = Doc().FileControl()](const WorkProgress& progress) {
        *read = ReadPanelFile(control, progress);
      };
      work.done = [this, read, show, p, frames, why, name, whole](bool finished) {
        if (!finished) {
          UpdateCommandState(evOutputFrames);
          return;
        }
        int at = p;
        const Failure failed = Doc().CommitLoad(**read, p, frames, &at);
        const int error = failed.Failed() ? failed.error : 0;
        if (error == 0) NotePanelFile(name, whole);
        show(error, at, why);
      };
      Work->Start(std::move(work));
      return;
    }
    show(error, p, why);
  });
}

}  // namespace pv
