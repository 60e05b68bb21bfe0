/*
 * Checks how an error number turns into the text of a message box, and how the functions that show
 * errors or ask for confirmation use the prompts interface. The text functions are called directly
 * with a table whose entries name their own index. The showing functions get a ScriptedPrompts,
 * which records each call for the test to inspect and takes its confirmation answers from a queue,
 * so answers are queued before the question is asked. One test fills the table from a catalogue
 * file instead, to show what a short catalogue leaves behind.
 */
#include "dialogs/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "catalogue/message_catalogue.h"
#include "support/scripted_prompts.h"

using namespace pv;
using pv::test::PromptCall;
using pv::test::ScriptedPrompts;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Each of the 14 entries carries its own index, so a result shows which one was picked.
ErrorTexts Numbered() {
  ErrorTexts t;
  for (int i = 0; i < 14; ++i) t.text[static_cast<size_t>(i)] = S("text") + QString::number(i);
  return t;
}

// Numbers below 0 take entry 0, 0 to 13 take their own, and from 14 on the number itself is shown.
// The two int limits make sure that the range check does not overflow.
TEST(ErrorBoxText, ChoosesTheTextByNumber) {
  const ErrorTexts t = Numbered();
  const struct {
    int number;
    const char* text;
  } cases[] = {{-5, "text0"},    {-2147483647 - 1, "text0"},      {0, "text0"}, {7, "text7"}, {13, "text13"},
               {14, "Error:14"}, {2147483647, "Error:2147483647"}};
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.number, t), S(c.text)) << c.number;
  EXPECT_EQ(FatalErrorText(t), S("text10\r\ntext11"));

  // An empty entry within the range stays empty: 5 does not fall back to "Error:5". The fatal text
  // keeps its line break even between two empty halves.
  const ErrorTexts none;
  EXPECT_EQ(ErrorBoxText(5, none), QString());
  EXPECT_EQ(FatalErrorText(none), S("\r\n"));
}

// The parts are joined only where they exist. An empty reason drops the ": ", and an empty table
// text drops the line break, so that the box starts with the file name.
TEST(FileErrorText, TheNumbersTextThenTheFileAndItsReason) {
  const ErrorTexts t = Numbered();
  const ErrorTexts none;
  const struct {
    int number;
    const ErrorTexts* texts;
    const char* reason;
    const char* text;
  } cases[] = {{7, &t, "the file is damaged or empty", "text7\nnotes.png: the file is damaged or empty"},
               {3, &t, "", "text3\nnotes.png"},
               {7, &none, "the file does not exist", "notes.png: the file does not exist"}};
  for (const auto& c : cases)
    EXPECT_EQ(FileErrorText(c.number, *c.texts, S("notes.png"), S(c.reason)), S(c.text)) << c.text;

  ScriptedPrompts prompts;
  // Called without a reason, this gives the same text as an empty one.
  ShowFileError(prompts, nullptr, 7, t, S("notes.png"));
  ASSERT_EQ(prompts.calls().size(), 1u);
  EXPECT_EQ(prompts.calls()[0].text, S("text7\nnotes.png"));
  EXPECT_EQ(prompts.calls()[0].caption, S("Error"));
  EXPECT_EQ(prompts.calls()[0].style, kBoxOk | kBoxIconWarning);
}

// Items=2 limits the reading to keys 0 and 1. Key 5 is present in the file but not taken, so error
// 5 has an empty text; -1 still falls to entry 0.
TEST(ErrorBoxText, CatalogueWithTwoErrorsLeavesTheRestEmpty) {
  QTemporaryDir dir;
  const QString path = dir.filePath(S("p.MSG"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Errors]\nItems=2\n0=general\n1=file\n5=unlisted\n");
  f.close();
  ErrorTexts t;
  MessageCatalogue(path).fillTable(S("Errors"), t.text);
  EXPECT_EQ(ErrorBoxText(-1, t), S("general"));
  EXPECT_EQ(ErrorBoxText(1, t), S("file"));
  EXPECT_EQ(ErrorBoxText(5, t), QString());
}

TEST(ShowError, WarningBoxWithCaptionError) {
  ScriptedPrompts prompts;
  ShowError(prompts, nullptr, 14, Numbered());
  ASSERT_EQ(prompts.calls().size(), 1u);
  const PromptCall& c = prompts.calls()[0];
  EXPECT_EQ(c.kind, PromptCall::kMessageBox);
  EXPECT_EQ(c.text, S("Error:14"));
  EXPECT_EQ(c.caption, S("Error"));
  EXPECT_EQ(c.style, kBoxOk | kBoxIconWarning);
}

TEST(ShowFatalError, ShowsTheErrorDialogThenTerminates) {
  ScriptedPrompts prompts;
  // Starts at a value the call count will not reach, so a callback that never ran cannot look like
  // a correct count.
  size_t boxesBeforeTerminate = 99;
  int terminated = 0;
  // The callback notes how many boxes were recorded when it ran: 1 means the message came before
  // the termination, 0 would mean the reverse order.
  ShowFatalError(prompts, nullptr, Numbered(), [&] {
    boxesBeforeTerminate = prompts.calls().size();
    ++terminated;
  });
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(boxesBeforeTerminate, 1u) << "the dialog is closed before the application is told to end";
  const PromptCall& c = prompts.calls().at(0);
  EXPECT_EQ(c.text, S("text10\r\ntext11"));
  EXPECT_EQ(c.style, kBoxOk | kBoxIconError);
}

TEST(AskConfirmation, TrueOnlyForOk) {
  ScriptedPrompts prompts;
  // The answers are used up in the order they are queued, one for each question below.
  prompts.queueConfirm(kResultOk);
  prompts.queueConfirm(kResultCancel);
  prompts.queueConfirm(kResultNone);  // title-bar close box
  ConfirmTexts texts;
  texts.caption = S("確認");
  EXPECT_TRUE(AskConfirmation(prompts, texts, S("move?")));
  EXPECT_FALSE(AskConfirmation(prompts, texts, S("move?")));
  EXPECT_FALSE(AskConfirmation(prompts, texts, S("move?")));
  ASSERT_EQ(prompts.count(PromptCall::kConfirm), 3);
  EXPECT_EQ(prompts.calls()[2].text, S("move?"));
  EXPECT_EQ(prompts.calls()[2].confirmTexts.caption, S("確認"));
  // Only the caption was set, so the OK text is the default of ConfirmTexts.
  EXPECT_EQ(prompts.calls()[2].confirmTexts.ok, S("OK"));
}

}  // namespace
