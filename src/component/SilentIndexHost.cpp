/*
 * Drives the index dialog without a window. RunModal calls its init, Start and Close handlers in
 * that order, keeps what Start returned, and returns the command id that EndDialog recorded. Each
 * counter update is stored for ReadItemNumber and is also raised on the connection point when
 * there is one.
 */
#include "component/SilentIndexHost.h"

#include <windows.h>

namespace quorvan::component {

namespace {
constexpr DISPID kOnFilesCompiled = 1;
constexpr DISPID kOnFilesFound = 2;
}  // namespace

int SilentIndexHost::RunModal(IndexDialog& dialog) {
  dialog.OnInitDialog();
  outcome_ = dialog.OnStart();
  dialog.OnClose(kItemClose);
  return endedWith_;
}

MessageAnswer SilentIndexHost::ShowMessage(const std::string&, const std::string&,
                                           MessageButtons buttons, MessageIcon) {
  // The default button of each box: OK, or Yes (the first of Yes and No).
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

std::uint32_t SilentIndexHost::ReadItemNumber(int item) {
  const std::int32_t value = item == kItemFound ? found_ : item == kItemIndexed ? indexed_ : 0;
  // A negative counter reads as 0 rather than wrapping: -5 gives 0, and 12 gives 12.
  return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}

void SilentIndexHost::ShowFilesFound(std::int32_t count) {
  found_ = count;
  if (events_ != nullptr) events_->FireLong(kOnFilesFound, count);
}

void SilentIndexHost::ShowDocumentsIndexed(std::int32_t count) {
  indexed_ = count;
  if (events_ != nullptr) events_->FireLong(kOnFilesCompiled, count);
}

void SilentIndexHost::DispatchMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the owner's loop
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace quorvan::component
