#include "platform/TextCodec.h"
#include "platform/Windows1252.h"

namespace quorvan::platform {

std::u16string AnsiToWide(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char c : text) out += cp1252::ToUnicode(static_cast<unsigned char>(c));
  return out;
}

std::string WideToAnsi(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t code = text[i];
    // A surrogate pair is one character outside the code page: one '?'.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
      out += '?';
      continue;
    }
    const int byte = cp1252::FromUnicode(code);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace quorvan::platform
