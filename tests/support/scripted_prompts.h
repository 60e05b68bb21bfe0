#pragma once
// Prompts for tests: records every call and answers from queues the test fills. An empty queue gives
// the answer of a user who accepts what is offered: OK for message boxes and the confirmation,
// "after" (2) for the insert position, cancel (3) for the frame range, the offered export options
// accepted, nothing chosen in file dialogs, success (33) for the shell.
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <utility>
#include <vector>

#include "dialogs/prompts.h"

namespace pv::test {

struct PromptCall {
  enum Kind {
    kMessageBox,
    kConfirm,
    kInsertPosition,
    kFrameRange,
    kExportOptions,
    kAbout,
    kOpenPictureFiles,
    kOpenFile,
    kSaveFile,
    kShellOpen
  };
  Kind kind = kMessageBox;
  QWidget* owner = nullptr;
  QString text;     // message text, question, about label, shell target
  QString caption;  // box caption, about caption, shell working folder
  int style = 0;    // message box style
  FileDialogSetup setup;
  ConfirmTexts confirmTexts;
  std::array<QString, 4> insertTexts;
  FrameRangeTexts rangeTexts;
  ExportOptionsTexts exportTexts;
  int frameCount = 0;  // insert position, frame range
  int start = 0;       // frame range
  int end = 0;
  int scale = 0;  // export options as offered
  bool dots = false;
};

class ScriptedPrompts : public Prompts {
 public:
  void queueMessageBox(int result) { messageBoxes_.push_back(result); }
  void queueConfirm(int result) { confirms_.push_back(result); }
  void queueInsertPosition(int position) { insertPositions_.push_back(position); }
  void queueFrameRange(FrameRangeAnswer answer) { frameRanges_.push_back(answer); }
  void queueExportOptions(ExportOptions options) { exportOptions_.push_back(options); }
  void queueOpenFiles(QStringList files) { openFiles_.push_back(std::move(files)); }
  void queueOpenFile(QString file) { openFile_.push_back(std::move(file)); }
  void queueSaveFile(QString file) { saveFile_.push_back(std::move(file)); }
  void queueShell(int result) { shell_.push_back(result); }

  const std::vector<PromptCall>& calls() const { return calls_; }
  std::vector<PromptCall> callsOf(PromptCall::Kind kind) const;
  int count(PromptCall::Kind kind) const;
  void clearCalls() { calls_.clear(); }

  int messageBox(QWidget* owner, const QString& text, const QString& caption, int style) override;
  int confirm(const ConfirmTexts& texts, const QString& question) override;
  int insertPosition(int frameCount, const std::array<QString, 4>& texts) override;
  FrameRangeAnswer frameRange(const FrameRangeTexts& texts, int start, int end, int frameCount) override;
  ExportOptions exportOptions(const ExportOptionsTexts& texts, int scale, bool dots) override;
  void about(const QString& caption, const QString& label) override;
  QStringList openPictureFiles(const FileDialogSetup& setup) override;
  QString openFile(const FileDialogSetup& setup) override;
  QString saveFile(const FileDialogSetup& setup) override;
  int shellOpen(const QString& target, const QString& workingFolder) override;

 private:
  template <typename T>
  static T Take(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }

  std::vector<PromptCall> calls_;
  std::deque<int> messageBoxes_, confirms_, insertPositions_, shell_;
  std::deque<FrameRangeAnswer> frameRanges_;
  std::deque<ExportOptions> exportOptions_;
  std::deque<QStringList> openFiles_;
  std::deque<QString> openFile_, saveFile_;
};

}  // namespace pv::test
