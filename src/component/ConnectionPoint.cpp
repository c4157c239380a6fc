/*
 * Implements IConnectionPoint for one outgoing interface over a vector of CONNECTDATA entries.
 * Advise adds entries, and Unadvise and DisconnectAll remove them, while AddRef and Release go to
 * the owning container. ForEachSink and FireLong call out over a held snapshot of the sinks, so a
 * callback may advise or unadvise without disturbing the round. EnumPoints and FindPoint give an
 * owning object its IConnectionPointContainer methods over a fixed array of points.
 */
#include "component/ConnectionPoint.h"

#include <new>

#include "component/Enumerator.h"

namespace quorvan::component {

// Returns the reference kept for each sink that is still connected.
ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (out == nullptr) return E_POINTER;
  container_->AddRef();
  *out = container_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  IUnknown* events = nullptr;
  // The reference this QueryInterface takes is the one the entry keeps.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&events))) || events == nullptr) {
    return CONNECT_E_CANNOTCONNECT;
  }
  try {
    sinks_.push_back(CONNECTDATA{events, nextCookie_});
  } catch (const std::bad_alloc&) {
    // The entry was never stored, so the reference just taken is handed back here.
    events->Release();
    return E_OUTOFMEMORY;
  }
  *cookie = nextCookie_++;
  if (nextCookie_ == 0) nextCookie_ = 1;  // 0 is never a valid cookie
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->dwCookie == cookie) {
      IUnknown* sink = it->pUnk;
      // Erased before the release, so a reentrant call already finds the list without this sink.
      sinks_.erase(it);
      sink->Release();  // last: the sink's release may call back into us
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** out) {
  if (out == nullptr) return E_POINTER;
  // The enumerator copies the entries and takes its own reference to each, so later Advise or
  // Unadvise calls leave an enumeration unchanged.
  return Enumerator<IEnumConnections, CONNECTDATA>::Create(IID_IEnumConnections, sinks_, 0, out);
}

void ConnectionPoint::ForEachSink(const std::function<void(IUnknown*)>& call) {
  std::vector<IUnknown*> round;
  try {
    round.reserve(sinks_.size());
    for (const CONNECTDATA& s : sinks_) round.push_back(s.pUnk);
  } catch (const std::bad_alloc&) {
    return;  // progress notifications are dropped rather than failing the caller
  }
  // Every sink is AddRef'd before the first call, so one unadvised by an earlier callback stays
  // valid until its own turn.
  for (IUnknown* s : round) s->AddRef();
  for (IUnknown* s : round) {
    call(s);
    s->Release();
  }
}

void ConnectionPoint::FireLong(DISPID id, LONG value) {
  // Sinks without IDispatch are skipped, and Invoke's result is ignored.
  ForEachSink([&](IUnknown* sink) {
    IDispatch* dispatch = nullptr;
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
        dispatch == nullptr) {
      return;
    }
    VARIANTARG arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = value;
    // One positional VT_I4 argument and no named arguments.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr);
    dispatch->Release();
  });
}

void ConnectionPoint::DisconnectAll() {
  std::vector<CONNECTDATA> gone;
  // The member is emptied before any release, so a sink whose release calls back in sees no
  // connections.
  gone.swap(sinks_);
  for (CONNECTDATA& s : gone) s.pUnk->Release();
}

HRESULT EnumPoints(ConnectionPoint* const* points, std::size_t count, IEnumConnectionPoints** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  std::vector<IConnectionPoint*> items;
  try {
    // Copied into an IConnectionPoint* vector, the item type the enumerator holds; its AddRef on
    // each point goes to that point's container.
    for (std::size_t i = 0; i < count; ++i) items.push_back(points[i]);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return Enumerator<IEnumConnectionPoints, IConnectionPoint*>::Create(IID_IEnumConnectionPoints,
                                                                      items, 0, out);
}

HRESULT FindPoint(ConnectionPoint* const* points, std::size_t count, REFIID iid,
                  IConnectionPoint** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    // The first point with a matching interface wins; its AddRef raises the container's count.
    if (IsEqualIID(points[i]->iid(), iid)) {
      points[i]->AddRef();
      *out = points[i];
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace quorvan::component
