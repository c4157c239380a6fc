#pragma once
// The advance widths of the standard fonts, which a PDF may name without
// embedding them or giving their /Widths: Courier (every glyph 0.6 em), and
// Helvetica and Times in their upright and bold forms (italic Helvetica is as
// wide as upright), for the characters of Windows-1252. Fonts made to the
// same widths under other names (Arial, Times New Roman) take them too.
// Without these widths a reader cannot tell where one piece of text placed
// after another ends, nor whether a gap lies between them.
// Pure functions; any thread.

#include <string>
#include <string_view>

namespace quorvan::kits::pdf {

// The width in ems of the glyph that shows `text` in the standard font
// baseFont names (a subset prefix "ABCDEF+" allowed), or a negative number
// when baseFont is none of them or the table lacks the character.
double StandardFontWidth(std::string_view baseFont, const std::u32string& text);

}  // namespace quorvan::kits::pdf
