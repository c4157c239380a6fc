/*
 * Loads the component library under test once per process and resolves its four exported entry
 * points, with CreateEngine going through the library's class object for Engine. The file also
 * implements the test COM objects declared beside it. The recording sink answers the event
 * interface through IDispatch and logs every Invoke, and it can fail each call or unadvise itself
 * on the first one. The outer object keeps its own IUnknown identity and forwards every other
 * interface request to the aggregated inner object.
 */
#include "ComTestSupport.h"

#include <cstdlib>

namespace quorvan::test {

ComponentLibrary& ComponentLibrary::Get() {
  // The function-local static is initialised only on the first call, so the library is loaded once
  // however many tests ask for it.
  static ComponentLibrary library = [] {
    ComponentLibrary lib;
    // The build names the library by its POSIX path; Wine's drive Z: is the root.
    std::wstring path = L"Z:";
    // Each byte of the POSIX path becomes one wide character, and slashes become backslashes,
    // giving a path under Wine's Z: drive.
    for (const char* c = QUORVAN_DLL; *c != '\0'; ++c) path.push_back(*c == '/' ? L'\\' : *c);
    lib.path = path;
    lib.module = LoadLibraryW(path.c_str());
    // On a failed load the function pointers stay null; test SetUp checks module before anything
    // uses them.
    if (lib.module == nullptr) return lib;
    auto get = [&](const char* name) {
      return reinterpret_cast<void*>(GetProcAddress(lib.module, name));
    };
    // A missing export leaves its pointer null, which the entry-point test asserts against.
    lib.getClassObject = reinterpret_cast<decltype(lib.getClassObject)>(get("DllGetClassObject"));
    lib.canUnloadNow = reinterpret_cast<decltype(lib.canUnloadNow)>(get("DllCanUnloadNow"));
    lib.registerServer = reinterpret_cast<decltype(lib.registerServer)>(get("DllRegisterServer"));
    lib.unregisterServer =
        reinterpret_cast<decltype(lib.unregisterServer)>(get("DllUnregisterServer"));
    return lib;
  }();
  return library;
}

// The library must be loaded, because getClassObject is called without a null check.
HRESULT ComponentLibrary::CreateEngine(IUnknown* outer, REFIID iid, void** out) {
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(CLSID_Engine, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, out);
  // The factory reference is released whether CreateInstance succeeded or not; hr is
  // CreateInstance's result.
  factory->Release();
  return hr;
}

HRESULT RecordingSink::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, DIID__IEngineEvents)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT RecordingSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                              EXCEPINFO*, UINT*) {
  // The argument is recorded as -1 whenever the call does not carry exactly one VT_I4 argument.
  LONG value = -1;
  if (params != nullptr && params->cArgs == 1 && params->rgvarg[0].vt == VT_I4) {
    value = params->rgvarg[0].lVal;
  }
  calls.emplace_back(id, value);
  if (mode_ == Mode::Disconnect && point_ != nullptr) {
    IConnectionPoint* point = point_;
    // point_ is cleared before Unadvise, so the sink unadvises at most once, even if Unadvise
    // leads back into Invoke.
    point_ = nullptr;
    point->Unadvise(cookie_);
  }
  // The call is recorded before the result is decided, so a failing sink still logs every event it
  // receives.
  return mode_ == Mode::Fail ? E_FAIL : S_OK;
}

HRESULT PlainObject::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT OuterObject::QueryInterface(REFIID iid, void** out) {
  // Answering IUnknown itself gives the aggregate the outer object's identity, as COM aggregation
  // requires.
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  if (inner == nullptr) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Interfaces obtained through the inner object count their references on this outer object,
  // which the aggregation test checks.
  return inner->QueryInterface(iid, out);
}

}  // namespace quorvan::test
