/*
 * Decides the control's IObjectSafety answers from the address of the hosting page, learned anew
 * from the current client site at each call. HostPageAddress asks the container's HTML document
 * for its URL first and falls back to the display name of the container's moniker. HostIsLocalPage
 * hands that address to IsLocalPageAddress, and both safety methods fail with E_FAIL unless it
 * accepts the page.
 */
#include "component/control/ObjectSafety.h"

#include <mshtml.h>

#include "component/PageAddress.h"

namespace quorvan::component::control {
namespace {

std::wstring DocumentAddress(IOleClientSite* site) {
  std::wstring address;
  IOleContainer* container = nullptr;
  // A failed or null container leaves the address empty, which sends HostPageAddress on to the
  // moniker.
  if (FAILED(site->GetContainer(&container)) || container == nullptr) return address;
  IHTMLDocument2* document = nullptr;
  if (SUCCEEDED(
          container->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) &&
      document != nullptr) {
    BSTR url = nullptr;
    if (SUCCEEDED(document->get_URL(&url)) && url != nullptr) {
      address.assign(url, SysStringLen(url));
    }
    // SysFreeString accepts null, so the URL is freed whether or not get_URL filled it.
    SysFreeString(url);
    document->Release();
  }
  container->Release();
  return address;
}

std::wstring MonikerAddress(IOleClientSite* site) {
  std::wstring address;
  IMoniker* moniker = nullptr;
  // OLEGETMONIKER_ONLYIFTHERE asks only for a moniker that already exists; without one the address
  // stays empty.
  if (FAILED(site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, &moniker)) ||
      moniker == nullptr) {
    return address;
  }
  IBindCtx* context = nullptr;
  if (SUCCEEDED(CreateBindCtx(0, &context))) {
    LPOLESTR name = nullptr;
    if (SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name != nullptr) {
      address = name;
    }
    CoTaskMemFree(name);
    context->Release();
  }
  moniker->Release();
  return address;
}

}  // namespace

std::wstring HostPageAddress(IOleClientSite* site) {
  if (site == nullptr) return std::wstring();
  std::wstring address = DocumentAddress(site);
  // The moniker is asked only when the document gives no address, which includes a document whose
  // URL is empty.
  if (address.empty()) address = MonikerAddress(site);
  return address;
}

bool ObjectSafety::HostIsLocalPage() const {
  // Evaluated at every call, so a new or released client site changes the answer at once.
  return IsLocalPageAddress(HostPageAddress(state_.clientSite));
}

HRESULT ObjectSafety::GetInterfaceSafetyOptions(REFIID, DWORD* supported, DWORD* enabled) {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  // A page not judged local gets zero for both supported and enabled options, so the caller sees
  // nothing it could turn on.
  if (!HostIsLocalPage()) {
    *supported = 0;
    *enabled = 0;
    return E_FAIL;
  }
  *supported = kSafeOptions;
  *enabled = kSafeOptions;
  return S_OK;
}

HRESULT ObjectSafety::SetInterfaceSafetyOptions(REFIID, DWORD mask, DWORD enabled) {
  // Any bit outside the two safe options fails before the page is looked at: a mask of 3 with
  // enabled 1 passes this check, while a mask of 4 fails.
  if ((mask & ~kSafeOptions) != 0 || (enabled & ~kSafeOptions) != 0) return E_FAIL;
  if (!HostIsLocalPage()) return E_FAIL;
  // Nothing is stored, because the options are fixed; success only confirms the request.
  return S_OK;
}

}  // namespace quorvan::component::control
