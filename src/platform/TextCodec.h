#pragma once
// Conversion between the engine's single-byte text (the system's ANSI code
// page; Windows-1252 on POSIX) and the UTF-16 strings of the component
// interfaces. The Windows-1252 conversions every platform shares are in
// base/Windows1252.h.

#include <string>

namespace quorvan::platform {

// Single-byte text in the system code page to UTF-16.
std::u16string AnsiToWide(const std::string& text);

// UTF-16 to the system code page; characters it cannot map become '?'.
std::string WideToAnsi(const std::u16string& text);

}  // namespace quorvan::platform
