/*
 * Converts between Windows-1252 bytes and Unicode, and strips accents from Windows-1252 text. Only
 * bytes 0x80..0x9F need a table, because every other byte equals its code point. The UTF-8
 * conversions pass each character through ToUnicode or FromUnicode, with Utf8.h doing the encoding
 * and the strict decoding.
 */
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

// AccentFree's answer for 0x80 + i; null where there is none.
constexpr const char* kAccentFree[128] = {
    // 0x80 .. 0x9F: Š Œ Ž, š œ ž Ÿ.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x80
    nullptr, nullptr, "S", nullptr, "OE", nullptr, "Z", nullptr,             // 0x88
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0x90
    nullptr, nullptr, "s", nullptr, "oe", nullptr, "z", "Y",                 // 0x98
    // 0xA0 .. 0xBF: symbols only.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0xA0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0xA8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0xB0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0xB8
    "A", "A", "A", "A", "A", "A", "AE", "C",                                 // 0xC0 À..Ç
    "E", "E", "E", "E", "I", "I", "I", "I",                                  // 0xC8 È..Ï
    nullptr, "N", "O", "O", "O", "O", "O", nullptr,                          // 0xD0 Ð..×
    "O", "U", "U", "U", "U", "Y", nullptr, "ss",                             // 0xD8 Ø..ß
    "a", "a", "a", "a", "a", "a", "ae", "c",                                 // 0xE0 à..ç
    "e", "e", "e", "e", "i", "i", "i", "i",                                  // 0xE8 è..ï
    nullptr, "n", "o", "o", "o", "o", "o", nullptr,                          // 0xF0 ð..÷
    "o", "u", "u", "u", "u", "y", nullptr, "y",                              // 0xF8 ø..ÿ
};

}  // namespace

const char* AccentFree(unsigned char byte) {
  // The table covers only 0x80..0xFF; ASCII bytes never have an entry.
  return byte >= 0x80 ? kAccentFree[byte - 0x80] : nullptr;
}

char16_t ToUnicode(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x9F) ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

int FromUnicode(char16_t code) {
  // Codes 0x80..0x9F fall through to the search. There only the five undefined bytes find their
  // own values, so 0x81 maps back to 0x81 while 0x85 gives -1.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return code;
  // A linear search of 32 entries: 0x20AC is found at index 0 and gives 0x80.
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == code) return 0x80 + i;
  }
  return -1;
}

}  // namespace cp1252

std::string WithoutAccents(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Works on Windows-1252 bytes, not UTF-8: the bytes C6 72 F8 ("Ærø") give "AEro". The output can
  // be longer than the input, since ligatures and ß spell out two letters.
  for (const char c : text) {
    const char* plain = cp1252::AccentFree(static_cast<unsigned char>(c));
    if (plain != nullptr) {
      out += plain;
    } else {
      out += c;
    }
  }
  return out;
}

bool HasAccents(const std::string& text) {
  for (const char c : text) {
    if (cp1252::AccentFree(static_cast<unsigned char>(c)) != nullptr) return true;
  }
  return false;
}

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
    // An invalid byte costs one '?' and one byte of progress, so F0 28 gives "?(" without
    // swallowing the next character.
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
