/*
 * Turns one requested result page of a finished search into the JSON fields the search page shows:
 * the number of pages, then either a past-end flag or each shown hit's path and snippet, read from
 * the run's hit list.
 */
#include "cli/serve/ShownHits.h"

#include <nlohmann/json.hpp>

#include "cli/SearchRun.h"
#include "cli/Snippet.h"
#include "cli/TerminalText.h"
#include "search/SearchResult.h"

namespace quorvan::cli::serve {

bool AddShownHits(nlohmann::ordered_json& answer, SearchRun& run, std::int64_t page) {
  const std::uint64_t found = run.hits().size();
  // The engine's page reads a hits-per-page below 1 as its default.
  const std::uint64_t perPage =
      run.hitsPerPage() > 0 ? static_cast<std::uint64_t>(run.hitsPerPage()) : 200;
  // Rounds up: 450 hits at 200 per page give (450 + 199) / 200 = 3 pages, and no hits give 0
  // pages.
  const std::uint64_t pages = (found + perPage - 1) / perPage;
  const std::uint64_t shown = page < 1 ? 1 : static_cast<std::uint64_t>(page);
  answer["pages"] = pages;
  // With no hits at all the page is never past the end, so a request for page 4 of 0 hits still
  // goes on to the snippets.
  if (found > 0 && shown > pages) {
    answer["pastEnd"] = true;
    return false;
  }
  const std::size_t first = (shown - 1) * perPage;
  const std::vector<Snippet> snippets = SnippetsOfHits(run, first, perPage);
  nlohmann::ordered_json hits = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < snippets.size(); ++i) {
    // Snippet i belongs to hit first + i, so the snippets are taken in list order from the first
    // hit of the page.
    const SearchResult& hit = *run.hits()[first + i];
    // A hit without a path is shown with an empty one.
    nlohmann::ordered_json object = {{"path", TextForJson(hit.path != nullptr ? hit.path : "")}};
    AddSnippetFields(object, snippets[i]);
    hits.push_back(std::move(object));
  }
  answer["hits"] = std::move(hits);
  return true;
}

}  // namespace quorvan::cli::serve
