// The result page of the current search: the query state handed to the page
// assembly.

#include <new>
#include <string>

#include "search/PageText.h"
#include "search/Query.h"

namespace quorvan {

std::string Query::PageText(std::int32_t pageNo) const {
  try {
    PageInput input;
    input.words.reserve(queryWordCount_);
    for (std::uint32_t i = 0; i < queryWordCount_; ++i) {
      input.words.push_back({QueryWordText(i), excluded_[i] != 0});
    }
    input.hits = hits_;
    input.hitsPerPage = hitsPerPage_;  // 0 before the first query setup: the default serves
    input.searchTimeMs = searchTime_;
    return RenderResultPage(input, pageNo);
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}

}  // namespace quorvan
