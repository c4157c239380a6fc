#include "base/Windows1252.h"

#include "base/Utf8.h"

namespace quorvan {
namespace cp1252 {
namespace {

// Code points of the bytes 0x80 .. 0x9F; every other byte is its own code point.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t ToUnicode(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x9F) ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

int FromUnicode(char16_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return code;
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == code) return 0x80 + i;
  }
  return -1;
}

}  // namespace cp1252

std::string Windows1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) AppendUtf8(out, cp1252::ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToWindows1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, i, &code);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (code > 0xFFFF) {
      out += "??";
    } else {
      const int byte = cp1252::FromUnicode(static_cast<char16_t>(code));
      out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    i += length;
  }
  return out;
}

}  // namespace quorvan
