/*
 * Implements quick activation, the metafile data object and class information on the shared
 * ControlState. QuickActivate does in one call what SetClientSite, IViewObject::SetAdvise and a
 * property-notify Advise would do separately. GetData renders, through DrawControl, the same
 * picture that ViewObject draws, into a metafile sized to the extent. ClassInfo returns the type
 * information and the default source IID it was built with, and reports no property pages.
 */
#include "component/control/SmallParts.h"

#include "component/TypeLibrary.h"
#include "component/control/ViewObject.h"

namespace quorvan::component::control {
namespace {

// Only a metafile picture of the content aspect is offered. The tymed test is a bit test because a
// caller may allow several media at once.
bool IsPictureFormat(const FORMATETC& f) {
  return f.cfFormat == CF_METAFILEPICT && (f.tymed & TYMED_MFPICT) != 0 &&
         f.dwAspect == DVASPECT_CONTENT;
}

}  // namespace

HRESULT QuickActivation::QuickActivate(QACONTAINER* container, QACONTROL* control) {
  if (container == nullptr || control == nullptr) return E_POINTER;
  // Structures smaller than the ones known here are refused; a larger one is accepted and keeps
  // its cbSize.
  if (container->cbSize < sizeof(QACONTAINER) || control->cbSize < sizeof(QACONTROL)) {
    return E_INVALIDARG;
  }
  // The container's site replaces any current one, and a null site only releases it.
  state_.SetClientSite(container->pClientSite);
  if (container->pAdviseSink != nullptr) {
    // The view sink is registered for the content aspect with no advise flags.
    state_.SetViewSink(container->pAdviseSink, DVASPECT_CONTENT, 0);
  }
  const ULONG size = control->cbSize;
  *control = QACONTROL{};
  control->cbSize = size;
  control->dwMiscStatus = kMiscStatus;
  control->dwViewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
  if (container->pPropertyNotifySink != nullptr) {
    // The cookie goes straight into the structure, ready for the container's later Unadvise.
    propertyNotify_.Advise(container->pPropertyNotifySink, &control->dwPropNotifyCookie);
  }
  return S_OK;
}

HRESULT QuickActivation::SetContentExtent(LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  if (size->cx < 0 || size->cy < 0) return E_INVALIDARG;
  // Unlike OleObject::SetExtent, this always marks the state dirty, even for an equal size, and
  // sends no view change.
  state_.extent = *size;
  state_.dirty = true;
  return S_OK;
}

HRESULT QuickActivation::GetContentExtent(LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  *size = state_.extent;
  return S_OK;
}

HRESULT DataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_POINTER;
  if (!IsPictureFormat(*format)) return DV_E_FORMATETC;
  // The picture in HIMETRIC units, the size of the extent.
  const SIZEL extent = state_.extent;
  // A null file name makes a metafile in memory.
  HDC dc = CreateMetaFileW(nullptr);
  if (dc == nullptr) return E_OUTOFMEMORY;
  SetWindowOrgEx(dc, 0, 0, nullptr);
  // With the window extent equal to the HIMETRIC extent, the rectangle drawn from 0,0 fills the
  // whole picture, and MM_ANISOTROPIC lets the reader scale it to xExt by yExt.
  SetWindowExtEx(dc, extent.cx, extent.cy, nullptr);
  DrawControl(dc, RECT{0, 0, extent.cx, extent.cy});
  HMETAFILE metafile = CloseMetaFile(dc);
  if (metafile == nullptr) return E_OUTOFMEMORY;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* picture = block != nullptr ? static_cast<METAFILEPICT*>(GlobalLock(block)) : nullptr;
  // Each failure frees whatever was made so far; the metafile passes to the caller only on
  // success, through hMF.
  if (picture == nullptr) {
    if (block != nullptr) GlobalFree(block);
    DeleteMetaFile(metafile);
    return E_OUTOFMEMORY;
  }
  picture->mm = MM_ANISOTROPIC;
  picture->xExt = extent.cx;
  picture->yExt = extent.cy;
  picture->hMF = metafile;
  GlobalUnlock(block);
  medium->tymed = TYMED_MFPICT;
  medium->hMetaFilePict = block;
  // A null pUnkForRelease means the caller frees the medium itself with ReleaseStgMedium.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT DataObject::QueryGetData(FORMATETC* format) {
  if (format == nullptr) return E_POINTER;
  return IsPictureFormat(*format) ? S_OK : DV_E_FORMATETC;
}

HRESULT DataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out == nullptr) return E_POINTER;
  out->ptd = nullptr;
  // Only ptd is cleared, and DATA_S_SAMEFORMATETC tells the caller to use the format it passed in.
  return DATA_S_SAMEFORMATETC;
}

HRESULT DataObject::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return E_NOTIMPL;
}

HRESULT DataObject::DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* cookie) {
  if (format == nullptr || sink == nullptr || cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (state_.dataAdvise == nullptr) {
    const HRESULT hr = CreateDataAdviseHolder(&state_.dataAdvise);
    if (FAILED(hr)) return hr;
  }
  // The holder gets this object so that it can call GetData when a connection asks for data at
  // once.
  return state_.dataAdvise->Advise(this, format, flags, sink, cookie);
}

HRESULT DataObject::DUnadvise(DWORD cookie) {
  if (state_.dataAdvise == nullptr) return OLE_E_NOCONNECTION;
  return state_.dataAdvise->Unadvise(cookie);
}

HRESULT DataObject::EnumDAdvise(IEnumSTATDATA** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (state_.dataAdvise == nullptr) return S_OK;  // no connections: no enumerator
  return state_.dataAdvise->EnumAdvise(out);
}

HRESULT ClassInfo::GetClassInfo(ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  return TypeLibrary::TypeInfoOf(clsid_, info);
}

HRESULT ClassInfo::GetGUID(DWORD kind, GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  // Only the default source kind is answered; any other kind gets GUID_NULL and E_INVALIDARG.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = defaultSource_;
  return S_OK;
}

HRESULT ClassInfo::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  // An empty counted array with a null pointer leaves the caller nothing to free.
  pages->cElems = 0;
  pages->pElems = nullptr;
  return S_OK;
}

}  // namespace quorvan::component::control
