#include "component/control/InPlaceObject.h"

namespace quorvan::component::control {

HRESULT InPlaceObject::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = nullptr;
  return E_FAIL;  // windowless: the container's window is the only one
}

HRESULT InPlaceObject::InPlaceDeactivate() {
  state_.DeactivateInPlace();
  return S_OK;
}

HRESULT InPlaceObject::SetObjectRects(LPCRECT position, LPCRECT) {
  if (position == nullptr) return E_POINTER;
  state_.position = *position;
  return S_OK;
}

HRESULT InPlaceObject::OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) {
  if (result != nullptr) *result = 0;
  return S_FALSE;  // not handled: the container does its default
}

HRESULT InPlaceObject::GetDropTarget(IDropTarget** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace quorvan::component::control
