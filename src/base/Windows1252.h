#pragma once
// The Windows-1252 code page: the engine's single-byte text on every platform
// (the system's ANSI code page on the machines the catalog is built for), and
// its conversions to and from Unicode. Pure functions; any thread.

#include <cstdint>
#include <string>

namespace quorvan {
namespace cp1252 {

// The Unicode code point of a byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code point of the same
// value, as the system's conversion does.
char16_t ToUnicode(unsigned char byte);

// The byte for a code point, or -1 when the code page has none.
int FromUnicode(char16_t code);

}  // namespace cp1252

// Windows-1252 bytes to UTF-8.
std::string Windows1252ToUtf8(const std::string& text);

// UTF-8 to Windows-1252. A character the code page lacks becomes '?' (two for
// one beyond U+FFFF, as for its UTF-16 surrogates); so does each byte of an
// invalid sequence.
std::string Utf8ToWindows1252(const std::string& text);

}  // namespace quorvan
