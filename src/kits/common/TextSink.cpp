/*
 * Every character reaches the text through Put, which enforces the ceiling and writes any pending
 * paragraph ends (CR LF each) just before the character that follows them. Byte, Unicode and Utf8
 * map their input onto single Windows-1252 bytes: control characters are dropped, tab is kept, and
 * anything unmappable becomes '?'. Once a write would not fit, overflowed_ stays set and later
 * writes are dropped until Take resets the sink.
 */
#include "kits/common/TextSink.h"

#include <algorithm>

#include "base/Utf8.h"
#include "base/Windows1252.h"

namespace quorvan::kits {

void TextSink::Put(char c) {
  // Paragraph ends come out only in front of the text that follows them.
  const std::uint64_t needed = 1 + 2 * pendingBreaks_;
  // Room is the ceiling minus the size, clamped at zero. For example, with ceiling 10, size 7 and
  // one pending break, 3 bytes are needed and 3 are free, so the write fits; with two pending
  // breaks 5 are needed, so the sink overflows.
  if (overflowed_ || needed > ceiling_ - std::min<std::uint64_t>(ceiling_, text_.size())) {
    overflowed_ = true;
    return;
  }
  for (; pendingBreaks_ > 0; --pendingBreaks_) text_ += "\r\n";
  text_ += c;
}

void TextSink::WordBreak() {
  // A pending paragraph end already separates words, so no blank is added in front of it.
  if (text_.empty() || pendingBreaks_ > 0) return;
  const char last = text_.back();
  // '\n' covers the end of a LineBreak's CR LF.
  if (last == ' ' || last == '\t' || last == '\n') return;
  Put(' ');
}

void TextSink::Byte(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) {
    if (byte == '\t') Put('\t');
    return;
  }
  Put(static_cast<char>(byte));
}

void TextSink::Unicode(char32_t code) {
  // Two '?' stand for the two UTF-16 units of a surrogate pair.
  if (code > 0xFFFF) {
    Put('?');
    Put('?');
    return;
  }
  if (code < 0x20 || code == 0x7F) {
    Byte(static_cast<unsigned char>(code));
    return;
  }
  // A negative result from FromUnicode is written as '?'.
  const int byte = cp1252::FromUnicode(static_cast<char16_t>(code));
  Put(byte < 0 ? '?' : static_cast<char>(byte));
}

void TextSink::Utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {  // the common case, kept short
      if (lead == '\n' || lead == '\r')
        Put(' ');
      else
        Byte(lead);
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, i, &code);
    // A failed decode advances one byte, so each byte of a bad sequence yields its own '?'.
    if (length == 0) {
      Put('?');
      ++i;
      continue;
    }
    Unicode(code);
    i += length;
  }
}

std::string TextSink::Take() {
  pendingBreaks_ = 0;
  overflowed_ = false;
  return std::move(text_);
}

}  // namespace quorvan::kits
