#pragma once
// Building catalog block images byte by byte, for expected files and damaged
// fixtures in the store tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/LittleEndian.h"

namespace quorvan::test {

// Writes v little-endian at `at`.
inline void PutU32(std::string& bytes, std::size_t at, std::uint32_t v) {
  StoreLe32(&bytes[at], v);
}

// A zero-filled block of `size` bytes whose used field says `used`.
inline std::string BlockBytes(std::size_t size, std::uint32_t used) {
  std::string block(size, '\0');
  PutU32(block, 0, used);
  return block;
}

// Copies `text` (NULs included) into the block's text area at `position`.
inline void PutText(std::string& block, std::size_t position, std::string_view text) {
  block.replace(4 + position, text.size(), text);
}

}  // namespace quorvan::test
