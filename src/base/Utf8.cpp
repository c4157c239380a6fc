/*
 * Encodes code points as UTF-8 and decodes UTF-8 strictly. Utf8SequenceLength judges a lead byte,
 * DecodeUtf8 builds on it to check one whole character, and IsValidUtf8 walks a text with
 * DecodeUtf8, stepping over ASCII bytes itself.
 */
#include "base/Utf8.h"

namespace quorvan {

// The branch is chosen by how many payload bits the code needs: U+00E9 is below 0x800, so it
// becomes 0xC3 0xA9 (0xC0|3, then 0x80|0x29).
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // Leads C0 and C1 could only start overlong two-byte forms, and F5..FF only values beyond
  // U+10FFFF, so they start no character.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* code) {
  const auto byteAt = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byteAt(at);
  const std::size_t length = Utf8SequenceLength(lead);
  if (length == 0) return 0;  // a continuation byte or a byte that never starts a character
  if (length == 1) {
    *code = lead;
    return 1;
  }
  // The lead's payload: 5, 4 or 3 bits for sequences of 2, 3 or 4 bytes.
  char32_t value = lead & (0x7F >> length);
  // Checked before any continuation byte is read: a lead at the text's last byte gives 0 instead
  // of a read past the end.
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byteAt(at + k);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // Two-byte overlongs are already excluded by the lead. Here E0 80 80 decodes to 0 and is
  // refused, as are ED A0 80 (U+D800) and F4 90 80 80 (U+110000).
  if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
      (length == 4 && (value < 0x10000 || value > 0x10FFFF))) {
    return 0;
  }
  *code = value;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  char32_t code;
  for (std::size_t i = 0; i < text.size();) {
    // ASCII, most of any text, is valid as it stands: no call per byte.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = DecodeUtf8(text, i, &code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace quorvan
