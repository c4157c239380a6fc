#pragma once
// The case folding of dictionary words and the key worked out from a word's
// folded bytes in one pass: its bucket (the stored hash, fixed by the catalog
// files), a 32-bit hash that spreads words far better than the bucket (for the
// in-memory indexes beside the buckets) and its length. The word scanner
// builds the key while it finds a token, so nothing walks a token twice; the
// dictionary builds it from a NUL-terminated word. Both go through
// WordKeyBuilder, so both give the same key for the same bytes. Pure
// functions and constant tables; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvan {

inline constexpr std::uint32_t kWordBuckets = 1024;

namespace word_key_detail {

struct FoldPair {
  std::uint8_t source;
  std::uint8_t target;
};

// Searched in this order; the first pair whose source matches wins, so 0xE8
// folds to 0xE7 (pair 2) although 0xC8 folds to 0xE8 (pair 14).
inline constexpr FoldPair kFoldPairs[] = {
    {0xD1, 0xD0}, {0xE8, 0xE7}, {0xC6, 0xE6}, {0xD8, 0xF8}, {0x80, 0x87}, {0xA5, 0xA4},
    {0xC1, 0xE1}, {0xC0, 0xE0}, {0xC2, 0xE2}, {0xC4, 0xE4}, {0xC3, 0xE3}, {0xC5, 0xE5},
    {0xC9, 0xE9}, {0xC8, 0xE8}, {0xCA, 0xEA}, {0xCB, 0xEB}, {0xCD, 0xED}, {0xCC, 0xEC},
    {0xCE, 0xEE}, {0xCF, 0xEF}, {0xD3, 0xF3}, {0xD2, 0xF2}, {0xD4, 0xF4}, {0xD6, 0xF6},
    {0xD5, 0xF5}, {0xDA, 0xFA}, {0xD9, 0xF9}, {0xDB, 0xFB}, {0xDC, 0xFC}, {0xDD, 0xFD},
    {0x98, 0xFF},
};
static_assert(std::size(kFoldPairs) == 31);

constexpr std::array<std::uint8_t, 256> MakeFoldTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    std::uint8_t folded = static_cast<std::uint8_t>(c);
    if (c >= 'A' && c <= 'Z') {
      folded = static_cast<std::uint8_t>(c + 0x20);
    } else if (c >= 0x80) {
      for (const FoldPair& pair : kFoldPairs) {
        if (pair.source == c) {
          folded = pair.target;
          break;
        }
      }
    }
    table[c] = folded;
  }
  return table;
}

}  // namespace word_key_detail

// The one case folding of the system, for every byte: 'A'..'Z' to lower case,
// bytes of the fold table (first matching pair wins, one step only), all else
// unchanged. Only 0 folds to 0.
inline constexpr std::array<std::uint8_t, 256> kFoldTable = word_key_detail::MakeFoldTable();

// What one pass over a word's bytes yields.
struct WordKey {
  std::uint32_t bucket;  // HashWord: h = h * 4 + (signed 8-bit) folded byte, mod 1024
  std::uint32_t hash;    // FNV-1a over the folded bytes
  std::size_t length;    // bytes
};

// Takes a word's folded bytes one at a time, in order.
class WordKeyBuilder {
 public:
  void Add(std::uint8_t folded) {
    bucketHash_ = bucketHash_ * 4 + static_cast<std::uint32_t>(static_cast<std::int8_t>(folded));
    spread_ = (spread_ ^ folded) * 16777619u;
  }
  WordKey Finish(std::size_t length) const {
    return WordKey{bucketHash_ % kWordBuckets, spread_, length};
  }

 private:
  std::uint32_t bucketHash_ = 0;
  std::uint32_t spread_ = 2166136261u;
};

// The key of a NUL-terminated word.
WordKey MakeWordKey(const char* word);
// The key of the first `length` bytes at `word` (no NUL among them).
WordKey MakeWordKey(const char* word, std::size_t length);

// Whether the first `length` bytes of two texts fold to the same bytes,
// looked at one by one up to the first difference (so a NUL in one text where
// the other has none ends the comparison there).
inline bool FoldedBytesEqual(const char* a, const char* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i] && kFoldTable[static_cast<std::uint8_t>(a[i])] !=
                            kFoldTable[static_cast<std::uint8_t>(b[i])]) {
      return false;
    }
  }
  return true;
}

// Whether two texts of `length` bytes fold to the same bytes (they compare
// equal under CompareWords). Most texts met again are spelt alike, so the
// bytes are first compared as they are, several at a time; each text must
// have `length` readable bytes.
inline bool SameFoldedWord(const char* a, const char* b, std::size_t length) {
  if (length >= 8) {
    // Eight bytes at a time, the last eight overlapping the ones before.
    std::uint64_t x, y;
    bool same = true;
    for (std::size_t i = 0; same && i + 8 <= length; i += 8) {
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      same = x == y;
    }
    if (same) {
      std::memcpy(&x, a + length - 8, 8);
      std::memcpy(&y, b + length - 8, 8);
      if (x == y) return true;
    }
  } else if (length >= 4) {
    std::uint32_t x, y, xe, ye;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    std::memcpy(&xe, a + length - 4, 4);
    std::memcpy(&ye, b + length - 4, 4);
    if (x == y && xe == ye) return true;
  }
  return FoldedBytesEqual(a, b, length);
}

// Whether a stored NUL-terminated text is exactly the `length` bytes of
// `word` (which hold no NUL) after folding: its NUL stands right behind them.
// The stored text must have length + 1 readable bytes.
inline bool StoredTextIs(const char* stored, const char* word, std::size_t length) {
  return stored[length] == '\0' && SameFoldedWord(stored, word, length);
}

// The home slot of a WordKey::hash in an open-addressed table of mask + 1
// slots (a power of two): the hash's bits mixed so that the low bits depend
// on all of them.
inline std::size_t HomeSlot(std::uint32_t hash, std::size_t mask) {
  hash ^= hash >> 16;
  hash *= 0x7FEB352Du;
  hash ^= hash >> 15;
  return hash & mask;
}

}  // namespace quorvan
