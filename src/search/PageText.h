#pragma once
// Assembles one page of ranked hits as HTML text (single-byte, system code
// page): a header with the query words, a statistics bar, one block per hit
// of the page, the page navigation and a footer. It reads only the plain
// input below, so a page can be rendered, and tested, without a search.
//
// The text starts with a table and ends with the closing body and document
// tags; its links call the client page's GotoResultPage(page) and
// EditDocument(path). Paths from the catalog are written as character
// references where they could change the markup or the script.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "search/SearchResult.h"

namespace quorvan {

struct PageQueryWord {
  const char* text = "";  // as the dictionary stores it
  bool excluded = false;
};

struct PageInput {
  std::vector<PageQueryWord> words;                     // in query order
  std::span<const std::unique_ptr<SearchResult>> hits;  // in rank order
  std::int32_t hitsPerPage = 200;                       // below 1: 200
  std::uint32_t searchTimeMs = 0;
};

// Page `pageNo` (below 1 means 1; past the end shows the last hit).
std::string RenderResultPage(const PageInput& input, std::int32_t pageNo);

}  // namespace quorvan
