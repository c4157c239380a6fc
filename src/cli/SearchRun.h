#pragma once
// One search as both front ends run it, `quorvan search` and the search page:
// the query's own checks, the catalog's open, then the ranked search over
// every matching document (search/RankedSearch.h) or, with `firstFound`, the
// engine's own search steps exactly as the component answers them. The run says what happened in a
// SearchOutcome; each front end only puts that into its own words (the tool: a line on stderr and
// an exit code; the page: an HTTP status and JSON). A new search option is a field of SearchQuery
// used in SearchRun.cpp, plus its parsing in each front end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "base/Status.h"
#include "core/EngineCore.h"
#include "search/HitLimit.h"
#include "search/PageText.h"
#include "search/RankedQuery.h"
#include "search/RankedSearch.h"

namespace quorvan::cli {

// Which documents the modification date lets through. The values are the
// engine's query setup's date modes.
enum class DateMode : std::int32_t {
  kAny = 0,
  kNewer = 1,  // changed within `days` days
  kOlder = 2,  // changed before `days` days ago
};

struct SearchQuery {
  // The query tokens in the catalog's code page, as QueryWordsOf makes them:
  // words, `prefix*` and `"phrase words"`; a leading '-' excludes one.
  std::vector<std::string> words;
  std::string where;           // a name of the Divisions section; empty: whole documents
  std::uint32_t distance = 0;  // 0: the required words anywhere in a document
  bool apart = false;          // the words must never come within `distance`
  DateMode dateMode = DateMode::kAny;
  std::int32_t days = 0;
  // The engine's search: the first HitsPerPage x HitPages documents found,
  // ranked among themselves. Otherwise every matching document is ranked.
  bool firstFound = false;
  // An accent-free word also finds its accented forms (`cafe` finds `café`);
  // false: every word finds only itself. The ranked search only.
  bool accentForms = true;
};

// How a search ended. `result` and `queryResult` are the engine's codes as the
// tool reports them: the last step's result, and the query setup's (or the
// open's, when the run ended there); both Ok when a check ended it.
struct SearchOutcome {
  enum class Kind {
    kOk,            // the run's core() holds the hits
    kTooManyWords,  // `detail`: the sentence saying so
    kBadQuery,      // `detail`: why the query cannot be searched (a prefix too broad, ...)
    kNoDivision,    // `where` is not defined; `divisions`: the names that are
    kNoCatalog,     // `detail`: the catalog folder (a Windows path) without the catalog
    kDamaged,       // `detail`: the damage the open found, as one line
    kHeld,          // the engine cannot open the catalog: being built, or unreadable
    kOpenFailed,    // the engine cannot open the catalog for another reason
    kWordNotFound,  // `detail`: the required word that is not in the catalog
    kNoSearchWord,  // no required word of the query is in the catalog
    kSearchFailed,  // the query setup or the search failed: `result`
  };

  Kind kind = Kind::kOk;
  std::string detail;
  std::vector<std::string> divisions;
  Result result = result::Ok;
  Result queryResult = result::Ok;

  bool ok() const { return kind == Kind::kOk; }
};

// Whether the catalog's quick check runs before the engine opens it.
enum class DamageCheck { kCheck, kSkip };

// The one way a front end opens the catalog for reading: kNoCatalog when the
// catalog folder lacks one of the catalog's files (opening would create empty
// word index files there), kDamaged when `damageCheck` asks for the quick
// check and it finds damage the loaders would forgive, kHeld or kOpenFailed
// when `core.Init` fails; else kOk with `core` initialised.
SearchOutcome OpenCatalog(EngineCore& core, DamageCheck damageCheck);

// Failed with "the query has N words; at most 64 can be searched (...)" when
// `count` is more than a query can hold.
Status CheckWordLimit(std::size_t count);

// "no division 'NAME' in the Divisions section; defined: A<separator>B", or
// "defined: none": the sentence for kNoDivision, in the settings' code page.
std::string NoDivisionSentence(const std::string& where, const std::vector<std::string>& divisions,
                               std::string_view separator);

// An engine code as the front ends show it: "0x%08X".
std::string EngineCodeText(Result code);

class SearchRun {
 public:
  explicit SearchRun(SearchQuery query) : query_(std::move(query)) {}
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  const SearchQuery& query() const { return query_; }

  // The query's own faults, found before the catalog is touched: more words
  // than a query holds, a division that is not defined. kOk when it has none.
  SearchOutcome Check() const;
  // Opens the catalog (the damage checked) and runs the query: the setup,
  // then the search. Call after Check() said kOk. On kOk core() holds the hits.
  SearchOutcome Run();

  // The engine the run searched with (first-found: its hits and timing).
  EngineCore& core() { return core_; }
  const EngineCore& core() const { return core_; }

  // What the run found, whichever search ran: the hits shown, best first,
  // each hit's counts[k] belonging to query word k.
  const std::vector<std::unique_ptr<SearchResult>>& hits() const;
  // The number of matching documents: ranked, all of them (RankedSearch's
  // total()); first-found, the hits found, which stop at limit().
  std::uint32_t total() const;
  // HitsPerPage x HitPages: the most hits a run shows.
  std::uint32_t limit() const;
  std::uint32_t searchTime() const;  // milliseconds
  // The required word that is not in the catalog ("" when there is none).
  const char* wrongWord() const;
  // The query words as the catalog spells them, in query order.
  std::vector<PageQueryWord> words() const;
  // The hits a result page holds: HitsPerPage as the run read it.
  std::int32_t hitsPerPage() const;
  // The words a snippet of a hit marks: the dictionary text of every word the
  // required part of the query matched (a prefix's words, a word's accented
  // forms, each word of a phrase).
  std::vector<std::string> MarkedWords() const;
  // Page `pageNo` of the hits as the engine's result page (RenderResultPage).
  std::string PageText(std::int32_t pageNo) const;

 private:
  // The ranked search of an opened catalog, into `outcome`.
  void RunRanked(SearchOutcome& outcome);

  const SearchQuery query_;
  EngineCore core_;
  RankedSearch ranked_{core_.catalog()};
  std::vector<std::string> wordTexts_;  // ranked: each query word's dictionary text
  std::vector<bool> wordExcluded_;
  std::vector<std::string> markedWords_;  // ranked
  std::string wrongWord_;                 // ranked
  HitLimit hitLimit_;
};

}  // namespace quorvan::cli
