/*
 * Stands in for the user's dialogs in tests. Each prompt method copies its arguments into a
 * PromptCall, appends it to calls_ and only then takes its answer from a queue, oldest first, so a
 * test fills the queues before it runs the code and inspects the calls afterwards. Apart from
 * about, each method has its own queue; clearCalls empties the record but leaves queued answers
 * waiting.
 */
#include "support/scripted_prompts.h"

#include <algorithm>
#include <iterator>

namespace pv::test {

// Returns copies in call order, so the result survives later prompts and clearCalls.
std::vector<PromptCall> ScriptedPrompts::callsOf(PromptCall::Kind kind) const {
  std::vector<PromptCall> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [kind](const PromptCall& c) { return c.kind == kind; });
  return out;
}

int ScriptedPrompts::count(PromptCall::Kind kind) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [kind](const PromptCall& c) { return c.kind == kind; }));
}

int ScriptedPrompts::messageBox(QWidget* owner, const QString& text, const QString& caption, int style) {
  PromptCall c;
  c.kind = PromptCall::kMessageBox;
  // Only the pointer is kept; the widget may be gone by the time the test looks at it.
  c.owner = owner;
  c.text = text;
  c.caption = caption;
  c.style = style;
  calls_.push_back(c);
  // Take deduces T from both the queue and the fallback, hence the cast to int.
  return Take(messageBoxes_, static_cast<int>(kResultOk));
}

int ScriptedPrompts::confirm(const ConfirmTexts& texts, const QString& question) {
  PromptCall c;
  c.kind = PromptCall::kConfirm;
  c.text = question;
  c.caption = texts.caption;
  c.confirmTexts = texts;
  calls_.push_back(c);
  return Take(confirms_, static_cast<int>(kResultOk));
}

int ScriptedPrompts::insertPosition(int frameCount, const std::array<QString, 4>& texts) {
  PromptCall c;
  c.kind = PromptCall::kInsertPosition;
  c.caption = texts[0];
  c.insertTexts = texts;
  c.frameCount = frameCount;
  calls_.push_back(c);
  return Take(insertPositions_, 2);
}

FrameRangeAnswer ScriptedPrompts::frameRange(const FrameRangeTexts& texts, int start, int end,
                                             int frameCount) {
  PromptCall c;
  c.kind = PromptCall::kFrameRange;
  c.caption = texts.caption;
  c.rangeTexts = texts;
  c.start = start;
  c.end = end;
  c.frameCount = frameCount;
  calls_.push_back(c);
  // The fallback hands back the offered range beside the 3: an offer of 2 to 5 gives {3, 2, 5}.
  return Take(frameRanges_, FrameRangeAnswer{3, start, end});
}

ExportOptions ScriptedPrompts::exportOptions(const ExportOptionsTexts& texts, int scale, bool dots) {
  PromptCall c;
  c.kind = PromptCall::kExportOptions;
  c.caption = texts.caption;
  c.exportTexts = texts;
  c.scale = scale;
  c.dots = dots;
  calls_.push_back(c);
  return Take(exportOptions_, ExportOptions{true, scale, dots});
}

// Nothing is returned, so the call is recorded and no queue is read.
void ScriptedPrompts::about(const QString& caption, const QString& label) {
  PromptCall c;
  c.kind = PromptCall::kAbout;
  c.text = label;
  c.caption = caption;
  calls_.push_back(c);
}

QStringList ScriptedPrompts::openPictureFiles(const FileDialogSetup& setup) {
  PromptCall c;
  c.kind = PromptCall::kOpenPictureFiles;
  c.caption = setup.title;
  c.setup = setup;
  calls_.push_back(c);
  // openFiles_ holds whole selections, one list per call; openFile_ holds single names.
  return Take(openFiles_, QStringList{});
}

QString ScriptedPrompts::openFile(const FileDialogSetup& setup) {
  PromptCall c;
  c.kind = PromptCall::kOpenFile;
  c.caption = setup.title;
  c.setup = setup;
  calls_.push_back(c);
  return Take(openFile_, QString{});
}

QString ScriptedPrompts::saveFile(const FileDialogSetup& setup) {
  PromptCall c;
  c.kind = PromptCall::kSaveFile;
  c.caption = setup.title;
  c.setup = setup;
  calls_.push_back(c);
  return Take(saveFile_, QString{});
}

int ScriptedPrompts::shellOpen(const QString& target, const QString& workingFolder) {
  PromptCall c;
  c.kind = PromptCall::kShellOpen;
  c.text = target;
  c.caption = workingFolder;
  calls_.push_back(c);
  return Take(shell_, 33);
}

}  // namespace pv::test
