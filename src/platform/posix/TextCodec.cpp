#include "platform/TextCodec.h"
#include "base/Windows1252.h"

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
  // Each UTF-16 unit outside the code page becomes one '?', so a character
  // written as a surrogate pair becomes two, as the system's conversion does.
  for (const char16_t code : text) {
    const int byte = cp1252::FromUnicode(code);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace quorvan::platform
