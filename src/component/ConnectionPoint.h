#pragma once
// One connection point of a connectable object: the list of sinks connected
// for one outgoing interface. It lives inside its object and shares the
// object's reference count (AddRef and Release go to the container), so a
// client holding the connection point keeps the object alive.
//
// Advise accepts a sink that answers QueryInterface for the outgoing
// interface (else CONNECT_E_CANNOTCONNECT) and keeps that interface with one
// reference until Unadvise or the object's end. Used by both component
// classes: Engine's _IEngineEvents and the Scripting control's
// IPropertyNotifySink.
//
// Thread notes: apartment-threaded like its object; no locking.

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <vector>

namespace quorvan::component {

class ConnectionPoint final : public IConnectionPoint {
 public:
  // `container` (the object that owns this point; not AddRef'd) must outlive it.
  ConnectionPoint(IConnectionPointContainer* container, const IID& iid)
      : container_(container), iid_(iid) {}
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return container_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return container_->Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override;

  const IID& iid() const { return iid_; }
  // Calls `call` on every sink connected now. Sinks that connect or
  // disconnect during the calls do not disturb the round: each sink is held
  // for the length of its call.
  void ForEachSink(const std::function<void(IUnknown*)>& call);
  // Invokes method `id` with one long argument on every connected dispatch
  // sink; a sink's failure is ignored.
  void FireLong(DISPID id, LONG value);
  // Releases every sink (at the object's end).
  void DisconnectAll();

 private:
  IConnectionPointContainer* container_;
  const IID iid_;
  std::vector<CONNECTDATA> sinks_;
  DWORD nextCookie_ = 1;
};

// IConnectionPointContainer's two methods over a fixed set of connection
// points, for objects that embed their connection points.
HRESULT EnumPoints(ConnectionPoint* const* points, std::size_t count, IEnumConnectionPoints** out);
HRESULT FindPoint(ConnectionPoint* const* points, std::size_t count, REFIID iid,
                  IConnectionPoint** out);

}  // namespace quorvan::component
