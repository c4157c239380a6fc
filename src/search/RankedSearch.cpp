#include "search/RankedSearch.h"

#include <algorithm>
#include <limits>
#include <new>
#include <span>

#include "platform/Clock.h"
#include "search/CandidateTests.h"
#include "store/WordIndex.h"

namespace quorvan {

namespace {

// One term's documents: the merge of its entries' chains, newest first.
class TermCursor {
 public:
  TermCursor(const WordIndex& wordIndex, const QueryTerm& term) : wordIndex_(&wordIndex) {
    // An entry listed twice is one word: counted once.
    std::vector<const DictEntry*> entries(term.entries);
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    cursors_.reserve(entries.size());
    for (const DictEntry* entry : entries) {
      const WordMapRecord* head = entry != nullptr && entry->chainHead != kNoRecord
                                      ? wordIndex.GetRecord(entry->chainHead)
                                      : nullptr;
      if (head != nullptr) cursors_.push_back(head);
    }
  }

  // Moves to the newest document at or below `target` that holds an entry;
  // false when there is none.
  bool SkipTo(std::uint32_t target) {
    if (started_ && (done_ || doc_ <= target)) return !done_;
    started_ = true;
    bool any = false;
    std::uint32_t best = 0;
    for (const WordMapRecord*& cursor : cursors_) {
      while (cursor != nullptr && cursor->documentId > target) {
        cursor = NextInChain(*wordIndex_, *cursor);
      }
      if (cursor != nullptr && (!any || cursor->documentId > best)) {
        best = cursor->documentId;
        any = true;
      }
    }
    done_ = !any;
    doc_ = best;
    return any;
  }

  std::uint32_t doc() const { return doc_; }

  // The term's occurrences in doc().
  std::uint32_t Count() const {
    std::uint32_t count = 0;
    for (const WordMapRecord* cursor : cursors_) {
      if (cursor != nullptr && cursor->documentId == doc_) count += cursor->positionCount;
    }
    return count;
  }

  // The term's positions in doc(), ascending; null when one of them cannot be read.
  PositionList Positions() {
    const WordMapRecord* only = nullptr;
    std::size_t holders = 0;
    for (const WordMapRecord* cursor : cursors_) {
      if (cursor != nullptr && cursor->documentId == doc_) {
        only = cursor;
        ++holders;
      }
    }
    if (holders == 1) return {wordIndex_->GetPositions(*only), only->positionCount};
    merged_.clear();
    for (const WordMapRecord* cursor : cursors_) {
      if (cursor == nullptr || cursor->documentId != doc_) continue;
      const std::uint32_t* positions = wordIndex_->GetPositions(*cursor);
      if (positions == nullptr) return {};
      const std::size_t middle = merged_.size();
      merged_.insert(merged_.end(), positions, positions + cursor->positionCount);
      std::inplace_merge(merged_.begin(), merged_.begin() + middle, merged_.end());
    }
    return {merged_.data(), static_cast<std::uint32_t>(merged_.size())};
  }

 private:
  const WordIndex* wordIndex_;
  std::vector<const WordMapRecord*> cursors_;  // null where an entry's chain has ended
  std::vector<std::uint32_t> merged_;
  std::uint32_t doc_ = 0;
  bool started_ = false;
  bool done_ = false;
};

// One query item's documents, newest first: a term's, or those where a
// phrase's terms stand at consecutive positions.
class ItemCursor {
 public:
  ItemCursor(const WordIndex& wordIndex, const QueryItem& item) {
    terms_.reserve(item.terms.size());
    for (const QueryTerm& term : item.terms) terms_.emplace_back(wordIndex, term);
  }

  // Moves to the newest matching document at or below `target`; false when
  // there is none.
  bool SkipTo(std::uint32_t target) {
    if (started_ && (done_ || doc_ <= target)) return !done_;
    started_ = true;
    if (terms_.size() == 1) {
      done_ = !terms_[0].SkipTo(target);
      doc_ = terms_[0].doc();
      return !done_;
    }
    for (;;) {
      if (!CommonDocument(&target)) {
        done_ = true;
        return false;
      }
      if (FindPhrase()) {
        doc_ = target;
        return true;
      }
      if (target == 0) {
        done_ = true;
        return false;
      }
      --target;
    }
  }

  std::uint32_t doc() const { return doc_; }
  std::uint32_t Count() const {
    return terms_.size() == 1 ? terms_[0].Count() : static_cast<std::uint32_t>(starts_.size());
  }
  PositionList Positions() {
    if (terms_.size() == 1) return terms_[0].Positions();
    return {starts_.data(), static_cast<std::uint32_t>(starts_.size())};
  }

 private:
  // Moves every term to the newest document at or below *target that holds
  // them all, into *target; false when there is none.
  bool CommonDocument(std::uint32_t* target) {
    const std::size_t n = terms_.size();
    std::size_t agreed = 0;
    for (std::size_t i = 0;; i = (i + 1 == n) ? 0 : i + 1) {
      if (terms_.empty() || !terms_[i].SkipTo(*target)) return false;
      if (terms_[i].doc() < *target) {
        *target = terms_[i].doc();
        agreed = 1;
      } else {
        ++agreed;
      }
      if (agreed == n) return true;
    }
  }

