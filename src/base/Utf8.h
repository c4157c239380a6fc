#pragma once
// Decoding UTF-8 strictly: overlong forms, surrogates (U+D800..U+DFFF) and
// values beyond U+10FFFF are not UTF-8. Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvan {

// The length of the sequence that `lead` starts when it is valid (2..4 for
// C2..F4, 1 for ASCII), or 0 for a byte that starts no character.
std::size_t Utf8SequenceLength(unsigned char lead);

// Decodes the character that starts at text[at]: its length in bytes (1..4)
// with *code set, or 0 when no valid character starts there.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* code);

// Appends the UTF-8 form of a code point (at most U+10FFFF; surrogates are
// the caller's to avoid).
void AppendUtf8(std::string& out, char32_t code);

// True when the whole text is valid UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace quorvan
