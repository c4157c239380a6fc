// The module state and the library's four entry points: the class table,
// class objects made on demand, DllCanUnloadNow, and registration through the
// REGISTRY resources and the type library.

#include "component/Module.h"

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "component/ClassFactory.h"
#include "component/ComText.h"
#include "component/EngineObject.h"
#include "component/Registrar.h"
#include "component/ScriptingObject.h"
#include "component/TypeLibrary.h"
#include "component/Win32RegistryWriter.h"
#include "component/quorvan.h"

namespace quorvan::component {
namespace {

HINSTANCE g_instance = nullptr;
volatile LONG g_count = 0;
Mutex g_lock;

// One row of the class table: the class, its registry script and how to make
// its objects.
struct ClassEntry {
  const CLSID* clsid;
  int registryScript;
  CreatorFunction create;
  ClassFactory* classObject GUARDED_BY(g_lock);  // made on demand
};

ClassEntry g_classes[] = {
    {&CLSID_Engine, 101, &EngineObject::Create, nullptr},
    {&CLSID_Scripting, 103, &ScriptingObject::Create, nullptr},
};

// Called as the library is unloaded, under the system's loader lock and after
// DllCanUnloadNow found no object left: no other thread is in the library, and
// the class table is released without taking g_lock.
void ReleaseClassObjects() NO_THREAD_SAFETY_ANALYSIS {
  for (ClassEntry& entry : g_classes) {
    if (entry.classObject != nullptr) entry.classObject->Release();
    entry.classObject = nullptr;
  }
}

// The text of REGISTRY resource `id`; false when it is missing.
bool LoadScript(int id, std::string* text) {
  HRSRC found = FindResourceW(g_instance, MAKEINTRESOURCEW(id), L"REGISTRY");
  if (found == nullptr) return false;
  HGLOBAL loaded = LoadResource(g_instance, found);
  const DWORD size = SizeofResource(g_instance, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  text->assign(static_cast<const char*>(data), size);
  return true;
}

HRESULT RunScript(int id, RegistrarMode mode) {
  std::string script;
  if (!LoadScript(id, &script)) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  Registrar registrar;
  registrar.AddReplacement("MODULE", Module::PathUtf8());
  Win32RegistryWriter writer;
  if (registrar.Run(script, mode, writer).ok()) return S_OK;
  return writer.lastError() != ERROR_SUCCESS ? HRESULT_FROM_WIN32(writer.lastError()) : E_FAIL;
}

HRESULT RegisterTypeLibrary() {
  ITypeLib* library = nullptr;
  std::wstring path;
  HRESULT hr = TypeLibrary::LoadFromModule(Module::Path(), &library, &path);
  if (FAILED(hr)) return hr;
  std::wstring folder = path;
  const std::size_t slash = folder.find_last_of(L"\\/");
  folder.erase(slash == std::wstring::npos ? 0 : slash);
  hr = RegisterTypeLib(library, path.data(), folder.data());
  library->Release();
  return hr;
}

void UnregisterTypeLibrary() {
  ITypeLib* library = nullptr;
  std::wstring path;
  if (FAILED(TypeLibrary::LoadFromModule(Module::Path(), &library, &path))) return;
  TLIBATTR* attr = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attr))) {
    // Looked up by name: older systems lack the function.
    using Unregister = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);
    HMODULE oleaut = GetModuleHandleW(L"oleaut32.dll");
    if (oleaut == nullptr) oleaut = LoadLibraryW(L"oleaut32.dll");
    auto unregister = oleaut != nullptr ? reinterpret_cast<Unregister>(reinterpret_cast<void*>(
                                              GetProcAddress(oleaut, "UnRegisterTypeLib")))
                                        : nullptr;
    if (unregister != nullptr) {
      unregister(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    }
    library->ReleaseTLibAttr(attr);
  }
  library->Release();
}

}  // namespace

void Module::Lock() { InterlockedIncrement(&g_count); }
void Module::Unlock() { InterlockedDecrement(&g_count); }
LONG Module::count() { return InterlockedCompareExchange(&g_count, 0, 0); }
HINSTANCE Module::instance() { return g_instance; }
void Module::SetInstance(HINSTANCE instance) { g_instance = instance; }
Mutex& Module::lock() { return g_lock; }

std::wstring Module::Path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(g_instance, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // cut to the buffer: try a larger one
  }
}

std::string Module::PathUtf8() { return WideToUtf8(Path()); }

}  // namespace quorvan::component

using quorvan::component::ClassEntry;
using quorvan::component::ClassFactory;
using quorvan::component::Module;
using quorvan::component::RegistrarMode;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  using namespace quorvan::component;
  if (reason == DLL_PROCESS_ATTACH) {
    Module::SetInstance(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // Unloaded by FreeLibrary (CoFreeUnusedLibraries): release what we cached.
    // At process end the system libraries may be gone already; leave them be.
    ReleaseClassObjects();
    TypeLibrary::Release();
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  using namespace quorvan::component;
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (ClassEntry& entry : g_classes) {
    if (!IsEqualCLSID(clsid, *entry.clsid)) continue;
    ClassFactory* classObject = nullptr;
    {
      quorvan::MutexLock hold(&g_lock);
      if (entry.classObject == nullptr) {
        entry.classObject = new (std::nothrow) ClassFactory(entry.create);
        if (entry.classObject == nullptr) return E_OUTOFMEMORY;
      }
      classObject = entry.classObject;
    }
    return classObject->QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return Module::count() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  using namespace quorvan::component;
  for (const ClassEntry& entry : g_classes) {
    const HRESULT hr = RunScript(entry.registryScript, RegistrarMode::Register);
    if (FAILED(hr)) return hr;
  }
  return RegisterTypeLibrary();
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  using namespace quorvan::component;
  for (const ClassEntry& entry : g_classes) {
    RunScript(entry.registryScript, RegistrarMode::Unregister);
  }
  UnregisterTypeLibrary();
  return S_OK;
}
