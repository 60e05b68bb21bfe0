// The creation command of the main window: the number of frames to make and abbExecute, which turns
// the two cuts into a run of output frames.
#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStatusBar>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "cut/animation.h"
#include "form/form1.h"
#include "form/form_work.h"
#include "input/sequence_reader.h"
#include "widgets/abitbtn.h"
#include "widgets/number_box.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcCreate, "picvane.form.create")

using namespace Qt::Literals::StringLiterals;

}  // namespace

void TForm1::ConnectCreateHandlers() {
  connect(abbExecute, &TABitBtn::clicked, this, &TForm1::abbExecuteClick);
  connect(MkFrm, &QLineEdit::textChanged, this, &TForm1::MkFrmChange);
  WatchNumberBox(
      MkFrm, [this] { MkFrmKeyUp(); }, [this] { MkFrmExit(); });
}

void TForm1::abbExecuteClick() {
  const int frames = udGetFrm->Position();
  if (!Doc().RoomForRun(frames)) {
    ShowError(prompts, this, kErrorTooManyFrames, ErrorText);
    return;  // the history is gone, and the command state follows
  }

  EndCutEditing();  // records the cut

  // Insert position relative to the current output frame: "after" (2) behind it, "before" (1) at
  // it. A dialog closed without an answer (0) makes nothing; the history is gone all the same.
  int insertAt = 0;
  if (Doc().Mono().hasBitmapList()) {
    const int current = tbOutPre->value() - 1;
    const int answer = prompts.insertPosition(frames, InsertPosText);
    if (answer == 0) {
      Doc().CreationDeclined();
      return;
    }
    insertAt = answer == 2 ? current + 1 : current;
  }

  const CreationCommand command{Doc().StartCut(),       Doc().EndCut(), frames,
                                cbCutK->currentIndex(), insertAt,       CurrentDither()};
  // The end of a creation: the run inserted, or the error box that words the job's failure.
  const auto commit = [this](CreationRun* run, const Failure& failure) {
    if (!run || !Doc().CommitRun(*run)) {
      // Nothing was inserted.
      ShowCreationFailure(failure);
      UpdateCommandState(evOutputFrames);
      return;
    }
    // Show the last frame stored (the output range and the command state follow the document).
    const int last = Doc().Mono().bitmapListIndex() + 1;
    if (tbOutPre->value() == last)
      tbOutPreOnChange();
    else
      tbOutPre->setValue(last);  // its handler runs
  };
  // The run is built on a worker by the document's creation job, from a snapshot of the store's
  // files, and inserted when it is complete; a cancel leaves the lists and the undo history as
  // they were.
  std::shared_ptr<CreationJob> job = Doc().CreationJobOf();
  job->Plan(command);
  auto run = std::make_shared<std::unique_ptr<CreationRun>>();
  LongWork::Job work;
  work.statusText = WorkingText;
  work.onCancel = [job] { job->Cancel(); };
  work.work = [job, run](const WorkProgress& progress) { *run = job->Run(progress); };
  work.done = [this, job, run, commit](bool finished) {
    if (!finished) {
      UpdateCommandState(evOutputFrames);
      return;  // cancelled: nothing changes
    }
    const Failure failure = job->Outcome();
    if (failure.inputFrame > 0)
      qCWarning(lcCreate).noquote() << "input frame" << failure.inputFrame
                                    << (failure.file.isEmpty() ? QString() : u"of "_s + failure.file)
                                    << "did not load:" << failure.reasonKey;
    commit(run->get(), failure);
  };
  Work->Start(std::move(work));
}

void TForm1::ShowCreationFailure(const Failure& failure) {
  if (failure.reasonKey == LoadFailureKey(LoadFailure::kNoMemory))
    ShowNoMemory(prompts, this, failure.picture, ErrorText);
  else if (failure.Failed() && !failure.file.isEmpty())
    ShowFileError(prompts, this, failure.error, ErrorText, failure.file,
                  LoadFailureReason(LoadFailureOfKey(failure.reasonKey), failure.picture));
  else
    ShowError(prompts, this, kErrorNotLoaded, ErrorText);
}

void TForm1::MkFrmChange() {
  const std::optional<int> v = NumberInRange(MkFrm->text(), udGetFrm->Min(), udGetFrm->Max());
  if (!v) return;
  udGetFrm->SetPosition(*v);
  UpdateCommandState(evFramesToMake);
}

void TForm1::MkFrmExit() {
  if (!NumberInRange(MkFrm->text(), udGetFrm->Min(), udGetFrm->Max()))
    MkFrm->setText(QString::number(udGetFrm->Position()));
  UpdateCommandState(evFramesToMake);
}

void TForm1::MkFrmKeyUp() {
  const QString text = MkFrm->text();
  const QString capped = CappedNumberText(text, udGetFrm->Max());
  if (capped != text) MkFrm->setText(capped);
}

}  // namespace pv
