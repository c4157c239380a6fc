#pragma once
// What the Scripting control's OLE interfaces share: the controlling
// unknown, the client site, the extent, the view's advise sink and the
// in-place state. Each interface part (OleObject, InPlaceObject, ViewObject,
// Persistence, ...) works on this one state, so a change made through one
// interface is seen through all.
//
// In-place activation is windowless: the control is invisible at run time
// and has nothing to show in a window of its own. A site that cannot host
// windowless objects still gets the control in-place active, without a
// window; containers then draw it through IViewObject in their design view.
//
// Thread notes: apartment-threaded like the control; no locking.

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

namespace quorvan::component::control {

// The OLE miscellaneous-status flags of the control's content: set client
// site first, invisible at run time, activate when visible, inside-out,
// can't link inside, recompose on resize.
inline constexpr DWORD kMiscStatus = 0x20591;

// The initial extent in HIMETRIC units (2 by 2 inches).
inline constexpr LONG kDefaultExtent = 5080;

class ControlState {
 public:
  explicit ControlState(IUnknown* outer) : outer(outer) {}
  ~ControlState();
  ControlState(const ControlState&) = delete;
  ControlState& operator=(const ControlState&) = delete;

  // Keeps `site` (one reference); null releases the current one.
  void SetClientSite(IOleClientSite* site);
  // Activates in place (windowless where the site allows it). S_OK without a
  // client site (nothing to activate in); E_FAIL when the site refuses.
  HRESULT ActivateInPlace();
  // Tells the in-place site that the control is no longer active in place.
  void DeactivateInPlace();
  // Keeps the view's advise sink (null releases it).
  void SetViewSink(IAdviseSink* sink, DWORD aspects, DWORD flags);
  // Tells the view's advise sink that the picture changed.
  void ViewChanged();

  IUnknown* const outer;  // the controlling unknown
  IOleClientSite* clientSite = nullptr;
  IOleAdviseHolder* oleAdvise = nullptr;    // made at the first IOleObject::Advise
  IDataAdviseHolder* dataAdvise = nullptr;  // made at the first IDataObject::DAdvise
  IAdviseSink* viewSink = nullptr;
  DWORD viewAspects = 0;
  DWORD viewFlags = 0;
  SIZEL extent{kDefaultExtent, kDefaultExtent};
  bool dirty = false;
  IOleInPlaceSite* inPlaceSite = nullptr;  // while in-place active
  bool windowless = false;
  RECT position{};  // the control's rectangle in the container, while active
};

}  // namespace quorvan::component::control
