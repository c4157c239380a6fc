#pragma once
// What an embedded font program says about its character codes, for simple
// fonts that carry no encoding of their own in the PDF: the glyph name each
// code selects. Reads a bare CFF font (a /FontFile3 of subtype Type1C): its
// encoding (standard, or the program's own codes with their supplements)
// and charset (glyph names by glyph index). Bounds-checked against any bytes;
// pure function, any thread.

#include <array>
#include <string>
#include <string_view>

namespace quorvan::kits::pdf {

// Fills names[code] with the glyph name of each code the program's own
// encoding maps; false when the program is no CFF font we read, is
// CID-keyed, or uses the standard encoding (the caller's default then).
bool ReadCffEncoding(std::string_view program, std::array<std::string, 256>& names);

}  // namespace quorvan::kits::pdf
