#include "cli/TerminalText.h"

#include <cstdint>
#include <cstdio>

#include "base/Utf8.h"
#include "base/Windows1252.h"

namespace quorvan::cli {

std::string TextForJson(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Windows1252ToUtf8(bytes);
}

std::string TerminalText(const std::string& bytes) {
#ifdef _WIN32
  const std::string& text = bytes;
#else
  const std::string text = TextForJson(bytes);
#endif
  std::string out;
  out.reserve(text.size());
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out.append(text, plain, i - plain);
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
      plain = i + 1;
    }
  }
  out.append(text, plain, text.size() - plain);
  return out;
}

}  // namespace quorvan::cli
