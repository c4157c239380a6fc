#pragma once
// One search as both front ends run it, `quorvan search` and the search page:
// the query's own checks, the catalog's open and the engine's three search
// steps. The run says what happened in a SearchOutcome; each front end only
// puts that into its own words (the tool: a line on stderr and an exit code;
// the page: an HTTP status and JSON). A new search option is a field of
// SearchQuery used in SearchRun.cpp, plus its parsing in each front end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "base/Status.h"
#include "core/EngineCore.h"

namespace quorvan::cli {

// Which documents the modification date lets through. The values are the
// engine's query setup's date modes.
enum class DateMode : std::int32_t {
  kAny = 0,
  kNewer = 1,  // changed within `days` days
  kOlder = 2,  // changed before `days` days ago
};

struct SearchQuery {
  // The query words in the catalog's code page, as QueryWordsOf makes them;
  // a leading '-' excludes a word.
  std::vector<std::string> words;
  std::string where;           // a name of the Divisions section; empty: whole documents
  std::uint32_t distance = 0;  // 0: the required words anywhere in a document
  bool apart = false;          // the words must never come within `distance`
  DateMode dateMode = DateMode::kAny;
  std::int32_t days = 0;
};

// How a search ended. `result` and `queryResult` are the engine's codes as the
// tool reports them: the last step's result, and the query setup's (or the
// open's, when the run ended there); both Ok when a check ended it.
struct SearchOutcome {
  enum class Kind {
    kOk,            // the run's core() holds the hits
    kTooManyWords,  // `detail`: the sentence saying so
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

  // The engine the run searched with: its hits, timing and the word not found.
  EngineCore& core() { return core_; }
  const EngineCore& core() const { return core_; }

 private:
  const SearchQuery query_;
  EngineCore core_;
};

}  // namespace quorvan::cli
