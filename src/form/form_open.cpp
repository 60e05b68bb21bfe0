// Files from outside the window (the command line, drag and drop) and the keyboard shortcuts.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

#include "form/form1.h"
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

}  // namespace

void TForm1::OpenFiles(const QStringList& files, bool askWhereToInsert) {
  QStringList pictures, panelFiles;
  for (const QString& name : files) (IsPanelFile(name) ? panelFiles : pictures).append(name);
  const int answer = askWhereToInsert ? 0 : kInsertAfter;
  if (!pictures.isEmpty()) ImportPictureFiles(pictures, answer);
  for (const QString& name : std::as_const(panelFiles)) {
    if (terminated_) return;
    LoadPanelFile(name, answer);
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!Creating && !LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (Creating || files.isEmpty()) return;
  event->acceptProposedAction();
  OpenFiles(files, true);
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
