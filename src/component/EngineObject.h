#pragma once
// The Engine class: one EngineCore behind IEngine. The object converts
// arguments between the automation types and the engine's single-byte strings
// and passes the engine's result codes through as HRESULTs; out values are
// set even when the engine fails. IDispatch is served from the type library,
// ISupportErrorInfo names IEngine (no error objects are ever set), and one
// connection point carries _IEngineEvents (progress of index).
//
// The object can be aggregated: its IEngine, ISupportErrorInfo and
// IConnectionPointContainer delegate IUnknown to the outer object, and the
// outer object holds the inner, non-delegating IUnknown.
//
// Thread notes: apartment-threaded; the reference count is plain. Each live
// object holds one module count.

#include <windows.h>
#include <ocidl.h>

#include <memory>

#include "component/ConnectionPoint.h"
#include "component/Module.h"
#include "component/quorvan.h"
#include "core/EngineCore.h"

namespace quorvan::component {

class EngineObject final : public IEngine, public ISupportErrorInfo,
                           public IConnectionPointContainer {
 public:
  // The class object's CreateInstance: `outer` non-null aggregates (then
  // `iid` must be IID_IUnknown).
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

  // IUnknown (delegating).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

  // IDispatch.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argError) override;

  // IEngine.
  HRESULT STDMETHODCALLTYPE init(VARIANT_BOOL fLoad) override;
  HRESULT STDMETHODCALLTYPE index() override;
  HRESULT STDMETHODCALLTYPE InitSearch(BSTR szWords, VARIANT_BOOL* fAllWordsFound) override;
  HRESULT STDMETHODCALLTYPE ExecuteSearch(LONG* plResultSize) override;
  HRESULT STDMETHODCALLTYPE GetWrongSearchWord(BSTR* szWord) override;
  HRESULT STDMETHODCALLTYPE InitSearchEx(BSTR szWords, BSTR szWhere, LONG lDistance,
                                         LONG bMaxDistance, INT nOp, INT nDays,
                                         LONG* nStatus) override;
  HRESULT STDMETHODCALLTYPE CreateHTMLString(INT nPageNo, BSTR* szOutput) override;

  // ISupportErrorInfo.
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

  // IConnectionPointContainer.
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

 private:
  // The non-delegating IUnknown: the object's identity and reference count.
  class Inner final : public IUnknown {
   public:
    explicit Inner(EngineObject* self) : self_(self) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++self_->refs_; }
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    EngineObject* self_;
  };

  EngineObject(IUnknown* outer, std::unique_ptr<EngineCore> core);
  ~EngineObject();

  // First member, so it is released last: no code of the library runs after
  // the count that lets it be unloaded has dropped.
  ModuleCount moduleCount_;
  Inner inner_{this};
  IUnknown* outer_;
  ULONG refs_ = 0;
  std::unique_ptr<EngineCore> core_;
  ConnectionPoint events_;
};

}  // namespace quorvan::component
