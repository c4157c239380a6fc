#pragma once
// The one conversion between the engine's text and the text of the tool's
// outside world: the terminal, JSON and the search page.
//
// The engine's text is single-byte: words, excerpts and the settings file
// hold Windows-1252, while file names in the catalog are the bytes the file
// system gave, UTF-8 on a POSIX system. So engine text (names, excerpts,
// result pages, messages that quote them) is read a sequence at a time: a
// valid UTF-8 sequence stays, any other byte is read as Windows-1252. Text of
// the settings file is Windows-1252 throughout and converts byte for byte, so
// that a name is shown exactly as it is addressed (SettingsTextFromTerminal).
// On POSIX the terminal speaks UTF-8; on Windows it speaks the system code
// page the engine already speaks, and terminal text is kept as it is.

#include <string>
#include <string_view>

namespace quorvan::cli {

// Engine text as UTF-8: each valid UTF-8 sequence kept, every other byte read
// as Windows-1252. Text that is valid UTF-8 throughout is returned unchanged.
std::string EngineTextAsUtf8(std::string_view bytes);

// The same conversion, for JSON answers.
std::string TextForJson(const std::string& bytes);

// Text of the settings file (Windows-1252) as UTF-8, byte for byte.
std::string SettingsTextAsUtf8(std::string_view bytes);

// Text for one line of terminal output: converted as EngineTextAsUtf8 does
// on POSIX (kept on Windows), and every control byte written as \xNN so that
// a line break in a file name cannot split a hit's line.
std::string TerminalText(const std::string& bytes);

// TerminalText(bytes) appended to `out`, without a string of its own: text
// that is printable ASCII throughout (most of it) is copied at once.
void AppendTerminalText(std::string& out, std::string_view bytes);

// Settings text for the terminal: SettingsTextAsUtf8 on POSIX (kept on
// Windows), control bytes written as \xNN.
std::string TerminalSettingsText(std::string_view bytes);

// A name or value typed at the terminal (or sent by the page), in the
// settings file's code page. On POSIX the text must be valid UTF-8 whose
// every character Windows-1252 holds; else `problem` says which is not.
struct SettingsText {
  std::string text;
  std::string problem;  // empty when converted
  bool ok() const { return problem.empty(); }
};
SettingsText SettingsTextFromUtf8(std::string_view typed);
// As SettingsTextFromUtf8 on POSIX; on Windows the terminal already speaks
// the settings file's code page and the text is kept.
SettingsText SettingsTextFromTerminal(std::string_view typed);

}  // namespace quorvan::cli
