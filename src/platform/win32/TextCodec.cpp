/*
 * Converts text between the system's ANSI code page and UTF-16. Each direction makes two Windows
 * calls: the first, with no buffer, measures the result, and the second fills a string of exactly
 * that size.
 */
#include "platform/TextCodec.h"

#include <climits>

#include <windows.h>

namespace quorvan::platform {

std::u16string AnsiToWide(const std::string& text) {
  // Empty text gives an empty result, and so does text too long for the API's int length.
  if (text.empty() || text.size() > INT_MAX) return std::u16string();
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  // A failed measuring call gives an empty result instead of a zero-sized conversion.
  if (needed <= 0) return std::u16string();
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  // The char16_t buffer is passed as wchar_t, which is 16 bits wide on Windows.
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(out.data()),
                      needed);
  return out;
}

std::string WideToAnsi(const std::u16string& text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int length = static_cast<int>(text.size());
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  // No best-fit guesses ("A" for an A with macron): what has no byte becomes '?'.
  const int needed =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, "?", nullptr);
  if (needed <= 0) return std::string();
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, out.data(), needed, "?", nullptr);
  return out;
}

}  // namespace quorvan::platform
