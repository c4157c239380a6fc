#pragma once
// The characters of symbol-font glyphs a document names by font and code
// (a DOCX <w:sym w:font="Symbol" w:char="F061"/>). Symbol fonts place their
// glyphs at private-use codes F020-F0FF; the low byte is the glyph's place in
// the font. Pure functions; any thread.

#include <string_view>

namespace quorvan::kits {

// The character a symbol glyph shows: for codes F000-F0FF the low byte through
// the font's mapping (the Symbol font's Greek letters, arrows and signs), a
// blank where the font or the glyph has none; other codes stand for
// themselves. A code that is not hexadecimal, or a control code, gives a blank.
char32_t SymbolCharacter(std::string_view font, std::string_view hexCode);

}  // namespace quorvan::kits
