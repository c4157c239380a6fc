/*
 * Draws the control's design-time picture and answers the view queries from the shared extent and
 * in-place state. DrawControl is the one drawing routine, and DataObject::GetData also uses it for
 * the metafile; ViewObject::Draw only picks the rectangle and delegates to it. The view's advise
 * sink is kept in ControlState through SetViewSink. The extent, rectangle and hit-test queries
 * accept only the content aspect.
 */
#include "component/control/ViewObject.h"

namespace quorvan::component::control {
namespace {

constexpr char kCaption[] = "Quorvan Scripting Object";

}  // namespace

void DrawControl(HDC dc, const RECT& bounds) {
  // Rectangle outlines with the device context's current pen and fills with its current brush,
  // both chosen by the caller.
  Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  // With centre and baseline alignment the caption sits at the middle of the bounds; bounds of
  // 0,0,5080,5080 put it at 2540,2540.
  const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  TextOutA(dc, (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2, kCaption,
           static_cast<int>(sizeof kCaption - 1));
  // The old alignment is restored only when SetTextAlign reported one.
  if (oldAlign != GDI_ERROR) SetTextAlign(dc, oldAlign);
}

HRESULT ViewObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds,
                         LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  // The opaque and transparent aspects are drawn exactly like the content aspect.
  if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_OPAQUE && aspect != DVASPECT_TRANSPARENT) {
    return DV_E_DVASPECT;
  }
  if (dc == nullptr) return E_INVALIDARG;
  RECT area;
  // Given bounds win; without them, only a windowless in-place object can fall back to the
  // position its container gave it.
  if (bounds != nullptr) {
    area = {bounds->left, bounds->top, bounds->right, bounds->bottom};
  } else if (state_.inPlaceSite != nullptr && state_.windowless) {
    area = state_.position;  // a windowless object draws where the container put it
  } else {
    return E_INVALIDARG;
  }
  DrawControl(dc, area);
  return S_OK;
}

HRESULT ViewObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // S_FALSE with a null palette tells the caller that no palette is needed.
  return S_FALSE;  // no particular colours
}

HRESULT ViewObject::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  // A null sink releases the current one.
  state_.SetViewSink(sink, aspects, flags);
  return S_OK;
}

HRESULT ViewObject::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  // Each output is optional, and a returned sink carries its own reference.
  if (aspects != nullptr) *aspects = state_.viewAspects;
  if (flags != nullptr) *flags = state_.viewFlags;
  if (sink != nullptr) {
    *sink = state_.viewSink;
    if (*sink != nullptr) (*sink)->AddRef();
  }
  return S_OK;
}

HRESULT ViewObject::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = state_.extent;
  return S_OK;
}

HRESULT ViewObject::GetRect(DWORD aspect, LPRECTL rect) {
  if (rect == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // The picture covers exactly the extent.
  *rect = {0, 0, state_.extent.cx, state_.extent.cy};
  return S_OK;
}

HRESULT ViewObject::GetViewStatus(DWORD* status) {
  if (status == nullptr) return E_POINTER;
  // The rectangle fills the whole area with the container's brush.
  *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
  return S_OK;
}

HRESULT ViewObject::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT point, LONG, DWORD* result) {
  if (bounds == nullptr || result == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *result = PtInRect(bounds, point) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

HRESULT ViewObject::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT rect, LONG, DWORD* result) {
  if (bounds == nullptr || rect == nullptr || result == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  RECT common;
  *result = IntersectRect(&common, bounds, rect) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

}  // namespace quorvan::component::control
