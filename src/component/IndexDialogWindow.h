#pragma once
// The Index Generator dialog as a real window: dialog resource 104 run
// modally, as the DialogHost of the Index Generator flow (app/IndexDialog).
//
// It promises:
// - the dialog is owned by the window active on the calling thread (none if
//   there is none) and returns only when the user closed it;
// - while it is open, a hidden top-level window of class "QuorvanWordFilter"
//   (800 x 600, never shown, paints nothing) exists; it is the host window an
//   index run hands to the word-processor filter, and it is destroyed after
//   the dialog has ended;
// - message boxes are MessageBoxA boxes owned by the dialog, the counters are
//   SetDlgItemInt numbers, and a run lets the thread's messages through
//   without dialog-key handling, so Abort works with the mouse during a run;
// - Close and Escape end the dialog only while no run is in progress;
// - the two counters are also raised as the Engine's progress events
//   (OnFilesFound, OnFilesCompiled) on the connected sinks.
//
// Thread notes: everything, the run included, happens on the thread that
// called Show; the object lives on that thread's stack.

#include <windows.h>

#include <cstdint>

#include "app/IndexDialog.h"
#include "component/ConnectionPoint.h"

namespace quorvan {
class EngineCore;
}

namespace quorvan::component {

class IndexDialogWindow : public DialogHost {
 public:
  // `events` receives OnFilesFound and OnFilesCompiled (may be null).
  // `events`, when given, must outlive the window.
  explicit IndexDialogWindow(ConnectionPoint* events) : events_(events) {}
  ~IndexDialogWindow() override;
  IndexDialogWindow(const IndexDialogWindow&) = delete;
  IndexDialogWindow& operator=(const IndexDialogWindow&) = delete;

  int RunModal(IndexDialog& dialog) override;
  MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons, MessageIcon icon) override;
  void ShowItem(int item, bool visible) override;
  void EnableItem(int item, bool enabled) override;
  std::uint32_t ReadItemNumber(int item) override;
  void FocusItem(int item) override;
  void EndDialog(int commandId) override;

  void ShowFilesFound(std::int32_t count) override;
  void ShowDocumentsIndexed(std::int32_t count) override;
  void DispatchMessages() override;
  void ReportError(const std::string& text, const std::string& caption) override;
  std::uintptr_t HostWindow() const override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND window);
  void OnCommand(int id);
  void DestroyHostWindow();

  ConnectionPoint* events_;
  IndexDialog* dialog_ = nullptr;
  HWND window_ = nullptr;
  HWND hostWindow_ = nullptr;
  bool running_ = false;
};

// The engine's index operation with the real dialog: shows it modally on the
// calling thread and returns Ok whatever happened in it. Its runs hand
// word-processor documents to the kit's control window (WordControl.h),
// a child of the dialog's host window.
[[nodiscard]] Result ShowIndexDialogWindow(EngineCore& core, ConnectionPoint* events);

}  // namespace quorvan::component
