/*
 * Implements the container-facing object and control calls on the shared ControlState. The client
 * site, extent, dirty flag and OLE advise holder all live in that state, so the other parts see
 * each change. DoVerb and Close drive in-place activation through ControlState's ActivateInPlace
 * and DeactivateInPlace. SetExtent marks the state dirty and notifies the view sink, and Advise
 * creates the advise holder on first use.
 */
#include "component/control/OleObject.h"

#include <olectl.h>

namespace quorvan::component::control {

HRESULT OleObject::SetClientSite(IOleClientSite* site) {
  state_.SetClientSite(site);
  return S_OK;
}

HRESULT OleObject::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = state_.clientSite;
  // The caller receives its own reference; with no site it gets null and still S_OK.
  if (*site != nullptr) (*site)->AddRef();
  return S_OK;
}

HRESULT OleObject::Close(DWORD) {
  // Nothing to save: the container saves the extent through IPersist*.
  state_.DeactivateInPlace();
  // Sinks are told of the close only if some Advise has already created the holder.
  if (state_.oleAdvise != nullptr) state_.oleAdvise->SendOnClose();
  return S_OK;
}

HRESULT OleObject::GetMoniker(DWORD, DWORD, IMoniker** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObject::GetClipboardData(DWORD, IDataObject** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObject::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND,
                          LPCRECT position) {
  // A container that calls DoVerb before SetClientSite has its active site adopted, so
  // ActivateInPlace has a site to work with; a site already held is not replaced.
  if (state_.clientSite == nullptr && activeSite != nullptr) state_.SetClientSite(activeSite);
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE: {
      const HRESULT hr = state_.ActivateInPlace();
      // The rectangle is recorded only after activation succeeds, which includes the S_OK returned
      // when there is no client site.
      if (SUCCEEDED(hr) && position != nullptr) state_.position = *position;
      return hr;
    }
    case OLEIVERB_HIDE: state_.DeactivateInPlace(); return S_OK;
    case OLEIVERB_OPEN:
    case OLEIVERB_PROPERTIES:
      // No window of its own to open and no property pages.
      return OLEOBJ_S_CANNOT_DOVERB_NOW;
    default:
      if (verb > 0) {
        // An unknown positive verb acts as the primary verb.
        const HRESULT hr = state_.ActivateInPlace();
        // An activation failure is returned as is; otherwise OLEOBJ_S_INVALIDVERB reports that the
        // verb was not recognised. This path does not record the position.
        return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
      }
      // Zero and the negative verbs not handled above are refused.
      return E_NOTIMPL;
  }
}

HRESULT OleObject::EnumVerbs(IEnumOLEVERB** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The verb list comes from the registry entries for this class; the output is cleared first, so
  // a failure leaves null.
  return OleRegEnumVerbs(clsid_, out);
}

HRESULT OleObject::GetUserClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT OleObject::GetUserType(DWORD form, LPOLESTR* type) {
  if (type == nullptr) return E_POINTER;
  *type = nullptr;
  return OleRegGetUserType(clsid_, form, type);
}

HRESULT OleObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // Negative sizes are refused, while zero is allowed.
  if (size->cx < 0 || size->cy < 0) return E_INVALIDARG;
  // An equal size changes nothing: it sets no dirty flag and sends no view notification. Setting
  // 5080 by 5080 on a fresh control is therefore a no-op.
  if (size->cx != state_.extent.cx || size->cy != state_.extent.cy) {
    state_.extent = *size;
    state_.dirty = true;
    state_.ViewChanged();
  }
  return S_OK;
}

HRESULT OleObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = state_.extent;
  return S_OK;
}

HRESULT OleObject::Advise(IAdviseSink* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (state_.oleAdvise == nullptr) {
    // The holder is kept in the shared state so that Close can reach it later.
    const HRESULT hr = CreateOleAdviseHolder(&state_.oleAdvise);
    if (FAILED(hr)) return hr;
  }
  return state_.oleAdvise->Advise(sink, cookie);
}

HRESULT OleObject::Unadvise(DWORD cookie) {
  // Unadvise before any Advise has no connection to remove.
  if (state_.oleAdvise == nullptr) return OLE_E_NOCONNECTION;
  return state_.oleAdvise->Unadvise(cookie);
}

HRESULT OleObject::EnumAdvise(IEnumSTATDATA** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (state_.oleAdvise == nullptr) return S_OK;  // no connections: no enumerator
  return state_.oleAdvise->EnumAdvise(out);
}

HRESULT OleObject::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? kMiscStatus : 0;
  return S_OK;
}

HRESULT OleObject::GetControlInfo(CONTROLINFO* info) {
  if (info == nullptr) return E_POINTER;
  // No mnemonics: no accelerator table, and Enter and Esc are not ours.
  info->cb = sizeof *info;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

}  // namespace quorvan::component::control
