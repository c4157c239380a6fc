#pragma once
// The excerpt of a document's record: its first tokens, each followed by one
// blank, cut at kExcerptLength bytes. The indexer writes it; a reader of the
// document's text made again (a search's snippet) rebuilds it the same way to
// see whether the document is still the one indexed.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "store/FileTable.h"

namespace quorvan {

// Appends `text` to the excerpt while it is shorter than kExcerptLength: the
// token (cut at the limit), then one blank when there is still room.
// `excerpt` holds kExcerptLength + 1 bytes; it stays NUL-terminated.
inline void ExtendExcerpt(char* excerpt, std::size_t& length, const char* text,
                          std::size_t textLength) {
  if (length >= kExcerptLength) return;
  std::size_t n = std::min<std::size_t>(textLength, kExcerptLength - length);
  std::memcpy(excerpt + length, text, n);
  length += n;
  if (length < kExcerptLength) excerpt[length++] = ' ';
  excerpt[length] = '\0';
}

}  // namespace quorvan