  // The positions in the terms' common document where the phrase starts,
  // into starts_; true when there is one.
  bool FindPhrase() {
    const std::size_t n = terms_.size();
    lists_.resize(n);
    next_.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
      lists_[j] = terms_[j].Positions();
      if (lists_[j].positions == nullptr) return false;
    }
    // Merged positions of a term with several entries live in the term: a
    // later term's merge does not disturb an earlier one's.
    starts_.clear();
    const PositionList& first = lists_[0];
    for (std::uint32_t s = 0; s < first.count; ++s) {
      const std::uint64_t start = first.positions[s];
      bool found = true;
      for (std::size_t j = 1; j < n && found; ++j) {
        const PositionList& list = lists_[j];
        std::uint32_t& k = next_[j];
        while (k < list.count && list.positions[k] < start + j) ++k;
        // Past the end of one term's positions, no later start can match.
        if (k == list.count) return !starts_.empty();
        found = list.positions[k] == start + j;
      }
      if (found) starts_.push_back(static_cast<std::uint32_t>(start));
    }
    return !starts_.empty();
  }

  std::vector<TermCursor> terms_;
  std::vector<PositionList> lists_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> starts_;  // a phrase's starts in doc()
  std::uint32_t doc_ = 0;
  bool started_ = false;
  bool done_ = false;
};

// Ranks `a` before `b`: higher density, then the newer document.
bool Better(double aDensity, std::uint32_t aId, double bDensity, std::uint32_t bId) {
  return aDensity > bDensity || (aDensity == bDensity && aId > bId);
}

}  // namespace

// The cursors of one pass over the chains.
class RankedSearch::Walk {
 public:
  Walk(const WordIndex& wordIndex, const RankedQuery& query) {
    for (std::size_t k = 0; k < query.items.size(); ++k) {
      const QueryItem& item = query.items[k];
      bool usable = !item.terms.empty();
      for (const QueryTerm& term : item.terms) usable = usable && !term.entries.empty();
      if (item.excluded) {
        if (usable) excluded_.emplace_back(wordIndex, item);
      } else {
        if (!usable) matchesNothing_ = true;
        required_.emplace_back(wordIndex, item);
        requiredIndex_.push_back(k);
      }
    }
  }

  std::vector<ItemCursor> required_;
  std::vector<std::size_t> requiredIndex_;  // item number of each required cursor
  std::vector<ItemCursor> excluded_;
  bool matchesNothing_ = false;
};

RankedSearch::RankedSearch(const Catalog& catalog) : catalog_(catalog) {}
RankedSearch::~RankedSearch() = default;

Result RankedSearch::Run(const RankedQuery& query, std::uint32_t limit) {
  hits_.clear();
  heap_.clear();
  vanished_.clear();
  total_ = 0;
  searchTime_ = 0;
  if (!catalog_.initialised() || catalog_.wordIndex() == nullptr ||
      catalog_.fileTable() == nullptr) {
    return result::NotInitialised;
  }
  const bool anyRequired = std::any_of(query.items.begin(), query.items.end(),
                                       [](const QueryItem& item) { return !item.excluded; });
  if (!anyRequired || query.items.size() > kMaxQueryWords) return result::NotReady;

  const std::uint32_t t0 = platform::TickCount();
  try {
    itemCount_ = query.items.size();
    files_.NewBatch();  // this run sees the files as they are now
    const auto dateMode = static_cast<std::int32_t>(query.dateMode);
    const std::int64_t dateLimit = dateMode != 0 ? DateLimit(query.days) : 0;
    // Without a date condition a kept candidate may turn out to have no file;
    // the pass then runs again keeping more (the known missing left out).
    std::size_t slack = 0;
    for (;;) {
      const std::size_t capacity = std::size_t{limit} + slack;
      std::uint32_t matches = RankPass(query, capacity, dateLimit);
      std::sort_heap(heap_.begin(), heap_.end(), [](const Kept& a, const Kept& b) {
        return Better(a.density, a.id, b.density, b.id);
      });
      hits_.clear();
      std::size_t newlyVanished = 0;
      for (const Kept& kept : heap_) {
        if (hits_.size() == limit) break;
        const char* path = nullptr;
        catalog_.fileTable()->Lookup(kept.id, &path);
        if (path == nullptr || (dateMode == 0 && !files_.Exists(path))) {
          vanished_.insert(kept.id);
          ++newlyVanished;
          --matches;
          continue;
        }
        AddHit(kept, path);
      }
      total_ = matches;
      // Done when the hits are complete or the heap held every match.
      if (hits_.size() == limit || heap_.size() == matches + newlyVanished) break;
      slack = std::max<std::size_t>({2 * slack, 2 * vanished_.size(), 16});
    }
  } catch (const std::bad_alloc&) {
    hits_.clear();
    heap_.clear();
    total_ = 0;
    searchTime_ = platform::TickCount() - t0;
    return result::OutOfMemory;
  }
  heap_.clear();
  searchTime_ = platform::TickCount() - t0;
  return result::Ok;
}

