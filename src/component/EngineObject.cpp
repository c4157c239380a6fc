/*
 * Implements the Engine class. Create builds an EngineCore and wraps it in an aggregatable object.
 * Each IEngine method checks its out pointer and presets the out value. It then converts BSTR
 * arguments through AnsiArgument and calls the core inside QUORVAN_COM_GUARD, handing the core's
 * Result back as the HRESULT. The single events_ connection point is both the container's only
 * point and the sink list that index passes to the dialog for progress events.
 */
#include "component/EngineObject.h"

#include <new>

#include "app/IndexDialog.h"
#include "app/SearchStatus.h"
#include "component/ComGuard.h"
#include "component/ComText.h"
#include "component/IndexDialogWindow.h"

namespace quorvan::component {

HRESULT EngineObject::Create(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // An outer object may ask only for IUnknown, the inner non-delegating one it must hold.
  if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  std::unique_ptr<EngineCore> core;
  // Any exception while building the core is answered as E_OUTOFMEMORY.
  try {
    core = std::make_unique<EngineCore>();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  auto* object = new (std::nothrow) EngineObject(outer, std::move(core));
  if (object == nullptr) return E_OUTOFMEMORY;
  return Hand(object, iid, out);
}

EngineObject::EngineObject(IUnknown* outer, std::unique_ptr<EngineCore> core)
    : AggregatableDispatch(outer), core_(std::move(core)), events_(this, DIID__IEngineEvents) {}

EngineObject::~EngineObject() {
  // Sinks are released while the core still exists, and only then is the core destroyed.
  events_.DisconnectAll();
  core_.reset();
}

IUnknown* EngineObject::Find(REFIID iid) {
  // IDispatch is answered with the IEngine pointer, since IEngine serves the dispatch calls.
  if (IsEqualIID(iid, IID_IEngine) || IsEqualIID(iid, IID_IDispatch))
    return static_cast<IEngine*>(this);
  if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ISupportErrorInfo*>(this);
  if (IsEqualIID(iid, IID_IConnectionPointContainer))
    return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT EngineObject::init(VARIANT_BOOL fLoad) {
  // Any true value opens the catalog for searching: languages whose true is 1
  // must not wipe the catalog they meant to open. Only 0 builds afresh.
  QUORVAN_COM_GUARD(return core_->Init(fLoad != VARIANT_FALSE);)
}

HRESULT EngineObject::index() { QUORVAN_COM_GUARD(return ShowIndexDialogWindow(*core_, &events_);) }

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
  // The core's word is measured as a terminated string, so it must not be null.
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
    const Result r =
        core_->InitSearchEx(words.get(), where.get(), static_cast<std::uint32_t>(lDistance),
                            bMaxDistance != 0, nOp, nDays);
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

HRESULT EngineObject::EnumConnectionPoints(IEnumConnectionPoints** out) {
  // The array is built on each call over the single point, so both container methods see exactly
  // events_.
  ConnectionPoint* points[] = {&events_};
  return EnumPoints(points, 1, out);
}

HRESULT EngineObject::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  ConnectionPoint* points[] = {&events_};
  return FindPoint(points, 1, iid, out);
}

}  // namespace quorvan::component
