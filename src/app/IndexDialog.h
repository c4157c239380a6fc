#pragma once
// The Index Generator flow: the logic of the dialog in which the user starts
// an index run, watches its counters, may abort it and reads a closing
// message. The window itself is the DialogHost: on Windows the real dialog,
// in the command-line tool a console, in tests a recording host.
//
// Thread notes: everything here runs on the thread that shows the dialog;
// the only calls that may come while a run is under way are OnAbort and
// OnEndRequested, from the host's DispatchMessages on that same thread.

#include <cstdint>
#include <functional>
#include <string>

#include "base/Result.h"
#include "indexing/IndexView.h"

namespace quorvan {

class EngineCore;
class IndexDialog;

// Items and commands of the Index Generator dialog.
inline constexpr int kItemClose = 1;      // also the Close command
inline constexpr int kItemCancel = 2;     // the Escape key
inline constexpr int kItemAbort = 201;    // "Abort Indexing"
inline constexpr int kItemFound = 202;    // documents found
inline constexpr int kItemIndexed = 203;  // documents indexed
inline constexpr int kItemStart = 206;    // "Start Indexing"

enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { Stop, Question, Exclamation, Information };
enum class MessageAnswer { Ok, Yes, No };

// The window of the flow. It is also the run's view: items 202 and 203 are
// the counters the run writes, and DispatchMessages serves the Abort button.
class DialogHost : public IndexView {
 public:
  // Shows the dialog modally: calls dialog.OnInitDialog() once the window
  // exists, then the handlers as commands arrive, and returns the id that
  // EndDialog was given.
  virtual int RunModal(IndexDialog& dialog) = 0;
  // A message box owned by the dialog; returns the button pressed.
  virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                    MessageButtons buttons, MessageIcon icon) = 0;
  virtual void ShowItem(int item, bool visible) = 0;
  virtual void EnableItem(int item, bool enabled) = 0;
  // The item's text read back as an unsigned number (0 when it is none).
  virtual std::uint32_t ReadItemNumber(int item) = 0;
  virtual void FocusItem(int item) = 0;
  // Ends the modal dialog; RunModal returns `commandId`.
  virtual void EndDialog(int commandId) = 0;
};

// How one press of Start ended.
enum class IndexOutcome {
  None,        // no run yet
  LockFailed,  // "Unable to lock database "
  Failed,      // "An error occured during indexing."
  Aborted,     // "Indexing Aborted"
  Finished,    // "Processed ... documents in ..."
};

// The closing text of a finished run: `documents` as shown in item 203 and the
// time between the two tick counts (modulo 2^32), in whole seconds.
std::string ProcessedMessage(std::uint32_t documents, std::uint32_t startTick,
                             std::uint32_t endTick);

class IndexDialog {
 public:
  using TickSource = std::function<std::uint32_t()>;

  // `core` may be null (Start is then disabled). `ticks` defaults to the
  // platform's millisecond tick count.
  // `core` (when given) and `host` must outlive the dialog.
  IndexDialog(EngineCore* core, DialogHost& host, TickSource ticks = {});

  // Dialog initialisation.
  void OnInitDialog();
  // Start Indexing: a fresh catalog, one index run, the save and the closing
  // message. Returns how the run ended.
  IndexOutcome OnStart();
  // Abort Indexing: asks, and on Yes sets the core's abort flag; the
  // documents indexed so far are saved.
  void OnAbort();
  // The process is told to end: the run is aborted without asking and nothing
  // of it is saved, so the previous catalog stays whole (the staging files go
  // with the catalog object). Like OnAbort, it may come while a run is under way.
  void OnEndRequested();
  // Close or Escape: ends the dialog with the command's id.
  void OnClose(int commandId);

  IndexOutcome lastOutcome() const { return lastOutcome_; }

 private:
  IndexOutcome Conclude(IndexOutcome outcome, const std::string& text, const char* caption,
                        MessageIcon icon);

  EngineCore* core_;
  DialogHost& host_;
  TickSource ticks_;
  IndexOutcome lastOutcome_ = IndexOutcome::None;
  bool discardRun_ = false;  // OnEndRequested came during this run
};

// The engine's Index operation: the Index Generator flow shown modally through
// `host` (Start runs Init(false), RunIndex and Save). Ok in every case:
// failures are shown, not returned.
Result ShowIndexGenerator(EngineCore& core, DialogHost& host);

}  // namespace quorvan
