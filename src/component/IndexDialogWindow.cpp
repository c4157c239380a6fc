#include "component/IndexDialogWindow.h"

#include "component/Module.h"
#include "component/WordControl.h"
#include "core/EngineCore.h"
#include "filters/WordFilter.h"

namespace quorvan::component {

namespace {

constexpr int kDialogTemplate = 104;
constexpr DISPID kOnFilesCompiled = 1;
constexpr DISPID kOnFilesFound = 2;
constexpr char kHostClass[] = "QuorvanWordFilter";
constexpr char kReservedItemClass[] = "QuorvanReservedItem";
constexpr DWORD kHostStyle = 0x00CF0000;  // WS_OVERLAPPEDWINDOW, not visible

// The host window's procedure: a paint request is answered without drawing.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Item 207 of the template: a hidden window that only holds the item's id
// and place. Registered once per process; a second registration fails
// harmlessly because the class exists.
void RegisterReservedItemClass() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hInstance = Module::instance();
  cls.lpszClassName = kReservedItemClass;
  RegisterClassA(&cls);
}

UINT BoxStyle(MessageButtons buttons, MessageIcon icon) {
  UINT style = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case MessageIcon::Stop: style |= MB_ICONHAND; break;
    case MessageIcon::Question: style |= MB_ICONQUESTION; break;
    case MessageIcon::Exclamation: style |= MB_ICONEXCLAMATION; break;
    case MessageIcon::Information: style |= MB_ICONASTERISK; break;
  }
  return style;
}

}  // namespace

IndexDialogWindow::~IndexDialogWindow() { DestroyHostWindow(); }

int IndexDialogWindow::RunModal(IndexDialog& dialog) {
  dialog_ = &dialog;
  RegisterReservedItemClass();
  const INT_PTR ended =
      DialogBoxParamA(Module::instance(), MAKEINTRESOURCEA(kDialogTemplate), GetActiveWindow(),
                      DialogProc, reinterpret_cast<LPARAM>(this));
  DestroyHostWindow();
  dialog_ = nullptr;
  window_ = nullptr;
  return static_cast<int>(ended);
}

INT_PTR CALLBACK IndexDialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<IndexDialogWindow*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    self->OnInitDialog(window);
    return TRUE;  // the dialog sets the default focus
  }
  auto* self = reinterpret_cast<IndexDialogWindow*>(GetWindowLongPtrA(window, DWLP_USER));
  if (self == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  self->OnCommand(LOWORD(wParam));
  return TRUE;
}

void IndexDialogWindow::OnInitDialog(HWND window) {
  window_ = window;
  WNDCLASSA cls{};
  cls.style = 0;
  cls.lpfnWndProc = HostWindowProc;
  cls.hInstance = Module::instance();
  cls.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  cls.lpszClassName = kHostClass;
  RegisterClassA(&cls);  // fails harmlessly from the second dialog on
  hostWindow_ = CreateWindowExA(0, kHostClass, "", kHostStyle, 0, 0, 800, 600, nullptr, nullptr,
                                Module::instance(), nullptr);
  dialog_->OnInitDialog();
}

void IndexDialogWindow::OnCommand(int id) {
  switch (id) {
    case kItemStart:
      if (running_) return;  // a run is under way: its click cannot start another
      running_ = true;
      dialog_->OnStart();
      running_ = false;
      return;
    case kItemAbort:
      if (running_) dialog_->OnAbort();
      return;
    case kItemClose:
    case kItemCancel:
      // The run's own message loop lives inside OnStart: ending the dialog
      // there would pull the window from under it.
      if (!running_) dialog_->OnClose(id);
      return;
    default: return;
  }
}

MessageAnswer IndexDialogWindow::ShowMessage(const std::string& text, const std::string& caption,
                                             MessageButtons buttons, MessageIcon icon) {
  switch (MessageBoxA(window_, text.c_str(), caption.c_str(), BoxStyle(buttons, icon))) {
    case IDYES: return MessageAnswer::Yes;
    case IDNO: return MessageAnswer::No;
    default: return MessageAnswer::Ok;
  }
}

void IndexDialogWindow::ShowItem(int item, bool visible) {
  ShowWindow(GetDlgItem(window_, item), visible ? SW_SHOW : SW_HIDE);
}

void IndexDialogWindow::EnableItem(int item, bool enabled) {
  EnableWindow(GetDlgItem(window_, item), enabled ? TRUE : FALSE);
}

std::uint32_t IndexDialogWindow::ReadItemNumber(int item) {
  BOOL translated = FALSE;
  const UINT value = GetDlgItemInt(window_, item, &translated, FALSE);
  return translated ? value : 0;
}

void IndexDialogWindow::FocusItem(int item) {
  // The dialog's own focus move, so the default button follows the focus.
  SendMessageA(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window_, item)), TRUE);
}

void IndexDialogWindow::EndDialog(int commandId) { ::EndDialog(window_, commandId); }

void IndexDialogWindow::ShowFilesFound(std::int32_t count) {
  SetDlgItemInt(window_, kItemFound, static_cast<UINT>(count), TRUE);
  if (events_ != nullptr) events_->FireLong(kOnFilesFound, count);
}

void IndexDialogWindow::ShowDocumentsIndexed(std::int32_t count) {
  SetDlgItemInt(window_, kItemIndexed, static_cast<UINT>(count), TRUE);
  if (events_ != nullptr) events_->FireLong(kOnFilesCompiled, count);
}

void IndexDialogWindow::DispatchMessages() {
  // Without IsDialogMessage: during a run the dialog keys do nothing and the
  // buttons are used with the mouse.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the owner's loop
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void IndexDialogWindow::ReportError(const std::string& text, const std::string& caption) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

std::uintptr_t IndexDialogWindow::HostWindow() const {
  return reinterpret_cast<std::uintptr_t>(hostWindow_);
}

void IndexDialogWindow::DestroyHostWindow() {
  if (hostWindow_ != nullptr && IsWindow(hostWindow_)) DestroyWindow(hostWindow_);
  hostWindow_ = nullptr;
}

Result ShowIndexDialogWindow(EngineCore& core, ConnectionPoint* events) {
  // The runs of this dialog reach the kit through real window messages, with
  // the control parented on the dialog's host window.
  core.SetFilterFactory([](FilterKind kind, std::uintptr_t hostWindow) {
    std::unique_ptr<DocumentFilter> filter;
    if (kind == kFilterWord)
      filter = std::make_unique<WordFilter>(hostWindow, MakeWindowWordCarrier());
    return filter;
  });
  IndexDialogWindow window(events);
  return ShowIndexGenerator(core, window);
}

}  // namespace quorvan::component
