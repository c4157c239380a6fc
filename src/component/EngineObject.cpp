#include "component/EngineObject.h"

#include <new>

#include "app/IndexDialog.h"
#include "app/SearchStatus.h"
#include "component/ComGuard.h"
#include "component/ComText.h"
#include "component/IndexDialogWindow.h"
#include "component/TypeLibrary.h"

namespace quorvan::component {

HRESULT EngineObject::Create(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  std::unique_ptr<EngineCore> core;
  try {
    core = std::make_unique<EngineCore>();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  auto* object = new (std::nothrow) EngineObject(outer, std::move(core));
  if (object == nullptr) return E_OUTOFMEMORY;
  // Hold the object while asking, so a refused interface destroys it.
  object->inner_.AddRef();
  const HRESULT hr = object->inner_.QueryInterface(iid, out);
  object->inner_.Release();
  return hr;
}

EngineObject::EngineObject(IUnknown* outer, std::unique_ptr<EngineCore> core)
    : outer_(outer != nullptr ? outer : &inner_),
      core_(std::move(core)),
      events_(this, DIID__IEngineEvents) {}

EngineObject::~EngineObject() {
  events_.DisconnectAll();
  core_.reset();
}

HRESULT EngineObject::Inner::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
  } else if (IsEqualIID(iid, IID_IEngine) || IsEqualIID(iid, IID_IDispatch)) {
    *out = static_cast<IEngine*>(self_);
  } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
    *out = static_cast<ISupportErrorInfo*>(self_);
  } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
    *out = static_cast<IConnectionPointContainer*>(self_);
  } else {
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*out)->AddRef();
  return S_OK;
}

ULONG EngineObject::Inner::Release() {
  const ULONG left = --self_->refs_;
  if (left == 0) {
    self_->refs_ = 1;  // guards against a release re-entering during destruction
    delete self_;
  }
  return left;
}

HRESULT EngineObject::QueryInterface(REFIID iid, void** out) {
  return outer_->QueryInterface(iid, out);
}

HRESULT EngineObject::GetTypeInfoCount(UINT* count) {
  return DispatchHelper::GetTypeInfoCount(count);
}

HRESULT EngineObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  return DispatchHelper::GetTypeInfo(IID_IEngine, index, info);
}

HRESULT EngineObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                    DISPID* ids) {
  return DispatchHelper::GetIDsOfNames(IID_IEngine, riid, names, count, ids);
}

HRESULT EngineObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  return DispatchHelper::Invoke(IID_IEngine, static_cast<IEngine*>(this), id, riid, flags,
                                params, result, exception, argError);
}

HRESULT EngineObject::init(VARIANT_BOOL fLoad) {
  // Any true value opens the catalog for searching: languages whose true is 1
  // must not wipe the catalog they meant to open. Only 0 builds afresh.
  QUORVAN_COM_GUARD(return core_->Init(fLoad != VARIANT_FALSE);)
}

HRESULT EngineObject::index() {
  QUORVAN_COM_GUARD(return ShowIndexDialogWindow(*core_, &events_);)
}

HRESULT EngineObject::InitSearch(BSTR szWords, VARIANT_BOOL* fAllWordsFound) {
  if (fAllWordsFound == nullptr) return E_POINTER;
  *fAllWordsFound = VARIANT_FALSE;
  QUORVAN_COM_GUARD({
    AnsiArgument words;
    const HRESULT converted = words.Convert(szWords);
    if (FAILED(converted)) return converted;
    const Result r = core_->InitSearch(words.get());
    *fAllWordsFound = result::Failed(r) ? VARIANT_FALSE : VARIANT_TRUE;
    return r;
  })
}

HRESULT EngineObject::ExecuteSearch(LONG* plResultSize) {
  if (plResultSize == nullptr) return E_POINTER;
  *plResultSize = 0;
  QUORVAN_COM_GUARD({
    const Result r = core_->ExecuteSearch();
    if (!result::Failed(r)) *plResultSize = static_cast<LONG>(core_->hitCount());
    return r;
  })
}

HRESULT EngineObject::GetWrongSearchWord(BSTR* szWord) {
  if (szWord == nullptr) return S_OK;
  const char* word = core_->wrongSearchWord();
  return AnsiToBstr(word, std::char_traits<char>::length(word), szWord);
}

HRESULT EngineObject::InitSearchEx(BSTR szWords, BSTR szWhere, LONG lDistance, LONG bMaxDistance,
                                   INT nOp, INT nDays, LONG* nStatus) {
  if (nStatus == nullptr) return E_POINTER;
  *nStatus = SearchStatus(E_OUTOFMEMORY);
  QUORVAN_COM_GUARD({
    AnsiArgument words;
    AnsiArgument where;
    HRESULT converted = words.Convert(szWords);
    if (SUCCEEDED(converted)) converted = where.Convert(szWhere);
    if (FAILED(converted)) return converted;
    const Result r = core_->InitSearchEx(words.get(), where.get(),
                                         static_cast<std::uint32_t>(lDistance), bMaxDistance != 0,
                                         nOp, nDays);
    *nStatus = SearchStatus(r);
    return r;
  })
}

HRESULT EngineObject::CreateHTMLString(INT nPageNo, BSTR* szOutput) {
  if (szOutput == nullptr) return E_POINTER;
  *szOutput = nullptr;
  QUORVAN_COM_GUARD({
    const std::string page = core_->CreatePageText(nPageNo);
    // A rendered page is never empty; the engine answers an empty text only
    // when it ran out of memory while building the page.
    if (page.empty()) return E_OUTOFMEMORY;
    return AnsiToBstr(page.data(), page.size(), szOutput);
  })
}

HRESULT EngineObject::InterfaceSupportsErrorInfo(REFIID iid) {
  return IsEqualIID(iid, IID_IEngine) ? S_OK : S_FALSE;
}

HRESULT EngineObject::EnumConnectionPoints(IEnumConnectionPoints** out) {
  ConnectionPoint* points[] = {&events_};
  return EnumPoints(points, 1, out);
}

HRESULT EngineObject::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  ConnectionPoint* points[] = {&events_};
  return FindPoint(points, 1, iid, out);
}

}  // namespace quorvan::component
