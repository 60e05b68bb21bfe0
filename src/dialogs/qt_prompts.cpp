/*
 * Carries out the window's prompts with real Qt dialogs and the desktop's opener. Most calls build
 * a dialog on the stack, fill in the texts, run it modally and translate its state into the plain
 * answer types of the interface; the confirmation dialog alone is kept and reused. The three file
 * dialogs share PrepareFileDialog, which converts the filter string through QtNameFilters, and
 * return paths with native separators. shellOpen turns its target into a URL, then uses RunOpener
 * where Opener finds a program and QDesktopServices otherwise.
 */
#include "dialogs/qt_prompts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "dialogs/about_dialog.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/dlg_ins.h"
#include "dialogs/export_options_dialog.h"
#include "dialogs/picture_dialog.h"
#include "dialogs/form_f.h"
#include "dialogs/title_fit.h"

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcPrompts, "pv.prompts")

QMessageBox::Icon BoxIcon(int style) {
  // The icon is in the high four bits and the buttons in the low four: 0x31 is a warning icon with
  // OK and Cancel.
  switch (style & 0xF0) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QStringList NativePaths(const QStringList& paths) {
  QStringList out;
  out.reserve(paths.size());
  for (const QString& p : paths) out.append(QDir::toNativeSeparators(p));
  return out;
}

}  // namespace

void PrepareFileDialog(QFileDialog& dialog, const FileDialogSetup& setup) {
  dialog.setWindowTitle(setup.title);
  // A path that names a file, not a folder, also falls back to the home folder.
  const QFileInfo folder(setup.folder);
  dialog.setDirectory(!setup.folder.isEmpty() && folder.isDir() ? folder.absoluteFilePath()
                                                                : QDir::homePath());
  const QStringList filters = QtNameFilters(setup.filter);
  // An empty list leaves the dialog's own default filter in place.
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(setup.defaultExtension);
}

QStringList QtNameFilters(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(u'|');
  // Needing i + 1 drops a last description without patterns. An empty filter splits into one empty
  // part and so gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(u';')) {
      if (!p.trimmed().isEmpty()) patterns.append(p.trimmed());
    }
    if (patterns.isEmpty()) continue;
    // A description that already ends in its patterns, "Movies(*.avi)" or "All(*.a,*.b)", keeps its
    // text and gets them in Qt's spelling in place of a second copy.
    QString description = parts[i];
    if (description.endsWith(u')')) {
      const qsizetype open = description.lastIndexOf(u'(');
      if (open >= 0) {
        // Cuts out the text between the brackets; the 2 stands for the brackets themselves.
        // "Movies(*.avi)" has 13 characters and its bracket at 6, so 13 - 6 - 2 = 5 characters
        // remain: "*.avi".
        QStringList shown = description.mid(open + 1, description.size() - open - 2)
                                .toLower()
                                .split(QRegularExpression(QStringLiteral("[,; ]")), Qt::SkipEmptyParts);
        QStringList sorted = patterns.join(u'\n').toLower().split(u'\n');
        shown.sort();
        sorted.sort();
        // Both lists are in lower case and sorted, so case and order don't matter:
        // "Pictures(*.BMP,*.jpg)" with "*.jpg;*.bmp" matches and gives "Pictures(*.jpg *.bmp)", in
        // the order of the patterns.
        if (shown == sorted) {
          out.append(description.left(open) + u'(' + patterns.join(u' ') + u')');
          continue;
        }
      }
    }
    out.append(description + QStringLiteral(" (") + patterns.join(u' ') + u')');
  }
  return out;
}

QtPrompts::QtPrompts(QWidget* window) : window_(window) {}

QtPrompts::~QtPrompts() = default;

