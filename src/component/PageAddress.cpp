#include "component/PageAddress.h"

#include <cwctype>

namespace quorvan::component {
namespace {

bool StartsWithNoCase(const std::wstring& text, std::size_t at, const wchar_t* prefix) {
  for (std::size_t i = 0; prefix[i] != L'\0'; ++i) {
    if (at + i >= text.size()) return false;
    if (std::towlower(text[at + i]) != static_cast<std::wint_t>(prefix[i])) return false;
  }
  return true;
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace

bool IsLocalPageAddress(const std::wstring& address) {
  if (!StartsWithNoCase(address, 0, L"file:")) return false;
  std::size_t at = 5;
  // The host "localhost" is this computer: what follows it is the path.
  if (address.size() > at + 1 && IsSeparator(address[at]) && IsSeparator(address[at + 1]) &&
      StartsWithNoCase(address, at + 2, L"localhost") &&
      (address.size() == at + 11 || IsSeparator(address[at + 11]))) {
    at += 11;
  }
  // A path of this computer starts with its drive ("file:///C:/...", and
  // the forms "file://C:\..." and "file:C:\..." that system components
  // write). Anything else names a host: "file://server/share/...",
  // "file://\\server\share\..." (a network share) is another computer.
  std::size_t separators = 0;
  while (at < address.size() && IsSeparator(address[at])) {
    ++at;
    ++separators;
  }
  return separators <= 3 && address.size() >= at + 2 && std::iswalpha(address[at]) &&
         (address[at + 1] == L':' || address[at + 1] == L'|');
}

}  // namespace quorvan::component
