#pragma once
// Which bytes make words: the one classification of the catalog's
// Windows-1252 bytes into separators, digits and other word bytes. Indexing
// cuts documents into words with it, and a query cuts its text with it, so
// that a query word is spelt as the catalog stores it. Constant tables; any
// thread.

#include <array>
#include <cstdint>

namespace quorvan {

enum ByteClass : std::uint8_t { kSeparatorByte = 0, kDigitByte = 1, kWordByte = 2 };

namespace word_bytes_detail {

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& c : table) c = kWordByte;
  auto separators = [&table](int from, int to) {
    for (int c = from; c <= to; ++c) table[c] = kSeparatorByte;
  };
  separators(0x09, 0x0A);
  separators(0x0D, 0x0D);
  separators(0x20, 0x23);
  separators(0x25, 0x2F);
  separators(0x3A, 0x3F);
  separators(0x5B, 0x5D);
  separators(0x5F, 0x60);
  separators(0x7B, 0x7D);
  separators(0x92, 0x92);
  for (int c = 0x30; c <= 0x39; ++c) table[c] = kDigitByte;
  return table;
}

}  // namespace word_bytes_detail

// The class of every byte: blank, line ends and most punctuation separate
// words (0x92 among the bytes above 0x7F); '0'..'9' are digits; all else are
// word bytes.
inline constexpr std::array<std::uint8_t, 256> kByteClass = word_bytes_detail::MakeClassTable();

// True for the bytes that end a token.
inline bool IsSeparatorByte(unsigned char c) { return kByteClass[c] == kSeparatorByte; }

}  // namespace quorvan
