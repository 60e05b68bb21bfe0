// Import of pictures and movies, input frame navigation and input playback.
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "form/form1.h"
#include "catalogue/message_catalogue.h"
#include "form/form_work.h"
#include "form/input_frame_reads.h"
#include "input/loader.h"
#include "widgets/abitbtn.h"
#include "widgets/track_bar.h"
#include "widgets/number_box.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

namespace {

// Keys that move, confirm or leave rather than type, whatever text the platform gives them (Tab's
// is "\t", Enter's "\r", Delete's the DEL character).
bool IsNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

// Passes only typed digits and backspace; keys that type no character and the navigation keys pass
// untouched, so that the keyboard can always leave the box.
class DigitFilter final : public QObject {
 public:
  explicit DigitFilter(QObject* parent) : QObject(parent) {}

  // Only key presses are looked at. Text set by setText never comes through here, so the number
  // handlers still check the range themselves. Returning true swallows the key before the box sees
  // it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      if (!text.isEmpty() && !IsNavigationKey(key->key())) {
        const QChar c = text.front();
        // Exactly one character may pass: an ASCII digit or backspace (8). "5" goes through; "-"
        // or a letter is swallowed.
        const bool passes = text.size() == 1 && ((c >= u'0' && c <= u'9') || c == QChar(8));
        if (!passes) return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Leading and trailing spaces and control characters removed.
QString TrimName(const QString& name) {
  // The kept part is the half-open range from first to last. For "  a.bmp" with a tab behind it,
  // first stops at 2 and last at 7, which leaves the five characters "a.bmp". A name of blanks
  // alone ends with both equal and comes back empty.
  qsizetype first = 0;
  qsizetype last = name.size();
  while (first < last && name[first].unicode() <= u' ') ++first;
  while (last > first && name[last - 1].unicode() <= u' ') --last;
  return name.mid(first, last - first);
}

// The value of a number box's text; `fallback` when it is not a number.
int NumberOf(const QString& text, int fallback) {
  // toInt also fails on an empty text and on a number too large for an int, so both give the
  // fallback.
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok ? v : fallback;
}

}  // namespace

// ---- Import ------------------------------------------------------------------------------------

QString TForm1::PictureFileFilter() const {
  // Entries are joined by '|'. MoreInputFileTypes is appended without one, so any separator it
  // needs has to come in its own text.
  return FilterEntry(FileTypeText[0], AllInputPatterns()) + u'|' +
         FilterEntry(FileTypeText[1], PatternsOfEntry(u"1"_s)) + u'|' +
         FilterEntry(FileTypeText[2], PatternsOfEntry(u"2"_s)) +
         MoreInputFileTypes(FileTypeText[4], FileTypeText[5]);
}

// A failure without a key gives an empty reason. The picture's size goes only into the text for
// kNoMemory, width first and height second; the other texts are returned as they stand.
QString TForm1::LoadFailureReason(LoadFailure failure, QSize picture) const {
  const QString key = LoadFailureKey(failure);
  if (key.isEmpty()) return {};
  const QString text = Texts().text(u"LoadFailure"_s, key);
  if (failure != LoadFailure::kNoMemory) return text;
  return text.arg(picture.width()).arg(picture.height());
}

// The catalogue's text wins; `cause` is the fallback when there is no key or the catalogue gives
// an empty text for it.
QString TForm1::WriteFailureReason(const QString& key, const QString& cause) const {
  const QString text = key.isEmpty() ? QString() : Texts().text(u"WriteFailure"_s, key);
  return text.isEmpty() ? cause : text;
}

void TForm1::abbIPClick() {
  FileDialogSetup setup;
  setup.title = PictureDialogTitle;
  setup.folder = DirPicIn;
  setup.filter = PictureFileFilter();
  setup.multiSelect = true;
  setup.previewCaption = PreviewCaption;
  const QStringList names = prompts.openPictureFiles(setup);
  if (names.isEmpty()) return;
  ImportPictureFiles(names);
}

// The import runs in two long works: this one counts the frames, and ImportCountedFiles then asks
// for the position and prepares the files. An insertAnswer of 0 asks the user, 1 inserts before
// and 2 after.
void TForm1::ImportPictureFiles(QStringList names, int insertAnswer) {
  for (QString& name : names) name = TrimName(name);
  // Sorted after trimming, so that a leading space does not change the order. The comparison goes
  // character by character, so "pic10" comes before "pic2"; names that differ only in case keep
  // the order they came in.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });

  // Every file is counted once, off this thread: the counts serve the question and the insertion.
  auto counts = std::make_shared<std::vector<int>>();
  LongWork::Job count;
  count.statusText = WorkingText;
  // The job owns a copy of the names and a share of the counts, because both are used after this
  // method has returned.
  count.work = [counts, names](const WorkProgress& progress) {
    *counts = CountImportFrames(names, progress);
  };
  count.done = [this, counts, names, insertAnswer](bool finished) {
    if (finished) ImportCountedFiles(names, *counts, insertAnswer);
  };
  Work->Start(std::move(count));
}

// `counts` runs parallel to `names`: the count at an index belongs to the name at that index.
void TForm1::ImportCountedFiles(const QStringList& names, const std::vector<int>& counts, int insertAnswer) {
  int total = 0;
  for (const int count : counts) total += count;

  bool after = true;
  // With no input frames there is nothing to insert before or after, so no question is asked and
  // `after` stays true.
  if (Doc().Inputs().TotalFrames() > 0) {
    const int position = insertAnswer != 0 ? insertAnswer : prompts.insertPosition(total, InsertPosText);
    if (position == 2) {
      after = true;
    } else if (position == 1) {
      after = false;
    } else {
      // Any answer other than 1 or 2 gives up the import before a file is prepared.
      return;
    }
  }

  // Taking names from the front and inserting after, or from the back and inserting before, keeps
  // the sorted order.
  QStringList order = names;
  std::vector<int> orderCounts = counts;
  // Both lists are turned round together, or the counts would belong to the wrong files. With a
  // and b put before x, b goes in first (b x), then a before it (a b x).
  if (!after) {
    std::reverse(order.begin(), order.end());
    std::reverse(orderCounts.begin(), orderCounts.end());
  }
  auto files = std::make_shared<std::vector<ImportedFile>>();
  LongWork::Job prepare;
  prepare.statusText = WorkingText;
  // The document's input source is captured by pointer, not copied, so it has to stay alive until
  // the work ends.
  prepare.work = [files, order, orderCounts, source = &Doc().InputSource()](const WorkProgress& progress) {
    *files = PrepareImport(*source, order, orderCounts, progress);
  };
  prepare.done = [this, files, after](bool finished) {
    if (!finished) return;  // cancelled: nothing is inserted
    QStringList inserted;
    // Files are handled one by one: a failed one is reported and skipped, and the rest are still
    // inserted.
    for (ImportedFile& file : *files) {
      if (const Failure& failed = file.failure; failed.Failed()) {
        ShowFileError(prompts, this, failed.error, ErrorText, file.fileName,
                      LoadFailureReason(LoadFailureOfKey(failed.reasonKey), failed.picture));
        continue;
      }
      // The folder changes only for a file that could be prepared; the next picture dialog starts
      // there.
      DirPicIn = QDir::toNativeSeparators(QFileInfo(file.fileName).absolutePath());
      // A movie sets the playback interval to its frame duration; stills leave it.
      if (file.prepared.frameCount > 1 && file.prepared.delay > 0) TimerIn->setInterval(file.prepared.delay);
      Doc().InsertImported(file, ScaleBoxValue(), after);
      inserted.append(file.fileName);
    }
    // When every file failed, the range, the current frame and the list of recent files stay as
    // they were.
    if (inserted.isEmpty()) return;
    NoteRecentFiles(inserted, false);
    // The last file inserted is current, at its first frame.
    SetInputFrameRange(Doc().Inputs().TotalFrames());
    // CurrentFrame counts from 0, the slider from 1. The slider sends valueChanged only when its
    // value changes, so when it already stands at the new number the frame is shown directly. This
    // happens when a picture is inserted before frame 1: the number stays 1 but the picture is
    // another.
    const int n = Doc().Inputs().CurrentFrame() + 1;
    if (tbInFrame->value() == n) {
      frmNoOnChange();
    } else {
      GoToInputFrame(n);
    }
    UpdateCommandState(evInputFrames);
  };
  Work->Start(std::move(prepare));
}

void TForm1::abbDelPicClick() {
  Doc().DeleteCurrentInput();
  // The range is adjusted first, so that the box holds a number that still exists. The explicit
  // call below is needed because the number may stay the same while another frame has moved into
  // its place.
  SetInputFrameRange(Doc().Inputs().TotalFrames());
  frmNoOnChange();
  UpdateCommandState(evInputFrames);
}

void TForm1::abbInClrClick() {
  Doc().ClearInputs();
  // The slider keeps a range of one even with no frames; frmNoOnChange then sees the empty list
  // and clears the input view.
  SetInputFrameRange(1);
  frmNoOnChange();
  UpdateCommandState(evInputFrames);
  StartCutNotPlaced = true;
  EndCutNotPlaced = true;
}

// ---- Navigation --------------------------------------------------------------------------------

void TForm1::SetInputFrameRange(int n) {
  // An empty list asks for 0 and is treated as 1, so the maximum never falls below 1.
  n = std::max(n, 1);
  tbInFrame->SetTickStyle(TickStyle::None);
  tbInFrame->setMaximum(n);
  tbInFrame->SetTickStyle(TickStyle::Manual);
  const int minimum = tbInFrame->minimum();
  // About ten ticks, and a step of at least 1 so that the loop moves on. With a minimum of 1, n =
  // 45 gives a step of 4 and ticks at 1, 5, up to 41; n = 5 gives 1, 2, 3, 4.
  const int step = std::max((n - minimum) / 10, 1);
  for (int v = minimum; v < n; v += step) tbInFrame->SetTick(v);
  // Setting the text runs frmNoOnChange and so shows frame n. A text that is not a number counts
  // as 1 and is left alone.
  if (NumberOf(FrmNo->text(), 1) > n) FrmNo->setText(QString::number(n));
}

// The slider does not show the frame itself: it writes the box, and the box's change handler does.
// An equal text is left alone, since setText would move the cursor of a box being typed in.
void TForm1::tbInFrameOnChange() {
  const QString text = QString::number(tbInFrame->value());
  if (FrmNo->text() != text) FrmNo->setText(text);
}

// Every change of the input frame's number ends here, whether it comes from the slider, the box,
// the buttons or the playback timer.
void TForm1::frmNoOnChange() {
  if (Doc().Inputs().TotalFrames() == 0) {
    if (frameReads_) frameReads_->Forget();
    LeadIn.clearBitmapList();
    ShowOutputFrame();
    return;
  }
  const std::optional<int> value = NumberInRange(FrmNo->text(), tbInFrame->minimum(), tbInFrame->maximum());
  // An empty or out-of-range number is ignored while it is being typed; frmNoExit puts it right
  // when the box is left.
  if (!value) return;
  if (*value != tbInFrame->value()) tbInFrame->setValue(*value);
  // The frame being read for a move is shown when its window is there.
  if (frameReads_ && frameReads_->Asked() == *value) return;
  // Only a move of the user may wait for its window to be read; the slider and box then already
  // show the new number before the picture follows. Playback and import go on and show the frame
  // at once. WindowToRead takes the index from 0, Ask the number from 1.
  if (navigating_ > 0 && Doc().Inputs().WindowToRead(*value - 1)) {
    FrameReads().Ask(*value);
    return;
  }
  // A read still under way for an earlier number is dropped, as it no longer matches the frame
  // shown now.
  if (frameReads_) frameReads_->Forget();
  ShowNamedFrame();
}

void TForm1::ShowNamedFrame() {
  const QString hintTemplate = Texts().text(u"Hint"_s, u"abbDelPic"_s);
  if (const TFrameData* file = Doc().Inputs().FindFile(tbInFrame->value()); file != nullptr)
    SelectScaleText(QString::number(file->Scale));
  // The cut being edited is taken before the new frame is shown and placed again at the end, so
  // that it survives the move to another frame.
  std::optional<FrameRect> edited = EditedCut();
  ShowInputFrame(0);

  QString hint = hintTemplate;
  // Only the first "%f" is replaced, its two characters by the file name; a hint without it is
  // shown unchanged.
  if (const qsizetype at = hint.indexOf(u"%f"_s); at >= 0)
    hint.replace(at, 2, Doc().Inputs().CurrentFileName());
  abbDelPic->setToolTip(hint);

  if (edited) PlaceCut(*edited);
}

void TForm1::frmNoExit() {
  // Leaving the box with an empty or out-of-range number brings back the slider's number.
  if (!NumberInRange(FrmNo->text(), tbInFrame->minimum(), tbInFrame->maximum()))
    FrmNo->setText(QString::number(tbInFrame->value()));
}

void TForm1::FrmNoKeyUp() {
  const QString text = FrmNo->text();
  const QString capped = CappedNumberText(text, tbInFrame->maximum());
  if (capped == text) return;
  // The number typed, capped: still the user's move.
  ++navigating_;
  // setText clears the box's modified flag, so its change handler would not count this as typed.
  // The count is raised by hand for that reason, and the guard lowers it again even when showing
  // the frame throws.
  const auto done = qScopeGuard([this] { --navigating_; });
  FrmNo->setText(capped);
}

// The box is the filter's parent and deletes it.
void TForm1::InstallDigitFilter(QLineEdit* box) { box->installEventFilter(new DigitFilter(box)); }

InputFrameReads& TForm1::FrameReads() {
  // Created on the first move that has to wait, so code that must not create it tests the pointer
  // first.
  if (!frameReads_) frameReads_ = std::make_shared<InputFrameReads>(*this);
  return *frameReads_;
}

bool TForm1::InputFrameReadPending() const { return frameReads_ && frameReads_->Pending(); }

// `navigating_` is a counter rather than a flag, so that a move started inside another does not
// end the outer one early.
void TForm1::NavigateToInputFrame(int n) {
  ++navigating_;
  const auto done = qScopeGuard([this] { --navigating_; });
  GoToInputFrame(n);
}

void TForm1::abbInFrameTopClick() {
  RunGuarded(this, [this] {
    if (tbInFrame->value() > tbInFrame->minimum()) NavigateToInputFrame(tbInFrame->minimum());
  });
}

void TForm1::abbInFrameEndClick() {
  RunGuarded(this, [this] {
    if (tbInFrame->value() < tbInFrame->maximum()) NavigateToInputFrame(tbInFrame->maximum());
  });
}

void TForm1::abbInFrameBackClick() {
  RunGuarded(this, [this] {
    const int n = tbInFrame->value() - 1;
    if (n >= tbInFrame->minimum()) NavigateToInputFrame(n);
  });
}

void TForm1::abbInFrameNextClick() {
  RunGuarded(this, [this] {
    const int n = tbInFrame->value() + 1;
    if (n <= tbInFrame->maximum()) NavigateToInputFrame(n);
  });
}

// ---- Playback ----------------------------------------------------------------------------------

void TForm1::abbInFramePlayClick() {
  RunGuarded(this, [this] {
    EndCutEditing();
    abbInFramePlay->SetDown(true);
    if (abbInFramePause->Down()) abbInFramePause->SetDown(false);
    // Playing from the last frame starts again at the first. The fallback 0 never equals the
    // maximum, which is at least 1.
    if (NumberOf(FrmNo->text(), 0) == tbInFrame->maximum()) GoToInputFrame(tbInFrame->minimum());
    TimerIn->start();
    UpdateCommandState(evInputPlayback);
  });
}

void TForm1::abbInFramePauseClick() {
  if (abbInFramePlay->Down()) {
    // The play button stays down through a pause, which tells a pause from a stop; only the timer
    // is halted or started again.
    if (abbInFramePause->Down()) {
      TimerIn->stop();
    } else {
      TimerIn->start();
    }
  } else {
    // There is nothing to pause without playback, so the button comes back up.
    abbInFramePause->SetDown(false);
  }
}

void TForm1::abbInFrameStopClick() {
  // The slider is not moved: the frame reached stays in view.
  TimerIn->stop();
  abbInFramePlay->SetDown(false);
  abbInFramePause->SetDown(false);
  UpdateCommandState(evInputPlayback);
}

void TForm1::timerInOnTimer() {
  const int n = tbInFrame->value() + 1;
  if (n <= tbInFrame->maximum()) {
    GoToInputFrame(n);
    return;
  }
  // Playback ends on the tick after the last frame, so that frame is shown for its full interval.
  // With 3 frames from the first, the ticks show 2, then 3, then stop.
  TimerIn->stop();
  abbInFramePlay->SetDown(false);
  UpdateCommandState(evInputPlayback);
}

// ---- Wiring ------------------------------------------------------------------------------------

void TForm1::ConnectInputHandlers() {
  connect(abbInPic, &TABitBtn::clicked, this, &TForm1::abbIPClick);
  connect(abbDelPic, &TABitBtn::clicked, this, &TForm1::abbDelPicClick);
  connect(abbInClr, &TABitBtn::clicked, this, &TForm1::abbInClrClick);

  connect(tbInFrame, &QSlider::valueChanged, this, &TForm1::tbInFrameOnChange);
  // A number typed is a move of the user (NavigateToInputFrame); one set by the program is not.
  connect(FrmNo, &QLineEdit::textChanged, this, [this] {
    // isModified is true after the user's typing and cleared by setText. The value is kept in
    // `typed` because the handler may set the text itself; the guard must take off exactly what
    // was added.
    const int typed = FrmNo->isModified() ? 1 : 0;
    navigating_ += typed;
    const auto done = qScopeGuard([this, typed] { navigating_ -= typed; });
    frmNoOnChange();
  });
  // The filter for the boxes MkFrm and OutPreFrm is installed here too.
  for (QLineEdit* box : {FrmNo, MkFrm, OutPreFrm}) InstallDigitFilter(box);
  WatchNumberBox(
      FrmNo, [this] { FrmNoKeyUp(); }, [this] { frmNoExit(); });

  connect(abbInFrameTop, &TABitBtn::clicked, this, &TForm1::abbInFrameTopClick);
  connect(abbInFrameBack, &TABitBtn::clicked, this, &TForm1::abbInFrameBackClick);
  connect(abbInFrameNext, &TABitBtn::clicked, this, &TForm1::abbInFrameNextClick);
  connect(abbInFrameEnd, &TABitBtn::clicked, this, &TForm1::abbInFrameEndClick);
  connect(abbInFramePlay, &TABitBtn::clicked, this, &TForm1::abbInFramePlayClick);
  connect(abbInFramePause, &TABitBtn::clicked, this, &TForm1::abbInFramePauseClick);
  connect(abbInFrameStop, &TABitBtn::clicked, this, &TForm1::abbInFrameStopClick);
  connect(TimerIn, &QTimer::timeout, this, &TForm1::timerInOnTimer);
}

}  // namespace pv
