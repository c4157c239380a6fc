#pragma once
// Whether the address of the page that hosts the Scripting control names a
// document on the local computer. Only such a page may script the control:
// through it a page can start programs (EditDocument) and rewrite the
// settings file.

#include <string>

namespace quorvan::component {

// True for a "file:" address (scheme without regard to case) whose path is
// a drive path of this computer, with no host or the host "localhost"
// ("file:///C:/...", "file://localhost/C:/...", also "file://C:\..." and
// "file:C:\..."). A file address naming another host (a network share),
// one without a drive, every other scheme and an empty address are not
// local.
bool IsLocalPageAddress(const std::wstring& address);

}  // namespace quorvan::component
