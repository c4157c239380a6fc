#pragma once
// What the component's client tests share: the library under test loaded by
// path (its four entry points), and small COM objects written for the tests
// (an outer object for aggregation, event sinks that record, fail or
// disconnect).

#include <windows.h>
#include <ocidl.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>
#include <utility>
#include <vector>

#include "component/quorvan.h"

namespace quorvan::test {

// quorvan.dll of this build, loaded once for the test program.
struct ComponentLibrary {
  HMODULE module = nullptr;
  HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
  HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
  HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;
  std::wstring path;

  static ComponentLibrary& Get();
  // A new Engine through its class object (outer may be null).
  HRESULT CreateEngine(IUnknown* outer, REFIID iid, void** out);
};

// A minimal COM object with a plain reference count.
class TestObject {
 public:
  ULONG refs() const { return refs_; }

 protected:
  ULONG refs_ = 1;
};

// Receives _IEngineEvents through IDispatch::Invoke and records each call as
// (DISPID, argument). mode Fail answers every call with E_FAIL; mode
// Disconnect unadvises itself at its first call.
class RecordingSink final : public IDispatch, public TestObject {
 public:
  enum class Mode { Record, Fail, Disconnect };
  explicit RecordingSink(Mode mode = Mode::Record) : mode_(mode) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the stack
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override;

  // For Mode::Disconnect: where to unadvise.
  void Connected(IConnectionPoint* point, DWORD cookie) {
    point_ = point;
    cookie_ = cookie;
  }

  std::vector<std::pair<DISPID, LONG>> calls;

 private:
  Mode mode_;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

// A sink that answers only IUnknown: not an _IEngineEvents sink.
class PlainObject final : public IUnknown, public TestObject {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
};

// The outer object of an aggregation: its own identity, everything else
// answered by the aggregated inner object.
class OuterObject final : public IUnknown, public TestObject {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }

  IUnknown* inner = nullptr;
};

}  // namespace quorvan::test
