// The result page of the current search: the engine's query state handed to
// the page assembly, and the page as the wide string the component returns.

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

Result EngineCore::CreateHTMLString(std::int32_t pageNo, std::u16string* page) const {
  if (page == nullptr) return result::PointerInvalid;
  try {
    *page = platform::AnsiToWide(CreatePageText(pageNo));
  } catch (const std::bad_alloc&) {
    return result::OutOfMemoryHresult;
  }
  return result::Ok;
}

}  // namespace quorvan
