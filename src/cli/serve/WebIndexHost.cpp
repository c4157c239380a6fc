/*
 * Runs the index dialog on the build thread and mirrors what it would show into one State under a
 * mutex, which other threads read through Snapshot. RunModal brackets the run: running is set,
 * Start is pressed at once and Close follows, and the outcome is stored as running clears. The
 * counters, error messages and closing message are written under the same lock. An Abort press
 * reaches the build thread through an atomic flag that DispatchMessages consumes.
 */
#include "cli/serve/WebIndexHost.h"

namespace quorvan::cli::serve {

int WebIndexHost::RunModal(IndexDialog& dialog) {
  {
    MutexLock hold(&mutex_);
    state_.running = true;
  }
  // dialog_ is read only on the build thread, in DispatchMessages during OnStart, so it is set and
  // cleared without the lock.
  dialog_ = &dialog;
  dialog.OnInitDialog();
  const IndexOutcome outcome = dialog.OnStart();
  dialog.OnClose(kItemClose);
  dialog_ = nullptr;
  MutexLock hold(&mutex_);
  state_.outcome = outcome;
  state_.running = false;
  return kItemClose;
}

MessageAnswer WebIndexHost::ShowMessage(const std::string& text, const std::string& caption,
                                        MessageButtons buttons, MessageIcon icon) {
  if (buttons == MessageButtons::YesNo) return MessageAnswer::Yes;  // asked by the page
  MutexLock hold(&mutex_);
  state_.finished = true;
  state_.caption = caption;
  state_.text = text;
  state_.icon = icon;
  return MessageAnswer::Ok;
}

std::uint32_t WebIndexHost::ReadItemNumber(int item) {
  MutexLock hold(&mutex_);
  // Items hold signed decimal text; read back unsigned, text such as "-1" is no number.
  const std::int32_t value = item == kItemFound     ? state_.found
                             : item == kItemIndexed ? state_.indexed
                                                    : 0;
  return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}

void WebIndexHost::ShowFilesFound(std::int32_t count) {
  MutexLock hold(&mutex_);
  state_.found = count;
}

void WebIndexHost::ShowDocumentsIndexed(std::int32_t count) {
  {
    MutexLock hold(&mutex_);
    state_.indexed = count;
  }
  gate_.AtDocumentsIndexed(count);  // without the lock: Snapshot answers while held
}

void WebIndexHost::DispatchMessages() {
  // exchange clears the flag, so one press aborts once; a press while no dialog is open is
  // dropped.
  if (abortPending_.exchange(false) && dialog_ != nullptr) dialog_->OnAbort();
}

void WebIndexHost::ReportError(const std::string& text, const std::string& caption) {
  MutexLock hold(&mutex_);
  // Keeps only the latest kMaxErrors messages: the 21st error drops the oldest one.
  if (state_.errors.size() == kMaxErrors) state_.errors.erase(state_.errors.begin());
  state_.errors.push_back(caption + ": " + text);
}

bool WebIndexHost::PressAbort() {
  MutexLock hold(&mutex_);
  // Before the run has begun the press waits for its first message dispatch.
  if (state_.finished) return false;
  state_.abortPressed = true;
  abortPending_.store(true);
  return true;
}

WebIndexHost::State WebIndexHost::Snapshot() const {
  MutexLock hold(&mutex_);
  return state_;
}

}  // namespace quorvan::cli::serve
