#pragma once
// A search over the catalog: the query words resolved in the dictionary, the
// parameters of the last setup (page sizes, word window, division, date
// filter), the walk's cursors, the ranked hits and the result page.
//
//   search/QuerySetup.cpp    InitSearch, InitSearchEx
//   search/ExecuteSearch.cpp Execute, DivisionTest, DistanceTest, ranking
//   search/ResultPage.cpp    PageText
//
// Query words and hits point into the catalog's stores: Reset before the
// catalog is initialised again. Thread notes: one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/FileLookup.h"
#include "search/CandidateTests.h"
#include "search/SearchResult.h"
#include "store/Catalog.h"

namespace quorvan {

class Query {
 public:
  // `catalog` and `settingsPath` are kept by reference: both must outlive the query.
  Query(const Catalog& catalog, const std::string& settingsPath);

  // Empties the query state and the hit list.
  void Reset();

  // Query setup: splits `query` at spaces into at most 64 words (a leading
  // '-' marks a word excluded), resolves each in the dictionary and reads the
  // page sizes. Ok, NotInitialised, EmptyQuery (query null), WordNotFound
  // (a required word is unknown; see wrongSearchWord()), NoSearchWord, or
  // OutOfMemory when a query word cannot be copied.
  [[nodiscard]] Result InitSearch(const char* query);
  // InitSearch plus a word window (`distance`; with `maxDistance` false the
  // required words must never come that close), a named division of the
  // "Divisions" section (`where`, null or empty for the whole document) and a
  // date filter (`dateMode` 1: modified within `days` days, 2: earlier, 0:
  // none, other: nothing passes). Date mode and days are stored even when
  // the setup fails.
  [[nodiscard]] Result InitSearchEx(const char* query, const char* where, std::uint32_t distance,
                                    bool maxDistance, std::int32_t dateMode, std::int32_t days);
  // Runs the query set up last; every execution starts from an empty result
  // list. Ok, NotInitialised, or NotReady when no query is set up. The hits
  // are ranked by density.
  [[nodiscard]] Result Execute();
  // Page `pageNo` of the hits as single-byte HTML; see RenderResultPage.
  // Empty when memory runs out before any of it could be assembled.
  std::string PageText(std::int32_t pageNo) const;

  const char* wrongSearchWord() const { return wrongSearchWord_; }
  const std::vector<std::unique_ptr<SearchResult>>& hits() const { return hits_; }
  std::uint32_t queryWordCount() const { return queryWordCount_; }
  const DictEntry* queryWord(std::uint32_t i) const { return queryWords_[i]; }
  bool queryWordExcluded(std::uint32_t i) const { return excluded_[i] != 0; }
  // The word's text as the dictionary stores it ("" when it cannot be resolved).
  const char* QueryWordText(std::uint32_t i) const;
  std::int32_t hitsPerPage() const { return hitsPerPage_; }
  std::int32_t hitPages() const { return hitPages_; }
  std::uint32_t maximumHits() const { return maximumHits_; }
  std::uint32_t distance() const { return distance_; }
  bool maxDistance() const { return maxDistance_; }
  std::uint32_t divisionFrom() const { return divisionFrom_; }
  std::uint32_t divisionTo() const { return divisionTo_; }
  std::int32_t dateMode() const { return dateMode_; }
  std::int32_t days() const { return days_; }
  std::uint32_t searchTime() const { return searchTime_; }

 private:
  // InitSearch, reading the named division's text (`where` not empty) into
  // *divisionText in the same reading of the settings as the page sizes.
  Result SetUp(const char* query, const char* where, std::string* divisionText);
  // Sets divisionFrom_ and divisionTo_ from a division's text.
  void SetDivision(const std::string& text);
  // Checks candidate document `id` (division or distance, file present, date)
  // and appends a hit when it passes; the file is looked up through files_.
  // False when no memory could be had.
  bool CheckCandidate(std::uint32_t id, std::int64_t dateLimit);
  // The positions of the required words on the candidate, into `lists`
  // (kMaxQueryWords of them); returns how many.
  std::uint32_t RequiredPositions(PositionList* lists) const;
  // True when every required word has a position inside the division.
  bool DivisionTest(std::uint32_t wordCount) const;
  // True when the required words come within the distance of each other
  // (inside the division), or, with maxDistance_ false, when they never do.
  bool DistanceTest(std::uint32_t wordCount) const;
  // Orders the hits by descending density, equal densities keeping their order.
  void RankHits();
  // Empties the hit list, keeping up to kSpareHits of its records for the
  // next execution (which then allocates none for as many hits).
  void ClearHits();

  const Catalog& catalog_;
  const std::string& settingsPath_;

  // Query words.
  std::array<DictEntry*, kMaxQueryWords> queryWords_ = {};
  std::array<std::uint8_t, kMaxQueryWords> excluded_ = {};
  std::array<const WordMapRecord*, kMaxQueryWords> cursors_ = {};
  std::uint32_t queryWordCount_ = 0;
  char wrongSearchWord_[256] = {};

  // Parameters of the last setup.
  std::uint32_t distance_ = 0;
  bool maxDistance_ = true;
  std::uint32_t divisionFrom_ = 0;
  std::uint32_t divisionTo_ = 100;
  std::uint32_t maximumHits_ = 0;
  std::int32_t hitsPerPage_ = 0;  // 0 until the first query setup reads it
  std::int32_t hitPages_ = 0;
  std::int32_t dateMode_ = 0;
  std::int32_t days_ = 0;

  // The look-ups of the hits' files; each execution is one batch of them.
  platform::FileLookup files_;

  // Results of the last execution.
  std::vector<std::unique_ptr<SearchResult>> hits_;
  // Hit records kept from earlier executions, and the ranking's buffers.
  static constexpr std::size_t kSpareHits = 4096;
  struct RankKey {
    double density;
    std::size_t position;  // in the order found
  };
  std::vector<std::unique_ptr<SearchResult>> spareHits_;
  std::vector<RankKey> rankKeys_;
  std::vector<std::unique_ptr<SearchResult>> rankedHits_;
  std::uint32_t searchTime_ = 0;
};

}  // namespace quorvan
