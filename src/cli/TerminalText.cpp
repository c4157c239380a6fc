#include "cli/TerminalText.h"

#include <cstdint>

#include "base/ByteRuns.h"
#include "base/Utf8.h"
#include "base/Windows1252.h"

namespace quorvan::cli {

namespace {

// `text` with every control byte (below 0x20, and 0x7F) written as \xNN.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out.append(text, plain, i - plain);
      const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(escaped, sizeof escaped);
      plain = i + 1;
    }
  }
  out.append(text, plain, text.size() - plain);
}

}  // namespace

std::string TextForJson(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Windows1252ToUtf8(bytes);
}

void AppendTerminalText(std::string& out, std::string_view bytes) {
  // Printable ASCII reaches the terminal as it is.
  const std::size_t printable =
      RunOfPrintableAscii(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (printable == bytes.size()) {
    out.append(bytes);
    return;
  }
#ifndef _WIN32
  // The printable prefix is ASCII, valid UTF-8 that both readings keep.
  if (!IsValidUtf8(bytes.substr(printable))) {
    AppendEscaped(out, Windows1252ToUtf8(std::string(bytes)));
    return;
  }
#endif
  AppendEscaped(out, bytes);
}

std::string TerminalText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendTerminalText(out, bytes);
  return out;
}

}  // namespace quorvan::cli
