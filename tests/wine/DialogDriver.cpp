/*
 * Implements the driver's waits and window actions on the script thread started by the
 * constructor. Finding windows goes through one EnumWindows callback that filters top-level
 * windows by owner thread, visibility, standard dialog class, title and owner. WaitForDialog and
 * WaitForBox poll that callback through WaitUntil; on timeout they call GiveUp, which records the
 * failure and posts clicks to close what remains. Clicks are posted, not sent, so the script
 * thread never blocks on the owner thread's message loop.
 */
#include "DialogDriver.h"

#include <cstdio>
#include <cstring>

namespace quorvan::test {

namespace {

// Only a bound on a hang: every wait is for a state that stays until the
// script acts (a window shown, a counter reached).
constexpr DWORD kSafetyLimitMs = 60000;

// Filter state handed to Visit through the LPARAM; the first match is stored in found.
struct Search {
  DWORD thread;
  HWND owner;
  bool anyOwner;
  const char* title;  // null: any title
  HWND skip = nullptr;
  HWND found = nullptr;
};

// Returns TRUE to keep enumerating and FALSE to stop at the first window passing every test;
// "#32770" is the system class of standard dialogs and message boxes.
BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (window == search->skip) return TRUE;
  if (GetWindowThreadProcessId(window, nullptr) != search->thread) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::strcmp(cls, "#32770") != 0) return TRUE;
  if (search->title != nullptr && DialogDriver::Text(window) != search->title) return TRUE;
  if (!search->anyOwner && GetWindow(window, GW_OWNER) != search->owner) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// owner_ is declared before thread_, so it is set before the script can read it on the new thread.
DialogDriver::DialogDriver(DWORD owner, std::function<void(DialogDriver&)> script)
    : owner_(owner), thread_([this, script = std::move(script)] { script(*this); }) {}

DialogDriver::~DialogDriver() { Join(); }

void DialogDriver::Join() {
  if (thread_.joinable()) thread_.join();
}

void DialogDriver::GiveUp(const std::string& what) {
  Fail(what);
  // Boxes first (OK, No), then the dialog itself (Close).
  Search search{owner_, nullptr, true, nullptr};
  // Each round closes the first window found; closing a box can expose another box or the dialog,
  // so several rounds are allowed, with the sleep letting the owner thread handle the posted
  // clicks.
  for (int round = 0; round < 8; ++round) {
    search.found = nullptr;
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) return;
    const bool dialog = Text(search.found) == "Index Generator";
    for (int id : dialog ? std::vector<int>{1} : std::vector<int>{IDOK, IDNO}) {
      if (GetDlgItem(search.found, id) != nullptr) Click(search.found, id);
    }
    Sleep(200);
  }
}

bool DialogDriver::WaitUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction keeps the elapsed time right across a tick-count wraparound.
    if (GetTickCount() - start > kSafetyLimitMs) return false;
    Sleep(5);
  }
  return true;
}

HWND DialogDriver::WaitForDialog() {
  Search search{owner_, nullptr, true, "Index Generator"};
  // found is only written on a match, so it needs no reset between polls; on timeout nullptr is
  // returned.
  if (!WaitUntil([&] {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      })) {
    GiveUp("the Index Generator dialog did not appear");
  }
  return search.found;
}

FoundBox DialogDriver::WaitForBox(HWND owner, HWND previous) {
  // Skipping previous lets the enumeration reach a newer box behind an answered one that has not
  // yet been destroyed.
  Search search{owner_, owner, false, nullptr, previous};
  FoundBox box;
  if (!WaitUntil([&] {
        search.found = nullptr;
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr && search.found != owner && search.found != previous;
      })) {
    GiveUp("no message box appeared");
    return box;
  }
  box.window = search.found;
  box.caption = Text(box.window);
  // The first Static that is not an icon supplies the message text; the icon handle is read back
  // for comparison with system icons.
  for (HWND child = GetWindow(box.window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (_stricmp(cls, "Static") != 0) continue;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      box.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    } else if (box.text.empty()) {
      box.text = Text(child);
    }
  }
  // Ids are listed in this fixed order, whatever the order of the box's buttons.
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
    if (GetDlgItem(box.window, id) != nullptr) box.buttons.push_back(id);
  }
  return box;
}

void DialogDriver::Click(HWND window, int id) {
  // The button's handle goes in lParam, as a real button's notification carries it.
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

std::string DialogDriver::Text(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string DialogDriver::ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

HWND DialogDriver::FocusOf(HWND dialog) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Falls back to the dialog when its thread reports no focused window.
  if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) &&
      info.hwndFocus != nullptr)
    return info.hwndFocus;
  return dialog;
}

bool DialogDriver::SaveScreen(const std::string& path) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height gives a bottom-up DIB, the row order the file stores.
  info.bmiHeader.biHeight = height;  // bottom row first, as files store it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY) != FALSE;
    // Makes sure the blit has reached the bits before they are written out.
    GdiFlush();
    SelectObject(memory, old);
    // Rows are padded to 4 bytes: a width of 801 gives 2403 bytes, rounded to 2404.
    const DWORD imageSize = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageSize;
    std::FILE* out = ok ? std::fopen(path.c_str(), "wb") : nullptr;
    ok = out != nullptr && std::fwrite(&file, sizeof file, 1, out) == 1 &&
         std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
         std::fwrite(bits, imageSize, 1, out) == 1;
    // The stream is closed even after a failed write, and a failed close also makes the result
    // false.
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace quorvan::test
