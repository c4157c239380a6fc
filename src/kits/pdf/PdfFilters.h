#pragma once
// The stream filters of PDF that carry text: Flate (zlib) with the PNG and
// TIFF predictors, LZW, ASCIIHex, ASCII85 and RunLength. Each decodes in into
// out (replaced) and stops with Ceiling as soon as out would pass ceiling
// bytes, so a small stream cannot make the reader allocate without limit.
// Damaged data decodes as far as it goes: what came out before the damage is
// kept, as readers of PDF commonly do. Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvan::kits::pdf {

enum class DecodeStatus { Ok, Ceiling };

DecodeStatus FlateDecode(std::string_view in, std::size_t ceiling, std::string& out);
DecodeStatus LzwDecode(std::string_view in, bool earlyChange, std::size_t ceiling,
                       std::string& out);
DecodeStatus AsciiHexDecode(std::string_view in, std::size_t ceiling, std::string& out);
DecodeStatus Ascii85Decode(std::string_view in, std::size_t ceiling, std::string& out);
DecodeStatus RunLengthDecode(std::string_view in, std::size_t ceiling, std::string& out);

// Undoes a predictor in place: 2 (TIFF, 8-bit components) or 10..15 (PNG,
// each row tagged with its own filter type). Other predictors leave data as
// it is. A short last row is kept as far as it goes.
void UndoPredictor(int predictor, int colors, int bitsPerComponent, int columns, std::string& data);

}  // namespace quorvan::kits::pdf
