#include "cli/TerminalText.h"

#include <cstdint>
#include <cstring>

#include "base/Utf8.h"
#include "base/Windows1252.h"

namespace quorvan::cli {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether any of the eight bytes in `word` is below `limit` (limit <= 0x80):
// the borrow of the subtraction reaches a byte's high bit only there (exact
// as a yes or no).
constexpr std::uint64_t AnyBelow(std::uint64_t word, std::uint64_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// How many leading bytes of `text` are printable ASCII (0x20..0x7E), the
// bytes the terminal gets as they are; eight bytes a step.
std::size_t PrintablePrefix(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (((word & kHighBits) | AnyBelow(word, 0x20) | AnyBelow(word ^ (kOnes * 0x7F), 1)) != 0) {
      break;
    }
  }
  while (i < text.size() && IsPrintableAscii(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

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
  const std::size_t printable = PrintablePrefix(bytes);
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
