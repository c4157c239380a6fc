#pragma once
// The engine's text (Windows-1252 bytes from the catalog) as the tool prints
// it: UTF-8 for JSON, and for the terminal the encoding a POSIX terminal uses
// (UTF-8) or, on Windows, the system code page the engine already speaks.

#include <string>
#include <string_view>

namespace quorvan::cli {

// The engine's single-byte text as UTF-8: kept when it already is valid
// UTF-8, else read as Windows-1252.
std::string TextForJson(const std::string& bytes);

// Text for one line of terminal output: converted as TextForJson does on
// POSIX (kept on Windows), and every control byte written as \xNN so that a
// line break in a file name cannot split a hit's line.
std::string TerminalText(const std::string& bytes);

// TerminalText(bytes) appended to `out`, without a string of its own: text
// that is printable ASCII throughout (most of it) is copied at once.
void AppendTerminalText(std::string& out, std::string_view bytes);

}  // namespace quorvan::cli
