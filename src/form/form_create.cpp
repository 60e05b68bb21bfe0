// The creation command of the main window: the number of frames to make and abbExecute, which turns
// the two cuts into a run of output frames.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStatusBar>

#include <algorithm>
#include <optional>

#include "form/form1.h"
#include "cut/animation.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "widgets/up_down.h"
#include "widgets/number_box.h"

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcCreate, "picvane.form.create")

// The loader's error number: the picture or movie did not load.
constexpr int kErrorNotLoaded = 7;

// Holds off the user's input while a creation runs and lets the window paint in between: user input
// events are dropped (a close request is refused), everything else is processed at the progress
// points. The status bar shows how many frames of the run exist.
class CreationBusy final : public QObject {
 public:
  explicit CreationBusy(TForm1& form) : form_(form) {
    form_.Creating = true;
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    clock_.start();
  }
  ~CreationBusy() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    form_.StatusBar1->clearMessage();
    form_.Creating = false;
  }
  CreationBusy(const CreationBusy&) = delete;
  CreationBusy& operator=(const CreationBusy&) = delete;

  void Progress(int done, int total) {
    form_.StatusBar1->showMessage(QStringLiteral("%1 / %2").arg(done).arg(total));
    KeepPainting();
  }

  // Processes pending events (at most about 60 times a second).
  void KeepPainting() {
    if (QCoreApplication::instance() == nullptr || clock_.elapsed() < kPaintIntervalMs) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    clock_.restart();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::ContextMenu:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
        return true;
      case QEvent::Close:
        if (watched == &form_) {
          event->ignore();
          return true;
        }
        return false;
      default:
        return false;
    }
  }

 private:
  static constexpr qint64 kPaintIntervalMs = 16;
  TForm1& form_;
  QElapsedTimer clock_;
};

}  // namespace

void TForm1::ConnectCreateHandlers() {
  connect(abbExecute, &TABitBtn::clicked, this, &TForm1::abbExecuteClick);
  connect(MkFrm, &QLineEdit::textChanged, this, &TForm1::MkFrmChange);
  WatchNumberBox(
      MkFrm, [this] { MkFrmKeyUp(); }, [this] { MkFrmExit(); });
}

void TForm1::abbExecuteClick() {
  if (Creating) return;
  UndoControl->ClearHistory();

  const int frames = udGetFrm->Position();
  const int existing = LeadMNF.hasBitmapList() ? LeadMNF.bitmapListCount() : 0;
  if (TooManyFrames(existing, frames)) {
    ShowError(prompts, this, 9, ErrorText);
    // The history is gone: Undo must not stay offered.
    UpdateCommandState(evOutputFrames);
    return;
  }

  EndCutEditing();  // records the cut

  // Insert position relative to the current output frame: "after" (2) behind it, "before" (1) at
  // it. A dialog closed without an answer (0) makes nothing; the history is gone all the same.
  int insertAt = 0;
  if (LeadMNF.hasBitmapList()) {
    const int current = tbOutPre->value() - 1;
    const int answer = prompts.insertPosition(frames, InsertPosText);
    if (answer == 0) {
      UpdateCommandState(evOutputFrames);
      return;
    }
    insertAt = answer == 2 ? current + 1 : current;
  }

  std::optional<int> made;
  {
    CreationBusy busy(*this);
    TLEAD missing;  // stands for a frame that did not load, which stops the creation
    const FrameSelector select = [this, &busy, &missing](int frame) -> TLEAD& {
      busy.KeepPainting();
      TLEAD& picture = FrameControl->SelectFrame(frame);
      if (FrameControl->SelectedFrameLoaded()) return picture;
      qCWarning(lcCreate) << "input frame" << frame + 1 << "did not load";
      return missing;
    };
    const CreationProgress progress = [&busy](int done, int total) { busy.Progress(done, total); };
    const CreationRequest request{
        StartCut,    EndCut,      frames, cbCutK->currentIndex(), insertAt, CurrentDitherIndex(),
        Panel.width, Panel.height};
    CreationWork work{LeadWk1, LeadWk2, LeadWkCom};
    OutputLists lists = Outputs();
    made = CreateAnimation(request, select, work, lists, DissolveRng, progress);
  }
  if (!made) {
    // Nothing was inserted.
    ShowError(prompts, this, kErrorNotLoaded, ErrorText);
    UpdateCommandState(evOutputFrames);
    return;
  }

  // Show the last frame stored.
  UpdateOutputRange();
  const int last = LeadMNF.bitmapListIndex() + 1;
  if (tbOutPre->value() == last)
    tbOutPreOnChange();
  else
    tbOutPre->setValue(last);  // its handler runs
  UpdateCommandState(evOutputFrames);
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
