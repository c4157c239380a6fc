/*
 * Runs an index build through a DialogHost. OnStart locks the engine core and swaps the Start and
 * Abort buttons while RunIndex runs. It then reports exactly one outcome in a message box,
 * restores the buttons and keeps the outcome in lastOutcome_. OnAbort asks before requesting an
 * abort. OnEndRequested requests one without asking. Run times come from an injectable tick source
 * that defaults to platform::TickCount.
 */
#include "app/IndexDialog.h"

#include <cstdio>

#include "core/EngineCore.h"
#include "platform/Clock.h"

namespace quorvan {

std::string ProcessedMessage(std::uint32_t documents, std::uint32_t startTick,
                             std::uint32_t endTick) {
  // Unsigned subtraction gives the right span across one wrap: a start of 4294967000 and an end of
  // 3000 give 3296 ms, so 3 seconds.
  const std::uint32_t elapsed = endTick - startTick;  // wraps like the tick count
  const std::uint32_t seconds = elapsed / 1000;
  const std::uint32_t minutes = seconds / 60;
  char text[128];
  // For example, 125000 ms gives 2 minutes and 5 seconds; under a minute, only the seconds are
  // shown.
  if (minutes == 0) {
    std::snprintf(text, sizeof text, "Processed %u documents in %u seconds.", documents,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "Processed %u documents in %u minutes and %u seconds.",
                  documents, minutes, seconds % 60);
  }
  return text;
}

IndexDialog::IndexDialog(EngineCore* core, DialogHost& host, TickSource ticks)
    : core_(core),
      host_(host),
      ticks_(ticks ? std::move(ticks) : TickSource(platform::TickCount)) {}

void IndexDialog::OnInitDialog() {
  if (core_ == nullptr) host_.EnableItem(kItemStart, false);
}

IndexOutcome IndexDialog::OnStart() {
  if (core_ == nullptr) return lastOutcome_;
  if (result::Failed(core_->Init(false))) {
    host_.ShowMessage("Unable to lock database ", "Error during init", MessageButtons::Ok,
                      MessageIcon::Stop);
    return lastOutcome_ = IndexOutcome::LockFailed;
  }
  host_.ShowItem(kItemStart, false);
  host_.ShowItem(kItemAbort, true);
  host_.EnableItem(kItemClose, false);

  // Reset before each run, since OnEndRequested may set it while RunIndex is running.
  discardRun_ = false;
  const std::uint32_t start = ticks_();
  const Result run = core_->RunIndex(&host_);
  const std::uint32_t end = ticks_();

  IndexOutcome outcome;
  // Checked first, so an end request reports Aborted even when the run failed. Save is called only
  // after a successful run, through the || short-circuit.
  if (discardRun_) {
    outcome =
        Conclude(IndexOutcome::Aborted, "Indexing Aborted", "Indexing", MessageIcon::Exclamation);
  } else if (result::Failed(run) || result::Failed(core_->Save())) {
    outcome = Conclude(IndexOutcome::Failed, "An error occured during indexing.", "Error",
                       MessageIcon::Stop);
  } else if (core_->abortRequested()) {
    outcome =
        Conclude(IndexOutcome::Aborted, "Indexing Aborted", "Indexing", MessageIcon::Exclamation);
  } else {
    // The document count is read back from the dialog's indexed-count item, not from the core.
    const std::uint32_t shown = host_.ReadItemNumber(kItemIndexed);
    outcome = Conclude(IndexOutcome::Finished, ProcessedMessage(shown, start, end),
                       "Indexing Finished", MessageIcon::Information);
  }

  host_.EnableItem(kItemClose, true);
  host_.ShowItem(kItemAbort, false);
  host_.ShowItem(kItemStart, true);
  host_.FocusItem(kItemClose);
  return outcome;
}

IndexOutcome IndexDialog::Conclude(IndexOutcome outcome, const std::string& text,
                                   const char* caption, MessageIcon icon) {
  lastOutcome_ = outcome;
  host_.ShowMessage(text, caption, MessageButtons::Ok, icon);
  return outcome;
}

void IndexDialog::OnAbort() {
  if (host_.ShowMessage("Are you sure you want to abort the indexing?", "Abort ?",
                        MessageButtons::YesNo, MessageIcon::Question) == MessageAnswer::Yes &&
      core_ != nullptr) {
    core_->RequestAbort();
  }
}

void IndexDialog::OnEndRequested() {
  if (core_ == nullptr) return;
  discardRun_ = true;
  core_->RequestAbort();
}

void IndexDialog::OnClose(int commandId) { host_.EndDialog(commandId); }

Result ShowIndexGenerator(EngineCore& core, DialogHost& host) {
  IndexDialog dialog(&core, host);
  host.RunModal(dialog);
  // Returns Ok whatever outcome the dialog ended with.
  return result::Ok;
}

}  // namespace quorvan
