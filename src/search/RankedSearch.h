#pragma once
// The ranked search of the tool and the search page: every document that
// matches a RankedQuery is ranked, by the engine's density (the required
// items' occurrences per word of the document, HitDensity) and its tie order
// (equal densities newest document first, the order the engine's walk finds
// them), and the best `limit` are kept, with a bounded heap. The engine's own
// search (Query::Execute) instead ranks only the first HitsPerPage x HitPages
// documents it finds; the component's clients keep that.
//
// What a query item matches in a document:
//  - a term: the document holds any of its entries; its count there is the
//    sum of their position counts, its positions their merged positions;
//  - a phrase: its terms stand at consecutive positions (p, p+1, ...); its
//    count is the number of such runs, its positions those of their first
//    word.
// A document matches when it holds every required item and no excluded one,
// and the required items pass the word window (distance, apart) or, without
// one, the division, as the engine tests its required words.
//
// The count and the files (the contract of total()):
//  - Without a date condition the candidates are ranked on catalog data
//    alone, and the files are looked up lazily, in rank order, until `limit`
//    exist: a file checked and found missing (or a document whose path cannot
//    be read) drops out and the next candidate takes its place. total() is
//    the number of matching catalog documents less those found missing, so
//    a missing file past the kept hits still counts.
//  - With a date condition every candidate's file is looked up as the walk
//    meets it (its time decides whether it matches), so total() counts only
//    documents whose files exist and pass the date.
// Each run is one batch of file look-ups (platform::FileLookup).
//
// Hits and entries point into the catalog's stores: valid until the catalog
// is initialised again. Thread notes: one thread at a time.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/Result.h"
#include "platform/FileLookup.h"
#include "search/RankedQuery.h"
#include "search/SearchResult.h"
#include "store/Catalog.h"

namespace quorvan {

class RankedSearch {
 public:
  explicit RankedSearch(const Catalog& catalog);  // kept by reference
  ~RankedSearch();
  RankedSearch(const RankedSearch&) = delete;
  RankedSearch& operator=(const RankedSearch&) = delete;

  // Runs `query`, keeping the best `limit` hits (0: only the count). Ok,
  // NotInitialised, NotReady when the query has no required item or more
  // items than a hit can count (kMaxQueryWords), OutOfMemory. A required item
  // with a term without entries matches nothing; an excluded one is ignored.
  [[nodiscard]] Result Run(const RankedQuery& query, std::uint32_t limit);

  // The kept hits, best first; a hit's counts[k] is item k's count (0 for an
  // excluded item).
  const std::vector<std::unique_ptr<SearchResult>>& hits() const { return hits_; }
  // The number of matching documents (see the contract above).
  std::uint32_t total() const { return total_; }
  // Milliseconds the last run took.
  std::uint32_t searchTime() const { return searchTime_; }

 private:
  struct Kept {
    double density;
    std::uint32_t id;
    const FileMapRecord* record;
    std::uint32_t slot;  // its counts in keptCounts_
  };
  class Walk;

  // One walk over the chains keeping the best `capacity` candidates in
  // heap_; returns the number of matches.
  std::uint32_t RankPass(const RankedQuery& query, std::size_t capacity, std::int64_t dateLimit);
  // Adds the kept candidate at `kept` as a hit.
  void AddHit(const Kept& kept, const char* path);

  const Catalog& catalog_;
  platform::FileLookup files_;
  std::vector<Kept> heap_;  // worst first (a heap under Better)
  std::vector<std::uint32_t> keptCounts_;
  std::size_t itemCount_ = 0;
  std::unordered_set<std::uint32_t> vanished_;  // this run's candidates found without a file
  std::vector<std::unique_ptr<SearchResult>> hits_;
  std::uint32_t total_ = 0;
  std::uint32_t searchTime_ = 0;
};

}  // namespace quorvan