std::uint32_t RankedSearch::RankPass(const RankedQuery& query, std::size_t capacity,
                                     std::int64_t dateLimit) {
  heap_.clear();
  const WordIndex& wordIndex = *catalog_.wordIndex();
  FileTable& fileTable = *catalog_.fileTable();
  Walk walk(wordIndex, query);
  if (walk.matchesNothing_) return 0;

  std::uint32_t required = static_cast<std::uint32_t>(walk.required_.size());
  const std::uint32_t distance = EffectiveDistance(query.distance, required, !query.apart);
  const bool wholeDocument = WholeDocument(query.divisionFrom, query.divisionTo);
  const auto dateMode = static_cast<std::int32_t>(query.dateMode);
  const auto rankedBefore = [](const Kept& a, const Kept& b) {
    return Better(a.density, a.id, b.density, b.id);
  };
  std::vector<PositionList> lists(required);
  std::uint32_t counts[kMaxQueryWords] = {};
  std::uint32_t matches = 0;

  // A document that matches, as the walk finds it (newest first).
  const auto consider = [&](std::uint32_t c) {
    for (ItemCursor& excluded : walk.excluded_) {
      if (excluded.SkipTo(c) && excluded.doc() == c) return;
    }
    if (!vanished_.empty() && vanished_.count(c) != 0) return;
    const FileMapRecord* record = fileTable.Lookup(c, nullptr);
    if (record == nullptr) return;
    if (distance != 0 || !wholeDocument) {
      for (std::uint32_t r = 0; r < required; ++r) lists[r] = walk.required_[r].Positions();
      const bool pass = distance != 0 ? WindowTest(lists, query.divisionFrom, query.divisionTo,
                                                   record->wordCount, distance, !query.apart)
                                      : InsideDivision(lists, query.divisionFrom, query.divisionTo,
                                                       record->wordCount);
      if (!pass) return;
    }
    if (dateMode != 0) {
      const char* path = nullptr;
      fileTable.Lookup(c, &path);
      if (path == nullptr || !FilePasses(files_, path, dateMode, dateLimit)) return;
    }
    ++matches;
    if (capacity == 0) return;
    std::uint64_t sum = 0;
    for (std::uint32_t r = 0; r < required; ++r) {
      counts[r] = walk.required_[r].Count();
      sum += counts[r];
    }
    // As HitDensity computes it, so that equal densities compare equal.
    const double density =
        record->wordCount == 0 ? 0.0 : static_cast<double>(sum) / record->wordCount;
    std::uint32_t slot = 0;
    if (heap_.size() < capacity) {
      // The counts' room grows with the heap: a limit far beyond the matches
      // (the settings' "no limit") costs nothing up front.
      slot = static_cast<std::uint32_t>(heap_.size());
      if (keptCounts_.size() < (std::size_t{slot} + 1) * itemCount_) {
        keptCounts_.resize((std::size_t{slot} + 1) * itemCount_);
      }
    } else if (density > heap_.front().density) {
      // Equal densities lose: this document is older than every kept one.
      std::pop_heap(heap_.begin(), heap_.end(), rankedBefore);
      slot = heap_.back().slot;
      heap_.pop_back();
    } else {
      return;
    }
    std::uint32_t* kept = &keptCounts_[std::size_t{slot} * itemCount_];
    std::fill(kept, kept + itemCount_, 0);
    for (std::uint32_t r = 0; r < required; ++r) kept[walk.requiredIndex_[r]] = counts[r];
    heap_.push_back({density, c, record, slot});
    std::push_heap(heap_.begin(), heap_.end(), rankedBefore);
  };

  // The required items' cursors leapfrog down to documents they all hold.
  std::uint32_t target = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t agreed = 0;
  for (std::uint32_t i = 0;; i = (i + 1 == required) ? 0 : i + 1) {
    ItemCursor& item = walk.required_[i];
    if (!item.SkipTo(target)) break;
    if (item.doc() < target) {
      target = item.doc();
      agreed = 1;
    } else {
      ++agreed;
    }
    if (agreed == required) {
      consider(target);
      if (target == 0) break;
      --target;
      agreed = 0;
    }
  }
  return matches;
}

void RankedSearch::AddHit(const Kept& kept, const char* path) {
  auto hit = std::make_unique<SearchResult>();
  hit->record = kept.record;
  hit->path = path;
  const std::uint32_t* counts = &keptCounts_[std::size_t{kept.slot} * itemCount_];
  std::copy(counts, counts + itemCount_, hit->counts);
  hits_.push_back(std::move(hit));
}

}  // namespace quorvan
