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
// Its identity (aggregation, IDispatch, ISupportErrorInfo, the module count)
// is AggregatableDispatch's.
//
// Thread notes: apartment-threaded; the reference count is plain. Each live
// object holds one module count.

#include <windows.h>
#include <ocidl.h>

#include <memory>

#include "component/AggregatableDispatch.h"
#include "component/ConnectionPoint.h"
#include "component/quorvan.h"
#include "core/EngineCore.h"

namespace quorvan::component {

class EngineObject final
    : public AggregatableDispatch<EngineObject, IEngine, IID_IEngine, IConnectionPointContainer> {
 public:
  // The class object's CreateInstance: `outer` non-null aggregates (then
  // `iid` must be IID_IUnknown).
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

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

  // IConnectionPointContainer.
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

 private:
  friend AggregatableDispatch;

  EngineObject(IUnknown* outer, std::unique_ptr<EngineCore> core);
  ~EngineObject() override;
  // The interface of this object named `iid`, or null.
  IUnknown* Find(REFIID iid);

  std::unique_ptr<EngineCore> core_;
  ConnectionPoint events_;
};

}  // namespace quorvan::component
