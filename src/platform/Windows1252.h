#pragma once
// The Windows-1252 code page, shared by the text conversions of every platform.

#include <cstdint>

namespace quorvan::platform::cp1252 {

// The Unicode code point of a byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code point of the same
// value, as the system's conversion does.
char16_t ToUnicode(unsigned char byte);

// The byte for a code point, or -1 when the code page has none.
int FromUnicode(char16_t code);

}  // namespace quorvan::platform::cp1252
