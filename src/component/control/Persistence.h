#pragma once
// IPersistStreamInit and IPersistStorage (with IPersist) of the Scripting
// control. The only persisted properties are the extent, "_cx" and "_cy".
// Stream layout, little-endian: u32 format version (1), u32 cx, u32 cy
// (HIMETRIC). A storage holds that stream as "Contents". Loading accepts any
// version and refuses a stream shorter than the three fields.

#include "component/control/Part.h"

namespace quorvan::component::control {

class Persistence final : public Part<IPersistStreamInit, IPersistStorage> {
 public:
  // `state` and `clsid` (a static identifier) must outlive the part.
  Persistence(ControlState& state, const CLSID& clsid) : Part(state), clsid_(clsid) {}

  // IPersist (both interfaces).
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override { return state_.dirty ? S_OK : S_FALSE; }

  // IPersistStreamInit.
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;

  // IPersistStorage.
  HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override { return S_OK; }

 private:
  const CLSID& clsid_;
};

}  // namespace quorvan::component::control
