/*
 * Checks the indexing dialog against a recording host: first ProcessedMessage's text for tick
 * differences, then whole runs of the dialog over numbered documents written by the fixture.
 * RecordingHost stands in for the window. It logs every shown, hidden, enabled and focused item
 * and every message, answers abort questions from a queue and calls a hook at each message
 * dispatch. Tests either call the dialog's handlers directly or go through ShowIndexGenerator,
 * which drives the host's modal loop. Afterwards a fresh EngineCore opens the catalog to count the
 * files that were saved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunIndexFixture.h"
#include "app/IndexDialog.h"
#include "common/FaultyFiles.h"

namespace quorvan::test {
namespace {

// Ticks are read as thousandths of a second. 0 to 75000 is 75 whole seconds, shown as 1 minute and
// 15. 1000 to 60900 is 59900 ticks, cut down to 59 seconds with no minutes part. 3600999 ticks
// give 3600 seconds, so 60 minutes and 0. The wrapped case is 1000 + 2000 = 3000 ticks, or 3
// seconds.
TEST(ProcessedMessageTest, WholeSecondsAndMinutesOfTheTickDifference) {
  const struct {
    std::uint32_t documents, start, end;
    const char* text;
  } cases[] = {
      {5, 0, 75000, "Processed 5 documents in 1 minutes and 15 seconds."},
      {5, 1000, 60900, "Processed 5 documents in 59 seconds."},
      {0, 1234, 1234, "Processed 0 documents in 0 seconds."},
      {7, 0, 3600999, "Processed 7 documents in 60 minutes and 0 seconds."},
      // The tick count wrapped during the run: 0xFFFFFC18 is 1 s before the wrap.
      {3, 0xFFFFFC18u, 2000, "Processed 3 documents in 3 seconds."},
      {4294967295u, 0, 999, "Processed 4294967295 documents in 0 seconds."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProcessedMessage(c.documents, c.start, c.end), c.text);
  }
}

// A dialog window that records every call; the abort question is answered
// from `answers`, and `onDispatch` runs inside the run's message dispatching.
class RecordingHost : public DialogHost {
 public:
  // Plays the presses in order after OnInitDialog. The dialog pointer is set only for this span,
  // so a hook fired from a handler called outside RunModal gets null. Returns the command passed
  // to EndDialog, or -1 if none came.
  int RunModal(IndexDialog& dialog) override {
    dialog_ = &dialog;
    dialog.OnInitDialog();
    for (int press : presses) {
      if (press == kItemStart) dialog.OnStart();
      if (press == kItemClose) dialog.OnClose(kItemClose);
    }
    dialog_ = nullptr;
    return ended;
  }
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, MessageIcon icon) override {
    messages.push_back({text, caption, buttons, icon});
    events.push_back("message " + caption);
    // OK-only messages never take an answer. Yes/no questions take the front answer, and an empty
    // queue answers No.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    const bool yes = !answers.empty() && answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  void ShowItem(int item, bool visible) override {
    events.push_back((visible ? "show " : "hide ") + std::to_string(item));
  }
  void EnableItem(int item, bool enabled) override {
    events.push_back((enabled ? "enable " : "disable ") + std::to_string(item));
  }
  std::uint32_t ReadItemNumber(int item) override {
    return item == kItemIndexed ? static_cast<std::uint32_t>(indexed) : 0;
  }
  void FocusItem(int item) override { events.push_back("focus " + std::to_string(item)); }
  void EndDialog(int commandId) override { ended = commandId; }
  void ShowFilesFound(std::int32_t) override {}
  void ShowDocumentsIndexed(std::int32_t count) override { indexed = count; }
  void DispatchMessages() override {
    // Counted before the hook runs, so the hook sees 1 on the first dispatch.
    ++dispatches;
    if (onDispatch) onDispatch(dispatches, dialog_);
  }
  void ReportError(const std::string& text, const std::string&) override { errors.push_back(text); }

  struct Message {
    std::string text, caption;
    MessageButtons buttons;
    MessageIcon icon;
    bool operator==(const Message&) const = default;
    friend void PrintTo(const Message& m, std::ostream* os) {
      *os << "{\"" << m.text << "\", \"" << m.caption << "\", buttons "
          << static_cast<int>(m.buttons) << ", icon " << static_cast<int>(m.icon) << "}";
    }
  };
  // By default one Start and then Close, so ShowIndexGenerator performs a single run and ends with
  // the close command.
  std::vector<int> presses = {kItemStart, kItemClose};
  std::vector<bool> answers;
  std::function<void(int, IndexDialog*)> onDispatch;  // the dialog when run modally
  std::vector<Message> messages;
  std::vector<std::string> events;
  std::vector<std::string> errors;
  std::int32_t indexed = 0;
  int dispatches = 0;
  int ended = -1;

 private:
  IndexDialog* dialog_ = nullptr;
};

class IndexDialogTest : public RunIndexFixture {
 protected:
  void WriteDocuments(int n) { WriteNumberedDocuments(n, "some words"); }
  RecordingHost host_;
};

TEST_F(IndexDialogTest, AFinishedRunIsSavedAndReportedWithTheShownCount) {
  WriteDocuments(5);
  auto core = std::make_unique<EngineCore>();
  std::uint32_t ticks[] = {1000, 76000};
  int tick = 0;
  // The clock returns 1000 and then 76000, so the reported time is 75000 ticks, or 1 minute and 15
  // seconds.
  IndexDialog dialog(core.get(), host_, [&] { return ticks[tick++]; });
  EXPECT_EQ(dialog.OnStart(), IndexOutcome::Finished);
  core.reset();  // it holds the catalog for building until it goes
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(
      host_.messages[0],
      (RecordingHost::Message{"Processed 5 documents in 1 minutes and 15 seconds.",
                              "Indexing Finished", MessageButtons::Ok, MessageIcon::Information}));
  // While the run lasts, one item is hidden, another shown and item 1 disabled. After the
  // finishing message, item 1 is enabled again, the items swap back and focus returns to item 1.
  EXPECT_EQ(host_.events, (std::vector<std::string>{"hide 206", "show 201", "disable 1",
                                                    "message Indexing Finished", "enable 1",
                                                    "hide 201", "show 206", "focus 1"}));
  EngineCore searcher;
  ASSERT_EQ(searcher.Init(true), result::Ok);
  EXPECT_EQ(searcher.fileTable()->count(), 5u);
}

TEST_F(IndexDialogTest, StartAgainRebuildsTheCatalogFromScratch) {
  WriteDocuments(3);
  {
    EngineCore core;
    // Two starts in one modal run over the same three documents. A catalog of 3 files afterwards,
    // not 6, shows that the second run replaced the first.
    host_.presses = {kItemStart, kItemStart, kItemClose};
    EXPECT_EQ(ShowIndexGenerator(core, host_), result::Ok);
  }
  ASSERT_EQ(host_.messages.size(), 2u);
  EXPECT_EQ(host_.messages[1].text.rfind("Processed 3 documents in ", 0), 0u);
  EXPECT_EQ(host_.ended, kItemClose);
  EngineCore searcher;
  ASSERT_EQ(searcher.Init(true), result::Ok);
  EXPECT_EQ(searcher.fileTable()->count(), 3u);
}

TEST_F(IndexDialogTest, AbortAnsweredYesEndsTheRunAndNoLetsItGoOn) {
  WriteDocuments(12);
  // A fresh host for each answer, since its answer queue and logs are used up. The hook raises the
  // abort question on the run's third dispatch.
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    RecordingHost host;
    host.answers = {yes};
    host.onDispatch = [](int n, IndexDialog* dialog) {
      if (n == 3) dialog->OnAbort();
    };
    {
      EngineCore core;  // gone before the catalog is opened for searching
      EXPECT_EQ(ShowIndexGenerator(core, host), result::Ok);
    }
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0],
              (RecordingHost::Message{"Are you sure you want to abort the indexing?", "Abort ?",
                                      MessageButtons::YesNo, MessageIcon::Question}));
    if (yes) {
      EXPECT_EQ(host.messages[1],
                (RecordingHost::Message{"Indexing Aborted", "Indexing", MessageButtons::Ok,
                                        MessageIcon::Exclamation}));
      EngineCore searcher;  // what was indexed before the abort was saved
      ASSERT_EQ(searcher.Init(true), result::Ok);
      // With yes, the run stops after two of the twelve documents, and the saved catalog holds
      // those two.
      EXPECT_EQ(searcher.fileTable()->count(), 2u);
    } else {
      // With no, the run goes on through all twelve and finishes normally.
      EXPECT_EQ(host.messages[1].text.rfind("Processed 12 documents in ", 0), 0u);
    }
  }
}

TEST_F(IndexDialogTest, ALockedCatalogIsReportedAndNothingRuns) {
  WriteDocuments(1);
  EngineCore searcher;
  // This open searcher holds the catalog, so the second engine cannot lock it.
  ASSERT_EQ(searcher.Init(true), result::Ok);
  EngineCore core;
  IndexDialog dialog(&core, host_);
  EXPECT_EQ(dialog.OnStart(), IndexOutcome::LockFailed);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0],
            (RecordingHost::Message{"Unable to lock database ", "Error during init",
                                    MessageButtons::Ok, MessageIcon::Stop}));
  // The lock failure is reported before any item changes and before any dispatch.
  EXPECT_EQ(host_.events, std::vector<std::string>{"message Error during init"});
  EXPECT_EQ(host_.dispatches, 0);
}

TEST_F(IndexDialogTest, AFailedSaveIsReportedAsAnError) {
  WriteDocuments(2);
  // The save's first block write is refused (made before the engine, which
  // keeps files from it until it is gone).
  test::FaultyFiles files;
  files.FailAppend(1);
  EngineCore core;
  IndexDialog dialog(&core, host_);
  EXPECT_EQ(dialog.OnStart(), IndexOutcome::Failed);
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0], (RecordingHost::Message{"An error occured during indexing.", "Error",
                                                       MessageButtons::Ok, MessageIcon::Stop}));
  EXPECT_EQ(host_.events.back(), "focus 1");  // buttons restored all the same
}

TEST_F(IndexDialogTest, WithoutAnEngineStartIsDisabled) {
  IndexDialog dialog(nullptr, host_);
  dialog.OnInitDialog();
  // Without an engine, initialising the dialog only disables one item.
  EXPECT_EQ(host_.events, std::vector<std::string>{"disable 206"});
}

}  // namespace
}  // namespace quorvan::test
