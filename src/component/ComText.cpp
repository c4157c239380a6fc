/*
 * Converts text between the component's BSTR and wide strings and the engine's narrow strings: the
 * active ANSI code page for engine arguments and results, UTF-8 for plain wide strings. Each
 * conversion asks the system for the needed size first, then converts into a buffer of exactly
 * that size. Lengths past INT_MAX and failed size queries on BSTR text come back as out-of-memory.
 */
#include "component/ComText.h"

#include <climits>
#include <new>

namespace quorvan::component {

HRESULT AnsiArgument::Convert(BSTR text) {
  // A null BSTR is recorded as missing, apart from an empty one; both leave the text empty and
  // succeed.
  missing_ = text == nullptr;
  text_.clear();
  if (missing_) return S_OK;
  const UINT length = SysStringLen(text);
  if (length == 0) return S_OK;
  // The conversion calls take an int length, so longer text cannot be passed to them.
  if (length > INT_MAX) return E_OUTOFMEMORY;
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return E_OUTOFMEMORY;
  try {
    text_.resize(static_cast<std::size_t>(needed));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), text_.data(), needed, nullptr,
                      nullptr);
  // The engine reads C strings: a NUL inside the BSTR ends the text there, as
  // it would for a caller passing the same bytes directly.
  return S_OK;
}

HRESULT AnsiToBstr(const char* text, std::size_t length, BSTR* out) {
  *out = nullptr;
  if (length > INT_MAX) return E_OUTOFMEMORY;
  const int needed =
      length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (length != 0 && needed <= 0) return E_OUTOFMEMORY;
  // For empty input needed is 0, which gives an empty BSTR rather than a null one.
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(needed));
  if (result == nullptr) return E_OUTOFMEMORY;
  if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), result, needed);
  *out = result;
  return S_OK;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  // A failed size query gives an empty result rather than an error.
  std::string out(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), needed,
                        nullptr, nullptr);
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int needed =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), needed);
  }
  return out;
}

}  // namespace quorvan::component
