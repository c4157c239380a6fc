// The result page of the current search: the engine's query state handed to
// the page assembly, and the page as the wide string the component returns
// (which maps an empty one to its own out-of-memory code).

#include <new>
#include <string>

#include "core/EngineCore.h"
#include "platform/TextCodec.h"
#include "search/PageText.h"

namespace quorvan {

std::string EngineCore::CreatePageText(std::int32_t pageNo) const {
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

std::u16string EngineCore::CreateHTMLString(std::int32_t pageNo) const {
  try {
    return platform::AnsiToWide(CreatePageText(pageNo));
  } catch (const std::bad_alloc&) {
    return std::u16string();
  }
}

}  // namespace quorvan
