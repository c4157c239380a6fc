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

// The byte's letter without its accent, in the same case, when the byte is an
// accented Latin letter: "A" for 0xC0..0xC5 (À..Å), "c" for 0xE7 (ç), "S" for
// 0x8A (Š), "Y" for 0x9F (Ÿ). The ligatures and ß spell out their letters:
// "AE"/"ae" (Æ æ), "OE"/"oe" (Œ œ), "ss" (ß). Null for every other byte:
// ASCII, symbols, and Ð ð Þ þ, which are letters of their own.
const char* AccentFree(unsigned char byte);

}  // namespace cp1252

// `text` with each accented letter replaced by AccentFree's spelling.
std::string WithoutAccents(const std::string& text);

// Whether `text` holds a byte that AccentFree replaces.
bool HasAccents(const std::string& text);

// Windows-1252 bytes to UTF-8.
std::string Windows1252ToUtf8(const std::string& text);

// UTF-8 to Windows-1252. A character the code page lacks becomes '?' (two for
// one beyond U+FFFF, as for its UTF-16 surrogates); so does each byte of an
// invalid sequence.
std::string Utf8ToWindows1252(const std::string& text);

}  // namespace quorvan
