/*
 * Loads the component's type library once and caches it in a module-wide pointer guarded by the
 * module lock, then serves IDispatch from it. Each helper fetches the interface's type information
 * through TypeInfoOf, uses it and releases its reference. Release drops the cache at unload.
 */
#include "component/TypeLibrary.h"

#include "component/Module.h"

namespace quorvan::component {
namespace {

ITypeLib* g_library GUARDED_BY(Module::lock()) = nullptr;

}  // namespace

HRESULT TypeLibrary::LoadFromModule(const std::wstring& path, ITypeLib** library,
                                    std::wstring* loadedFrom) {
  *library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library);
  if (SUCCEEDED(hr)) {
    *loadedFrom = path;
    return hr;
  }
  // The fallback strips the extension only when the last dot comes after the last slash, so
  // C:\a.b\lib becomes C:\a.b\lib.tlb and C:\x\lib.dll becomes C:\x\lib.tlb.
  std::wstring tlb = path;
  const std::size_t slash = tlb.find_last_of(L"\\/");
  const std::size_t dot = tlb.find_last_of(L'.');
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) tlb.erase(dot);
  tlb += L".tlb";
  hr = LoadTypeLibEx(tlb.c_str(), REGKIND_NONE, library);
  if (SUCCEEDED(hr)) *loadedFrom = tlb;
  return hr;
}

HRESULT TypeLibrary::TypeInfoOf(REFIID iid, ITypeInfo** info) {
  *info = nullptr;
  ITypeLib* library = nullptr;
  {
    MutexLock hold(&Module::lock());
    if (g_library == nullptr) {
      std::wstring from;
      const HRESULT hr = LoadFromModule(Module::Path(), &g_library, &from);
      // A failed load returns its error before anything is cached, so a later call tries the load
      // again.
      if (FAILED(hr)) return hr;
    }
    // The pointer is copied under the lock but used outside it. The cached library is released
    // only at unload, so the copy stays valid.
    library = g_library;
  }
  return library->GetTypeInfoOfGuid(iid, info);
}

// Called as the library is unloaded (see DllMain): no other thread is in it.
void TypeLibrary::Release() NO_THREAD_SAFETY_ANALYSIS {
  if (g_library != nullptr) g_library->Release();
  g_library = nullptr;
}

HRESULT DispatchHelper::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT DispatchHelper::GetTypeInfo(REFIID iid, UINT index, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // There is one type info per interface, matching the count of 1 above.
  if (index != 0) return DISP_E_BADINDEX;
  return TypeLibrary::TypeInfoOf(iid, info);
}

HRESULT DispatchHelper::GetIDsOfNames(REFIID iid, REFIID riid, LPOLESTR* names, UINT count,
                                      DISPID* ids) {
  // Only IID_NULL is accepted for riid, as IDispatch requires.
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = TypeLibrary::TypeInfoOf(iid, &info);
  if (FAILED(hr)) return hr;
  hr = DispGetIDsOfNames(info, names, count, ids);
  info->Release();
  return hr;
}

HRESULT DispatchHelper::Invoke(REFIID iid, void* self, DISPID id, REFIID riid, WORD flags,
                               DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               UINT* argError) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = TypeLibrary::TypeInfoOf(iid, &info);
  if (FAILED(hr)) return hr;
  hr = info->Invoke(self, id, flags, params, result, exception, argError);
  info->Release();
  return hr;
}

}  // namespace quorvan::component
