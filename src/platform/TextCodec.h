#pragma once
// Conversion between the engine's single-byte text (the system's ANSI code
// page; Windows-1252 on POSIX) and the UTF-16 strings of the component
// interfaces and UTF-8 output.

#include <string>

namespace quorvan::platform {

// Single-byte text in the system code page to UTF-16.
std::u16string AnsiToWide(const std::string& text);

// UTF-16 to the system code page; characters it cannot map become '?'.
std::string WideToAnsi(const std::u16string& text);

// Windows-1252 bytes to UTF-8 (the same on every platform).
std::string Windows1252ToUtf8(const std::string& text);

// UTF-8 to Windows-1252 (the same on every platform). A character the code
// page lacks becomes '?' (two for one beyond U+FFFF, as for its UTF-16
// surrogates); so does each byte of an invalid sequence.
std::string Utf8ToWindows1252(const std::string& text);

}  // namespace quorvan::platform
