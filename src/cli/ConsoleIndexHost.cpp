/*
 * Plays the dialog host for an index run in a console. RunModal opens the dialog, turns interrupt
 * catching on, runs OnStart under an EndRequestWatch, then turns catching off and presses Close.
 * During the run the dialog calls back to update the two counters, to take up pending Ctrl-C and
 * end requests, and to print questions, messages and errors. lineOpen_ records whether the
 * terminal's counter line still needs its line end before other text is printed.
 */
#include "cli/ConsoleIndexHost.h"

#include <cstdio>
#include <istream>
#include <ostream>

#include "cli/EndRequestWatch.h"
#include "cli/TerminalText.h"

namespace quorvan::cli {

ConsoleIndexHost::ConsoleIndexHost(CliIo& io, bool assumeYes)
    : io_(io), assumeYes_(assumeYes), gate_(io.buildGate) {}

int ConsoleIndexHost::RunModal(IndexDialog& dialog) {
  dialog_ = &dialog;
  dialog.OnInitDialog();
  if (io_.catchInterrupts) io_.catchInterrupts(true);
  {
    // A request that arrives while a read holds the run reaches it all the same.
    const EndRequestWatch watch(io_.interrupted, io_.terminated);
    // The watch is scoped to OnStart alone, so its thread is stopped and joined before catching is
    // turned off and before OnClose runs.
    outcome_ = dialog.OnStart();
  }
  if (io_.catchInterrupts) io_.catchInterrupts(false);
  dialog.OnClose(kItemClose);
  dialog_ = nullptr;
  // Whatever EndDialog last set; 0 if it was never called.
  return endedWith_;
}

void ConsoleIndexHost::EndDialog(int commandId) { endedWith_ = commandId; }

std::uint32_t ConsoleIndexHost::ReadItemNumber(int item) {
  // Items hold signed decimal text; read back unsigned, text such as "-1" is no number.
  const std::int32_t value = item == kItemFound ? found_ : item == kItemIndexed ? indexed_ : 0;
  // A count of -1 reads as 0, and any item other than the two counters reads 0.
  return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}

void ConsoleIndexHost::ShowFilesFound(std::int32_t count) {
  found_ = count;
  countersShown_ = true;
  DrawCounters();
}

void ConsoleIndexHost::ShowDocumentsIndexed(std::int32_t count) {
  indexed_ = count;
  countersShown_ = true;
  DrawCounters();
  gate_.AtDocumentsIndexed(count);
}

void ConsoleIndexHost::DrawCounters() {
  if (!io_.terminal) return;
  char line[96];
  // The leading carriage return makes each draw overwrite the last; with 12 found the field reads
  // "Documents Found         12".
  std::snprintf(line, sizeof line, "\rDocuments Found %10d    Documents Indexed %10d", found_,
                indexed_);
  io_.out << line << std::flush;
  lineOpen_ = true;
}

void ConsoleIndexHost::EndCounterLine() {
  if (lineOpen_) {
    io_.out << "\n";
    lineOpen_ = false;
  } else if (countersShown_ && !io_.terminal) {
    // Off a terminal nothing was drawn, so both counters are printed once here, and only if one
    // was set during the run.
    io_.out << "Documents Found " << found_ << "\nDocuments Indexed " << indexed_ << "\n";
  }
  countersShown_ = false;
}

void ConsoleIndexHost::DispatchMessages() {
  // Each flag is cleared as it is read, so a request is acted on once. That also stops the watch's
  // interrupts, and a request that arrives with no dialog is dropped.
  const bool terminated = io_.terminated != nullptr && io_.terminated->exchange(false);
  const bool interrupted = io_.interrupted != nullptr && io_.interrupted->exchange(false);
  if (dialog_ == nullptr) return;
  // Ctrl-C with nobody to answer the question ends the tool like SIGTERM.
  if (terminated || (interrupted && !io_.questionsAnswerable)) {
    dialog_->OnEndRequested();
  } else if (interrupted) {
    dialog_->OnAbort();  // the Abort button
  }
}

MessageAnswer ConsoleIndexHost::ShowMessage(const std::string& text, const std::string& caption,
                                            MessageButtons buttons, MessageIcon icon) {
  if (buttons == MessageButtons::YesNo) {
    if (lineOpen_) io_.out << "\n";
    lineOpen_ = false;
    io_.err << TerminalText(caption) << " " << TerminalText(text) << " (y/N) ";
    if (assumeYes_) {
      io_.err << "y\n";
      return MessageAnswer::Yes;
    }
    io_.err << std::flush;
    std::string answer;
    // At end of input the stream is cleared so later reads can try again, and the question counts
    // as No.
    if (!std::getline(io_.in, answer)) {
      io_.in.clear();
      io_.err << "\n";
      return MessageAnswer::No;
    }
    // Only these four exact answers mean yes; "YES" or " y" is No.
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" ? MessageAnswer::Yes
                                                                                : MessageAnswer::No;
  }
  EndCounterLine();
  std::ostream& stream = icon == MessageIcon::Stop ? io_.err : io_.out;
  stream << TerminalText(caption) << ": " << TerminalText(text) << "\n" << std::flush;
  return MessageAnswer::Ok;
}

void ConsoleIndexHost::ReportError(const std::string& text, const std::string& caption) {
  if (lineOpen_) io_.out << "\n";
  lineOpen_ = false;
  io_.err << TerminalText(caption) << ": " << TerminalText(text) << "\n" << std::flush;
  // Redraws the counter line the error broke.
  DrawCounters();
}

}  // namespace quorvan::cli
