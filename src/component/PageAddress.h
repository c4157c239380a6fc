#pragma once
// Whether the address of the page that hosts the Scripting control names a
// document on the local computer. Only such a page may script the control:
// through it a page can start programs (EditDocument) and rewrite the
// settings file.

#include <string>

namespace quorvan::component {

// True for a "file:" address (scheme without regard to case) of this
// computer: no host ("file:///C:/..." or "file:C:/...") or the host
// "localhost". A file address naming another host (a network share) and
// every other scheme are not local; so is an empty address.
bool IsLocalPageAddress(const std::wstring& address);

}  // namespace quorvan::component
