#include "component/PageAddress.h"

#include <cwctype>

namespace quorvan::component {
namespace {

bool StartsWithNoCase(const std::wstring& text, std::size_t at, const wchar_t* prefix) {
  for (std::size_t i = 0; prefix[i] != L'\0'; ++i) {
    if (at + i >= text.size()) return false;
    if (std::towlower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsLocalPageAddress(const std::wstring& address) {
  if (!StartsWithNoCase(address, 0, L"file:")) return false;
  std::size_t at = 5;
  // "file://host/path": the host decides; "file:///path" has an empty host.
  if (address.compare(at, 2, L"//") != 0 && address.compare(at, 2, L"\\\\") != 0) return true;
  at += 2;
  std::size_t end = address.find_first_of(L"/\\", at);
  if (end == std::wstring::npos) end = address.size();
  const std::wstring host = address.substr(at, end - at);
  if (host.empty()) return true;
  // "file://C:/..." names a drive, not a host.
  if (host.size() == 2 && host[1] == L':' && std::iswalpha(host[0])) return true;
  return host.size() == 9 && StartsWithNoCase(host, 0, L"localhost");
}

}  // namespace quorvan::component
