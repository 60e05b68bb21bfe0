// Files from outside the window (the command line, drag and drop) and the keyboard shortcuts.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QUrl>

#include "form/form1.h"
#include "form/form_work.h"
#include "widgets/abitbtn.h"
#include "widgets/panel.h"

namespace pv {

namespace {

constexpr int kInsertAfter = 2;

bool IsPanelFile(const QString& name) {
  const QString suffix = QFileInfo(name).suffix().toLower();
  return suffix == QStringLiteral("qll") || suffix == QStringLiteral("qla");
}

// The local files of a drag, in their order; nothing when it carries anything else.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files.append(url.toLocalFile());
  }
  return files;
}

// Clicks a button the way the user does, when it is enabled.
void ClickIfEnabled(TABitBtn* button) {
  if (button->isEnabled()) button->click();
}

// Whether the window takes these files now: each goes the way of its button (panel files load,
// everything else is imported), so each needs that button enabled; none while long work runs.
bool RoutesOpen(const TForm1& form, const QStringList& files) {
  if (form.Work->Busy() || files.isEmpty()) return false;
  for (const QString& name : files)
    if (!(IsPanelFile(name) ? form.abbFLoad : form.abbInPic)->isEnabled()) return false;
  return true;
}

// Controls that use the Space key themselves: buttons and check boxes press on it, lists and
// combo boxes choose with it, text boxes type it.
bool TakesSpace(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
         qobject_cast<const QAbstractItemView*>(w) != nullptr ||
         qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
         qobject_cast<const QTextEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

// Keeps Space for the focused control that takes it: the shortcut override of the key, which a
// control does not claim and which so reaches the window, is claimed for it here, so that the key
// goes to the control and the window's Space shortcut does not fire.
class SpaceForTheFocusedControl final : public QObject {
 public:
  explicit SpaceForTheFocusedControl(QWidget* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
          TakesSpace(window_->focusWidget())) {
        event->accept();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
};

}  // namespace

void TForm1::OpenFiles(const QStringList& files, bool askWhereToInsert) {
  QStringList pictures, panelFiles;
  for (const QString& name : files) (IsPanelFile(name) ? panelFiles : pictures).append(name);
  const int answer = askWhereToInsert ? 0 : kInsertAfter;
  if (!pictures.isEmpty()) ImportPictureFiles(pictures, answer);
  // Each after the work of the one before has ended.
  for (const QString& name : std::as_const(panelFiles))
    Work->WhenIdle([this, name, answer] { LoadPanelFile(name, answer); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (RoutesOpen(*this, LocalFiles(event->mimeData())))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  // The buttons may change while the drag goes on (a playback ends, a creation starts).
  if (RoutesOpen(*this, LocalFiles(event->mimeData())))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (!RoutesOpen(*this, files)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Opened after the drop has returned, so that the drag source is released before any question.
  QMetaObject::invokeMethod(
      this,
      [this, files] {
        if (RoutesOpen(*this, files)) OpenFiles(files, true);
      },
      Qt::QueuedConnection);
}

void TForm1::PlayOrPauseFocusedPlayer() {
  const QWidget* focus = focusWidget();
  const bool output = focus != nullptr && (focus == static_cast<const QWidget*>(Panel11) || Panel11->isAncestorOf(focus));
  TABitBtn* play = output ? abbOutPrePlay : abbInFramePlay;
  TABitBtn* pause = output ? abbOutPrePause : abbInFramePause;
  if (play->Down())
    ClickIfEnabled(pause);  // pauses, or goes on after a pause
  else
    ClickIfEnabled(play);
}

void TForm1::ConnectShortcuts() {
  setAcceptDrops(true);
  installEventFilter(new SpaceForTheFocusedControl(this));
  // A number box takes no dropped text: a dropped file goes to the window.
  for (QLineEdit* box : {FrmNo, MkFrm, OutPreFrm}) box->setAcceptDrops(false);

  const auto add = [this](const QKeySequence& keys, const std::function<void()>& action,
                          std::initializer_list<TABitBtn*> named) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, action);
    for (TABitBtn* button : named) button->SetShortcutText(keys.toString(QKeySequence::NativeText));
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { ClickIfEnabled(abbInPic); }, {abbInPic});
  add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { ClickIfEnabled(abbFSave); }, {abbFSave});
  add(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { ClickIfEnabled(abbFLoad); }, {abbFLoad});
  add(
      QKeySequence(Qt::CTRL | Qt::Key_Z),
      [this] {
        if (abbUndo->isEnabled() || abbUndo2->isEnabled()) ExeUndo();
      },
      {abbUndo, abbUndo2});
  add(QKeySequence(Qt::Key_Space), [this] { PlayOrPauseFocusedPlayer(); }, {abbInFramePlay, abbOutPrePlay});
  add(QKeySequence(Qt::Key_F1), [this] { ClickIfEnabled(abbHelp); }, {abbHelp});
}

}  // namespace pv
