#pragma once
// Conversion between the automation strings of the component's interfaces
// (BSTR, UTF-16) and the engine's single-byte strings in the system's code
// page. A null BSTR stays missing: the engine gets a null pointer, which it
// tells apart from an empty string.

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace quorvan::component {

// An incoming string converted for the length of one call.
class AnsiArgument {
 public:
  // S_OK, or E_OUTOFMEMORY when the copy cannot be made.
  HRESULT Convert(BSTR text);
  // Null for a missing string.
  const char* get() const { return missing_ ? nullptr : text_.c_str(); }

 private:
  std::string text_;
  bool missing_ = true;
};

// A newly allocated BSTR from single-byte text; the caller frees it.
// *out is null on failure (E_OUTOFMEMORY).
HRESULT AnsiToBstr(const char* text, std::size_t length, BSTR* out);

// UTF-16 to UTF-8 and back, for registry script text and paths.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

}  // namespace quorvan::component
