/*
 * Holds the container-side pointers that every control part shares, together with the in-place
 * activation steps. A replaced pointer gets AddRef on the new value before Release on the old one.
 * ReleaseAndClear clears the member before releasing, so a Release that calls back into the state
 * finds it consistent. The destructor deactivates first, then drops the sinks and the client site.
 */
#include "component/control/ControlState.h"

namespace quorvan::component::control {
namespace {

template <class T>
void ReleaseAndClear(T*& p) {
  if (p != nullptr) {
    T* old = p;
    p = nullptr;
    old->Release();
  }
}

}  // namespace

ControlState::~ControlState() {
  DeactivateInPlace();
  ReleaseAndClear(viewSink);
  ReleaseAndClear(oleAdvise);
  ReleaseAndClear(dataAdvise);
  ReleaseAndClear(clientSite);
}

void ControlState::SetClientSite(IOleClientSite* site) {
  if (site != nullptr) site->AddRef();
  IOleClientSite* old = clientSite;
  clientSite = site;
  if (old != nullptr) old->Release();
}

HRESULT ControlState::ActivateInPlace() {
  // When the control is already active, or there is no client site yet, there is nothing to do,
  // and both cases count as success.
  if (inPlaceSite != nullptr) return S_OK;
  if (clientSite == nullptr) return S_OK;
  IOleInPlaceSiteWindowless* windowlessSite = nullptr;
  IOleInPlaceSite* site = nullptr;
  // A windowless site is used only if it agrees to windowless activation. Otherwise the code falls
  // back to a plain IOleInPlaceSite.
  if (SUCCEEDED(clientSite->QueryInterface(IID_IOleInPlaceSiteWindowless,
                                           reinterpret_cast<void**>(&windowlessSite))) &&
      windowlessSite != nullptr) {
    if (windowlessSite->CanWindowlessActivate() == S_OK) {
      site = windowlessSite;
    } else {
      windowlessSite->Release();
      windowlessSite = nullptr;
    }
  }
  if (site == nullptr &&
      (FAILED(clientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) ||
       site == nullptr)) {
    return E_FAIL;
  }
  if (site->CanInPlaceActivate() != S_OK) {
    site->Release();
    return E_FAIL;
  }
  HRESULT hr;
  if (windowlessSite != nullptr) {
    BOOL noRedraw = FALSE;
    hr = windowlessSite->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
  } else {
    hr = site->OnInPlaceActivate();
  }
  if (FAILED(hr)) {
    site->Release();
    return hr;
  }
  inPlaceSite = site;
  windowless = windowlessSite != nullptr;
  // Where the container put us: IViewObject::Draw without bounds uses it.
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = nullptr;
  RECT clip{};
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof info;
  // GetWindowContext writes position straight into the member, and a failure leaves position as it
  // was. The frame and document are not kept.
  if (SUCCEEDED(site->GetWindowContext(&frame, &document, &position, &clip, &info))) {
    if (frame != nullptr) frame->Release();
    if (document != nullptr) document->Release();
  }
  return S_OK;
}

void ControlState::DeactivateInPlace() {
  IOleInPlaceSite* site = inPlaceSite;
  if (site == nullptr) return;
  inPlaceSite = nullptr;
  IOleInPlaceSiteWindowless* windowlessSite = nullptr;
  // The windowless flag picks the deactivation call that matches how the site was activated.
  if (windowless &&
      SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteWindowless,
                                     reinterpret_cast<void**>(&windowlessSite))) &&
      windowlessSite != nullptr) {
    windowlessSite->OnInPlaceDeactivateEx(TRUE);
    windowlessSite->Release();
  } else {
    site->OnInPlaceDeactivate();
  }
  windowless = false;
  site->Release();
}

void ControlState::SetViewSink(IAdviseSink* sink, DWORD aspects, DWORD flags) {
  if (sink != nullptr) sink->AddRef();
  IAdviseSink* old = viewSink;
  viewSink = sink;
  viewAspects = aspects;
  viewFlags = flags;
  if (old != nullptr) old->Release();
}

void ControlState::ViewChanged() {
  if (viewSink == nullptr) return;
  IAdviseSink* sink = viewSink;
  // The extra reference keeps the sink alive if OnViewChange clears or replaces it.
  sink->AddRef();
  sink->OnViewChange(DVASPECT_CONTENT, -1);
  // An ADVF_ONLYONCE sink is dropped after one notice, unless it was already replaced during the
  // call.
  if ((viewFlags & ADVF_ONLYONCE) != 0 && viewSink == sink) SetViewSink(nullptr, 0, 0);
  sink->Release();
}

}  // namespace quorvan::component::control
