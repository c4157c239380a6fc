#pragma once
// One hit of a search, and its density (the rank order of the hits).

#include <cstdint>

#include "store/FileTable.h"

namespace quorvan {

inline constexpr std::uint32_t kMaxQueryWords = 64;

// Record and path live in the FileTable; they are valid only while the tables
// that produced them are loaded.
struct SearchResult {
  const FileMapRecord* record = nullptr;
  const char* path = nullptr;
  std::uint32_t counts[kMaxQueryWords] = {};  // position count per required query word
};

// The hit's positions of the required words per word of its document; 0 for
// a document recorded with no words (rather than a division by zero). A
// caller that knows only the first `counted` counts can be set (the query's
// word count) sums only those: the rest are 0.
inline double HitDensity(const SearchResult& hit, std::uint32_t counted = kMaxQueryWords) {
  const std::uint32_t words = hit.record != nullptr ? hit.record->wordCount : 0;
  if (words == 0) return 0.0;
  std::uint64_t sum = 0;
  for (std::uint32_t k = 0; k < counted && k < kMaxQueryWords; ++k) sum += hit.counts[k];
  return static_cast<double>(sum) / words;
}

}  // namespace quorvan
