/*
 * Hosts each kit control in a hidden child window. The window procedure creates a WordKitControl
 * at WM_NCCREATE, keeps it in GWLP_USERDATA, deletes it at WM_NCDESTROY, and answers the kit's
 * setup, load and save messages. The carrier creates those windows and sends them messages. Saved
 * text goes into global blocks handed out by number from a process-wide table, so the carrier can
 * later lock, unlock and free a block by that number.
 */
#include "component/WordControl.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "base/Mutex.h"
#include "component/Module.h"
#include "filters/WordKitControl.h"

namespace quorvan::component {

namespace {

namespace wp = word_protocol;

constexpr char kControlClass[] = "QuorvanWordControl";

// The error word of the last failed load of any control (the kit's "last
// error" is one value for the library, not one per control).
std::uint32_t g_lastError = 0;

// The text blocks handed out by save messages and not yet freed, by number.
class TextBlocks {
 public:
  std::uint32_t Add(HGLOBAL memory) {
    MutexLock hold(&lock_);
    do {
      // The counter wraps past 4294967295 to 0. Zero is skipped, and so are numbers still held, so
      // after 4294967295 the next number is 1 unless 1 is still in use.
      ++next_;
    } while (next_ == 0 || blocks_.count(next_) != 0);  // 0 means "no block"
    blocks_[next_] = memory;
    return next_;
  }
  HGLOBAL Find(std::uint32_t number) {
    MutexLock hold(&lock_);
    auto it = blocks_.find(number);
    return it == blocks_.end() ? nullptr : it->second;
  }
  // Take removes the entry, so a second Free of the same number finds nothing and frees nothing.
  HGLOBAL Take(std::uint32_t number) {
    MutexLock hold(&lock_);
    auto it = blocks_.find(number);
    if (it == blocks_.end()) return nullptr;
    HGLOBAL memory = it->second;
    blocks_.erase(it);
    return memory;
  }

 private:
  Mutex lock_;
  std::map<std::uint32_t, HGLOBAL> blocks_ GUARDED_BY(lock_);
  std::uint32_t next_ GUARDED_BY(lock_) = 0;
};

TextBlocks& Blocks() {
  static TextBlocks blocks;
  return blocks;
}

// Message 2049: the text into a new movable global block.
LRESULT SaveText(const WordKitControl& control, WordBlock& block) {
  const std::string* text = control.TextToSave(block);
  if (text == nullptr) return 0;
  // The block is one byte longer than the text, so the terminating null is copied too.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text->size() + 1);
  if (memory == nullptr) return 0;
  void* bytes = GlobalLock(memory);
  if (bytes == nullptr) {
    GlobalFree(memory);
    return 0;
  }
  std::memcpy(bytes, text->c_str(), text->size() + 1);
  GlobalUnlock(memory);
  // From here the block is released only through Free with the number written into the save block.
  wp::Put32(block, wp::kBlockMemory, Blocks().Add(memory));
  return 1;
}

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // This is null before WM_NCCREATE stores the control and after WM_NCDESTROY clears it, which is
  // why the message cases below check it.
  auto* control = reinterpret_cast<WordKitControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* made = new (std::nothrow) WordKitControl();
      if (made == nullptr) return FALSE;  // the window is not created
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
      break;
    }
    case WM_NCDESTROY:
      // The pointer is cleared after the delete, so any later message finds null instead of a
      // freed control.
      delete control;
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      break;
    case wp::kMsgSetup: return 0;
    case wp::kMsgLoad:
      if (control == nullptr || lParam == 0) return 0;
      // A false Load and an out-of-memory throw both fall through to copy the control's error word
      // into the shared g_lastError.
      try {
        if (control->Load(*reinterpret_cast<const WordBlock*>(lParam))) return 1;
      } catch (const std::bad_alloc&) {
        // A document too large for this process's memory: the load fails.
      }
      g_lastError = control->lastError();
      return 0;
    case wp::kMsgSaveText:
      if (control == nullptr || lParam == 0) return 0;
      try {
        return SaveText(*control, *reinterpret_cast<WordBlock*>(lParam));
      } catch (const std::bad_alloc&) {
        return 0;
      }
    case WM_PAINT: {
      PAINTSTRUCT paint;  // never shown; nothing to draw
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterControlClass() {
  WNDCLASSA cls{};
  cls.lpfnWndProc = ControlProc;
  cls.hInstance = Module::instance();
  cls.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  cls.lpszClassName = kControlClass;
  RegisterClassA(&cls);  // fails harmlessly once the class exists
}

class WindowWordCarrier : public WordCarrier {
 public:
  std::uintptr_t CreateControl(std::uintptr_t parent, std::int32_t id,
                               const ControlRect& rect) override {
    RegisterControlClass();
    // WS_CHILD without WS_VISIBLE keeps the window hidden. If creation fails, the handle returned
    // is 0.
    HWND control = CreateWindowExA(
        0, kControlClass, "", WS_CHILD, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, reinterpret_cast<HWND>(parent),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module::instance(), nullptr);
    return reinterpret_cast<std::uintptr_t>(control);
  }

  std::intptr_t Send(std::uintptr_t control, std::uint32_t message, std::uintptr_t first,
                     WordBlock* block) override {
    // The kit's block is passed as the address of its data, which is the form ControlProc reads
    // back from lParam.
    return SendMessageA(reinterpret_cast<HWND>(control), message, first,
                        reinterpret_cast<LPARAM>(block != nullptr ? block->data() : nullptr));
  }

  std::uint32_t LastError() override { return g_lastError; }

  const char* Lock(std::uint32_t handle) override {
    HGLOBAL memory = Blocks().Find(handle);
    // A number not in the table locks nothing and gives null. Each successful Lock should be
    // paired with an Unlock of the same number.
    return memory == nullptr ? nullptr : static_cast<const char*>(GlobalLock(memory));
  }
  void Unlock(std::uint32_t handle) override {
    if (HGLOBAL memory = Blocks().Find(handle)) GlobalUnlock(memory);
  }
  void Free(std::uint32_t handle) override {
    if (HGLOBAL memory = Blocks().Take(handle)) GlobalFree(memory);
  }
};

}  // namespace

std::unique_ptr<WordCarrier> MakeWindowWordCarrier() {
  return std::make_unique<WindowWordCarrier>();
}

}  // namespace quorvan::component