int QtPrompts::messageBox(QWidget* owner, const QString& text, const QString& caption, int style) {
  QMessageBox box(BoxIcon(style), caption, text, QMessageBox::NoButton, owner ? owner : window_.data());
  // The box sizes itself to its text; a strut keeps it wide enough for its title as well.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()); grid != nullptr) {
    // The strut has no height and a new row of its own across all columns, so it acts on the
    // width. The grid takes ownership of it.
    grid->addItem(new QSpacerItem(TitleBarWidth(caption), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  // The escape button is also what the close box counts as. A box with only OK therefore answers
  // kResultOk however it is closed, and one with Cancel answers kResultCancel.
  if ((style & 0x0F) == kBoxOkCancel) {
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(ok);
  }
  box.setDefaultButton(ok);
  box.exec();
  return box.clickedButton() == ok ? kResultOk : kResultCancel;
}

int QtPrompts::confirm(const ConfirmTexts& texts, const QString& question) {
  // Owned here, not by the window, like the application-owned dialog it stands for.
  if (!confirm_) confirm_ = std::make_unique<TConfirm>();
  // The dialog is reused, so texts and question are set on every call; otherwise the previous ones
  // would show again.
  confirm_->setTexts(texts);
  confirm_->setQuestion(question);
  return confirm_->exec();
}

int QtPrompts::insertPosition(int frameCount, const std::array<QString, 4>& texts) {
  TdlgIns dialog(frameCount, window_.data());
  for (int i = 0; i < 4; ++i) dialog.setMessage(i, texts[static_cast<size_t>(i)]);
  dialog.exec();
  return dialog.insertPosition();
}

FrameRangeAnswer QtPrompts::frameRange(const FrameRangeTexts& texts, int start, int end, int frameCount) {
  TFormF dialog(window_.data());
  dialog.setTexts(texts);
  dialog.setFrames(start, end, frameCount);
  dialog.exec();
  FrameRangeAnswer answer;
  answer.answer = dialog.answer();
  // "All frames" is turned into numbers here: with 12 frames it gives 1 to 12. Any answer other
  // than 1 or 2 leaves start and end at 0.
  if (answer.answer == 1) {
    answer.start = 1;
    answer.end = frameCount;
  } else if (answer.answer == 2) {
    answer.start = dialog.startFrame();
    answer.end = dialog.endFrame();
  }
  return answer;
}

ExportOptions QtPrompts::exportOptions(const ExportOptionsTexts& texts, int scale, bool dots) {
  ExportOptionsDialog dialog(texts, scale, dots, window_.data());
  // The result of exec() isn't needed: the accepted flag in the options tells OK from cancelling.
  dialog.exec();
  return dialog.options();
}

void QtPrompts::about(const QString& caption, const QString& label) {
  TAbout dialog(window_.data());
  dialog.setWindowTitle(caption);
  dialog.Label1->setText(label);
  dialog.exec();
}

QStringList QtPrompts::openPictureFiles(const FileDialogSetup& setup) {
  SPictureDialog dialog(window_.data());
  PrepareFileDialog(dialog, setup);
  dialog.IsShowChk->setText(setup.previewCaption);
  // Replaces the multiple selection that the dialog's constructor sets, so it has to follow
  // construction.
  dialog.setFileMode(setup.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return {};
  return NativePaths(dialog.selectedFiles());
}

QString QtPrompts::openFile(const FileDialogSetup& setup) {
  QFileDialog dialog(window_.data());
  PrepareFileDialog(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The list is checked as well because constFirst() needs at least one element.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

QString QtPrompts::saveFile(const FileDialogSetup& setup) {
  QFileDialog dialog(window_.data());
  PrepareFileDialog(dialog, setup);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's option is the negative of the setup's flag, hence the negation.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !setup.confirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

namespace {

// How long the opener may take to hand the target over before it counts as the viewer itself.
constexpr int kOpenerHandOverMs = 2000;

// The desktop's opener (xdg-open, which QDesktopServices starts and forgets) for files and web
// pages, outside a sandbox (there the desktop portal opens them); empty: QDesktopServices.
QString Opener(const QUrl& url) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  const QString scheme = url.scheme();
  if (scheme != u"file" && scheme != u"http" && scheme != u"https") return {};
  if (qEnvironmentVariableIsSet("FLATPAK_ID") || qEnvironmentVariableIsSet("SNAP")) return {};
  // Empty when the program isn't installed, which sends shellOpen to QDesktopServices.
  return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
  Q_UNUSED(url);
  return {};
#endif
}

// Runs the opener and waits for its verdict: xdg-open returns at once after handing the target to
// the desktop, and fails at once without a method ("no method available"); one that is still
// running after the hand-over time runs the viewer itself and counts as a success.
int RunOpener(const QString& opener, const QUrl& url, const QString& workingFolder) {
  // On the heap because the process object may have to outlive this call, when the opener is still
  // running after the wait.
  auto* process = new QProcess;
  process->setProgram(opener);
  // Passed as a single argument without a shell, so a path with spaces needs no quoting.
  process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
  process->setWorkingDirectory(workingFolder);
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start();
  // The wait blocks the caller for up to two seconds. It also returns false when the program could
  // not start, so the state is checked to single out one still running; that one deletes itself
  // when it finishes.
  if (!process->waitForFinished(kOpenerHandOverMs) && process->state() == QProcess::Running) {
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return kShellOk;
  }
  const bool started = process->error() != QProcess::FailedToStart;
  // -1 stands for an opener that did not start or crashed, as exitCode() means something only
  // after a normal exit.
  const int code = started && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  delete process;
  if (code == 0) return kShellOk;
  qCWarning(lcPrompts) << opener << "could not open" << url.toDisplayString() << "exit code" << code;
  return code == 2 ? kShellFileNotFound : kShellNoAssociation;  // xdg-open: 2 is "no such file"
}

}  // namespace

int QtPrompts::shellOpen(const QString& target, const QString& workingFolder) {
  const QUrl url = QUrl::fromUserInput(target, workingFolder, QUrl::AssumeLocalFile);
  // Checked before anything is started, so a missing file gets its own code whichever way of
  // opening follows.
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return kShellFileNotFound;
  if (url.isValid()) {
    // Once an opener is found its verdict is final; QDesktopServices isn't tried after it fails.
    if (const QString opener = Opener(url); !opener.isEmpty()) return RunOpener(opener, url, workingFolder);
  }
  if (!url.isValid() || !QDesktopServices::openUrl(url)) {
    qCWarning(lcPrompts) << "the desktop could not open" << target;
    return kShellNoAssociation;
  }
  return kShellOk;
}

}  // namespace pv
