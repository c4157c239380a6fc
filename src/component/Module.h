#pragma once
// The state of the loaded component library: its instance handle and path,
// the module count that DllCanUnloadNow reads, and the lock that guards the
// lazy creation of class objects and of the cached type information.
//
// Thread notes: the count is changed only with interlocked operations, since
// objects and class objects of every apartment share it; everything else
// cached here is made under lock().

#include <windows.h>

#include <string>

#include "base/Mutex.h"

namespace quorvan::component {

class Module {
 public:
  // One count per live object and per LockServer lock.
  static void Lock();
  static void Unlock();
  static LONG count();

  static HINSTANCE instance();
  static void SetInstance(HINSTANCE instance);
  // The library file's full path (UTF-16) and that path as UTF-8.
  static std::wstring Path();
  static std::string PathUtf8();

  static Mutex& lock();
};

// Holds one module count for the lifetime of the object that embeds it.
class ModuleCount {
 public:
  ModuleCount() { Module::Lock(); }
  ~ModuleCount() { Module::Unlock(); }
  ModuleCount(const ModuleCount&) = delete;
  ModuleCount& operator=(const ModuleCount&) = delete;
};

}  // namespace quorvan::component
