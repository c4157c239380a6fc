#pragma once
// Drives the Index Generator dialog from a second thread while the test's
// thread sits inside IEngine::index: finds the dialog and its message boxes,
// reads their texts, and presses buttons by posting the clicks a mouse would
// make. Every wait has a generous safety limit so that a broken dialog fails
// the test instead of hanging it; what went wrong is collected in `failures`
// and checked on the test's thread after index has returned.

#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorvan::test {

// A message box as the test found it.
struct FoundBox {
  HWND window = nullptr;
  std::string caption;
  std::string text;
  std::vector<int> buttons;  // the ids among IDOK, IDCANCEL, IDYES, IDNO it has
  HICON icon = nullptr;      // the icon it shows
};

class DialogDriver {
 public:
  // Runs `script` on a new thread; `owner` is the thread that shows the dialog.
  DialogDriver(DWORD owner, std::function<void(DialogDriver&)> script);
  ~DialogDriver();  // waits for the script
  // Waits for the script to end (before its results are read).
  void Join();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // The "Index Generator" dialog of the owner thread, once it is visible.
  HWND WaitForDialog();
  // A visible message box owned by `owner`, other than `previous` (a box
  // just answered may linger for a moment).
  FoundBox WaitForBox(HWND owner, HWND previous = nullptr);
  // Waits until `done` holds (polled); false after the safety limit.
  bool WaitUntil(const std::function<bool()>& done);

  // A click on item `id` of `window` (a dialog or a message box).
  static void Click(HWND window, int id);
  static std::string Text(HWND window);
  static std::string ItemText(HWND dialog, int id);
  // The window with the keyboard focus on `dialog`'s thread (or the dialog).
  static HWND FocusOf(HWND dialog);
  // The whole screen as a 24-bit BMP file.
  static bool SaveScreen(const std::string& path);

  void Fail(const std::string& what) { failures.push_back(what); }
  // Records that a wait failed and closes what the owner thread shows, so
  // that the test ends instead of waiting for a click that will not come.
  void GiveUp(const std::string& what);
  std::vector<std::string> failures;

 private:
  DWORD owner_;
  std::thread thread_;
};

}  // namespace quorvan::test
