#pragma once
// The Index Generator dialog in a console: Start is pressed at once, the two
// counters are shown (updated on one line on a terminal, once at the end
// otherwise), Ctrl-C asks the abort question (on "y" the documents indexed
// so far are saved), SIGTERM and SIGHUP, and Ctrl-C when the question cannot
// be answered, end the run keeping the previous catalog whole, message boxes are printed as
// "caption: text" lines, and Close is pressed when the run is over.

#include <cstdint>
#include <string>

#include "app/IndexDialog.h"
#include "cli/Cli.h"

namespace quorvan::cli {

class ConsoleIndexHost : public DialogHost {
 public:
  // `assumeYes`: the abort question is answered with yes without asking.
  // `io` must outlive the host.
  ConsoleIndexHost(CliIo& io, bool assumeYes);

  int RunModal(IndexDialog& dialog) override;
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, MessageIcon icon) override;
  void ShowItem(int, bool) override {}
  void EnableItem(int, bool) override {}
  std::uint32_t ReadItemNumber(int item) override;
  void FocusItem(int) override {}
  void EndDialog(int commandId) override;

  void ShowFilesFound(std::int32_t count) override;
  void ShowDocumentsIndexed(std::int32_t count) override;
  void DispatchMessages() override;
  void ReportError(const std::string& text, const std::string& caption) override;

  // How the run ended (IndexOutcome::None until Start was pressed).
  IndexOutcome outcome() const { return outcome_; }

 private:
  void DrawCounters();
  void EndCounterLine();

  CliIo& io_;
  bool assumeYes_;
  BuildGate gate_;  // this run's copy of the process's gate
  IndexDialog* dialog_ = nullptr;
  IndexOutcome outcome_ = IndexOutcome::None;
  std::int32_t found_ = 0;
  std::int32_t indexed_ = 0;
  bool countersShown_ = false;  // any counter was set during the run
  bool lineOpen_ = false;       // the terminal's counter line has no line end yet
  int endedWith_ = 0;
};

}  // namespace quorvan::cli
