#pragma once
// The Index Generator dialog without a window, for IEngine::index until the
// real dialog exists: Start is pressed at once, every message box is answered
// with its default button and nothing is shown. The two counters of the run
// become the Engine's progress events, raised on the connected sinks from the
// thread that runs index (the engine's apartment), at the moments the dialog
// would update its counters. A sink that fails or disconnects does not stop
// the run. Messages waiting for the thread are let through as the dialog
// would, so the apartment keeps serving calls.

#include <cstdint>

#include "component/ConnectionPoint.h"
#include "app/IndexDialog.h"

namespace quorvan::component {

class SilentIndexHost : public DialogHost {
 public:
  // `events` receives OnFilesFound and OnFilesCompiled (may be null).
  explicit SilentIndexHost(ConnectionPoint* events) : events_(events) {}

  int RunModal(IndexDialog& dialog) override;
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, MessageIcon icon) override;
  void ShowItem(int, bool) override {}
  void EnableItem(int, bool) override {}
  std::uint32_t ReadItemNumber(int item) override;
  void FocusItem(int) override {}
  void EndDialog(int commandId) override { endedWith_ = commandId; }

  void ShowFilesFound(std::int32_t count) override;
  void ShowDocumentsIndexed(std::int32_t count) override;
  void DispatchMessages() override;
  void ReportError(const std::string&, const std::string&) override {}

  IndexOutcome outcome() const { return outcome_; }

 private:
  ConnectionPoint* events_;
  std::int32_t found_ = 0;
  std::int32_t indexed_ = 0;
  int endedWith_ = 0;
  IndexOutcome outcome_ = IndexOutcome::None;
};

}  // namespace quorvan::component
