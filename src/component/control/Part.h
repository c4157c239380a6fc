#pragma once
// The base of each interface part of the Scripting control: a small object
// embedded in the control that implements one or a few related interfaces
// and delegates IUnknown to the control's controlling unknown, so that all
// parts share one identity and one reference count.

#include <windows.h>
#include <unknwn.h>

#include "component/control/ControlState.h"

namespace quorvan::component::control {

template <class... Interfaces>
class Part : public Interfaces... {
 public:
  // `state` (the owning control's) must outlive the part.
  explicit Part(ControlState& state) : state_(state) {}
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return state_.outer->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return state_.outer->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return state_.outer->Release(); }

 protected:
  ~Part() = default;
  ControlState& state_;
};

}  // namespace quorvan::component::control
