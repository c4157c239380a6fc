#pragma once
// The Index Generator dialog behind a web page. The run happens on the
// server's build thread; the page asks for a Snapshot() of the counters and
// the closing message, and presses Abort with PressAbort(). Start is pressed
// as soon as the dialog opens and Close when the run is over, as in the
// console. The page asks the abort question itself before it presses Abort,
// so the dialog's question is answered with yes here.
//
// A test's BuildGate holds the build thread at the run's first count of
// indexed documents, with the state showing that count: an Abort pressed
// meanwhile is served at the run's next message dispatch after the release.
//
// Threads: RunModal and the IndexView calls run on the build thread;
// PressAbort and Snapshot may be called from any thread at any time, also
// while the build thread waits at the gate.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/IndexDialog.h"
#include "base/Mutex.h"
#include "cli/BuildGate.h"

namespace quorvan::cli::serve {

class WebIndexHost : public DialogHost {
 public:
  struct State {
    bool running = false;
    bool finished = false;  // the closing message is there
    std::int32_t found = 0;
    std::int32_t indexed = 0;
    bool abortPressed = false;
    std::string caption;  // of the closing message
    std::string text;
    MessageIcon icon = MessageIcon::Information;
    IndexOutcome outcome = IndexOutcome::None;
    std::vector<std::string> errors;  // the run's own messages, the latest kMaxErrors
  };
  static constexpr std::size_t kMaxErrors = 20;

  // `gate`: where this host's run waits for a test (none: never).
  explicit WebIndexHost(BuildGate gate = {}) : gate_(std::move(gate)) {}

  int RunModal(IndexDialog& dialog) override;
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, MessageIcon icon) override;
  void ShowItem(int, bool) override {}
  void EnableItem(int, bool) override {}
  std::uint32_t ReadItemNumber(int item) override;
  void FocusItem(int) override {}
  void EndDialog(int) override {}

  void ShowFilesFound(std::int32_t count) override;
  void ShowDocumentsIndexed(std::int32_t count) override;
  void DispatchMessages() override;
  void ReportError(const std::string& text, const std::string& caption) override;

  // The Abort button: the run stops at its next file. False when the run is over.
  bool PressAbort() EXCLUDES(mutex_);
  State Snapshot() const EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;
  State state_ GUARDED_BY(mutex_);
  std::atomic<bool> abortPending_{false};
  IndexDialog* dialog_ = nullptr;  // build thread only
  BuildGate gate_;                 // build thread only
};

}  // namespace quorvan::cli::serve
