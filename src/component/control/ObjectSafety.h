#pragma once
// IObjectSafety of the Scripting control. The control lets its page's
// script start programs (EditDocument) and rewrite the settings file, so it
// declares itself safe for scripting and for initialisation (options 1 and
// 2) only when the page that hosts it was loaded from this computer: a
// "file:" address of no other host. For any other page, and while it has
// no client site to ask, it reports no options and refuses to enable any
// (E_FAIL). Script hosts that are no web page do not ask.
//
// The page's address comes from the client site: first the document of its
// container (IHTMLDocument2::get_URL), else the display name of the
// container's moniker. The decision is made at every call, from the site
// the control has at that moment.

#include <windows.h>
#include <objsafe.h>

#include <string>

#include "component/control/Part.h"

namespace quorvan::component::control {

inline constexpr DWORD kSafeOptions =
    INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

// The address of the page that hosts `site`; empty when it cannot be learned.
std::wstring HostPageAddress(IOleClientSite* site);

class ObjectSafety final : public Part<IObjectSafety> {
 public:
  using Part::Part;

  HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID iid, DWORD* supported,
                                                      DWORD* enabled) override;
  HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID iid, DWORD mask,
                                                      DWORD enabled) override;

 private:
  bool HostIsLocalPage() const;
};

}  // namespace quorvan::component::control
