#pragma once
// The character data of PDF's simple fonts: the built-in encodings (Standard,
// WinAnsi, MacRoman, PDFDoc, and the Symbol font's) as code to Unicode, and the glyph names of
// /Differences to Unicode: a compact table of the common Adobe glyph names
// (the Latin sets of those encodings, ligatures, Greek) plus the uniXXXX and
// uXXXX[XX] forms, digits named by themselves, ligature names joined by '_'
// and suffixes after '.'.
// Pure functions; any thread.

#include <array>
#include <string>
#include <string_view>

namespace quorvan::kits::pdf {

// Symbol is the Symbol font's own encoding; None has no characters (the
// Dingbats font, whose glyphs are no letters).
enum class BaseEncoding { Standard, WinAnsi, MacRoman, PdfDoc, Symbol, None };

// The encoding a name (/WinAnsiEncoding ...) stands for; None for others.
BaseEncoding BaseEncodingNamed(std::string_view name);

// The 256 code points of an encoding; 0 where the encoding has no character.
const std::array<char32_t, 256>& EncodingTable(BaseEncoding encoding);

// The text of a glyph name into out (replaced); false when the name is not known.
bool GlyphNameToUnicode(std::string_view name, std::u32string& out);

}  // namespace quorvan::kits::pdf
