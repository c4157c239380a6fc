#pragma once
// What the search page shows of one result page beside the engine's page:
// each shown hit's snippet, and the answer for a page past the last one. The
// engine's page repeats the last hit for such a page (its defined
// arithmetic); the page says instead that there are no more hits.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace quorvan::cli {
class SearchRun;
}

namespace quorvan::cli::serve {

// Adds to the search's `answer` "pages" (the number of result pages) and
// either "pastEnd": true, when `page` (from 1) lies past the last page of
// hits (then the engine's page is not to be shown: false is returned), or
// "hits": one object per hit of that page, in list order, with its "path"
// (UTF-8) and snippet fields (AddSnippetFields); true then. Each shown hit's
// document is read again, no other.
bool AddShownHits(nlohmann::ordered_json& answer, SearchRun& run, std::int64_t page);

}  // namespace quorvan::cli::serve
