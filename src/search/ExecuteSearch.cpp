// Search execution: a merge of the query words' occurrence chains, which run
// from the newest document to the oldest, then the per-candidate checks
// (division or distance on the stored positions, the file's existence and
// last-write time) and the ranking by density.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "search/CandidateTests.h"
#include "search/Query.h"
#include "store/WordIndex.h"

namespace quorvan {

Result Query::Execute() {
  if (!catalog_.initialised()) return result::NotInitialised;
  if (queryWordCount_ == 0) return result::NotReady;

  // A repeated execution lists each hit once: the walk starts from an empty list.
  ClearHits();
  const std::uint32_t t0 = platform::TickCount();
  const std::uint32_t n = queryWordCount_;
  cursors_.fill(nullptr);
  const WordIndex* wordIndex = catalog_.wordIndex();

  // The candidate is the lowest head document among the required words; its
  // holder is that word.
  std::uint32_t c = kNoRecord;
  std::uint32_t h = kMaxQueryWords;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t head = queryWords_[i]->chainHead;
    cursors_[i] = head == kNoRecord ? nullptr : wordIndex->GetRecord(head);
    if (excluded_[i] != 0) continue;
    if (cursors_[i] == nullptr) {  // a required word without occurrences: no hits
      h = kMaxQueryWords;
      break;
    }
    if (cursors_[i]->documentId < c) {
      c = cursors_[i]->documentId;
      h = i;
    }
  }
  if (h == kMaxQueryWords) {
    cursors_.fill(nullptr);
    searchTime_ = platform::TickCount() - t0;
    return result::Ok;
  }

  const std::int64_t dateLimit = dateMode_ != 0 ? DateLimit(days_) : 0;
  files_.NewBatch();  // this run sees the files as they are now

  // Walk: each turn visits every other word once after the holder. A turn that
  // comes back to the holder with c unchanged has found every required word on
  // c and no excluded word there.
  bool more = true;
  std::uint32_t i = h;
  for (;;) {
    i = (i + 1 == n) ? 0 : i + 1;
    if (cursors_[i] != nullptr) {
      if (i != h) {
        const WordMapRecord* cursor = cursors_[i];
        while (cursor != nullptr && cursor->documentId > c) {
          if (cursor->previousRecord == kNoRecord) break;
          cursor = NextInChain(*wordIndex, *cursor);
        }
        cursors_[i] = cursor;
        if (cursor != nullptr) {
          const std::uint32_t d = cursor->documentId;
          if (d < c) {
            if (excluded_[i] == 0) {
              c = d;
              h = i;
            }
          } else if (d > c) {
            cursors_[i] = nullptr;  // nothing at or below c in this chain
          } else if (excluded_[i] != 0) {
            // The candidate holds an excluded word: the lowest required word
            // moves below it and holds the next candidate.
            std::uint32_t j = 0;
            while (excluded_[j] != 0) ++j;
            const WordMapRecord* lowest = cursors_[j];
            while (lowest != nullptr && lowest->documentId >= c) {
              if (lowest->previousRecord == kNoRecord) break;
              lowest = NextInChain(*wordIndex, *lowest);
            }
            if (lowest != nullptr && lowest->documentId < c) {
              c = lowest->documentId;
              h = j;
              cursors_[j] = lowest;
            } else {
              cursors_[j] = nullptr;
            }
            i = j;
          }
        }
      } else {
        if (!CheckCandidate(c, dateLimit) || hits_.size() >= maximumHits_) more = false;
        if (more) {
          cursors_[h] = NextInChain(*wordIndex, *cursors_[h]);
          if (cursors_[h] != nullptr) c = cursors_[h]->documentId;
        }
      }
    }
    if ((cursors_[i] == nullptr && excluded_[i] == 0) || !more) break;
  }

  RankHits();
  cursors_.fill(nullptr);
  searchTime_ = platform::TickCount() - t0;
  return result::Ok;
}

bool Query::CheckCandidate(std::uint32_t id, std::int64_t dateLimit) {
  const char* path = nullptr;
  const FileMapRecord* record = catalog_.fileTable()->Lookup(id, &path);
  if (record == nullptr || path == nullptr) return true;
  const bool pass =
      distance_ == 0 ? DivisionTest(record->wordCount) : DistanceTest(record->wordCount);
  if (!pass) return true;

  if (!FilePasses(files_, path, dateMode_, dateLimit)) return true;

  try {
    std::unique_ptr<SearchResult> hit;
    if (!spareHits_.empty()) {
      hit = std::move(spareHits_.back());
      spareHits_.pop_back();
      *hit = SearchResult{};
    } else {
      hit = std::make_unique<SearchResult>();
    }
    hit->record = record;
    hit->path = path;
    for (std::uint32_t k = 0; k < queryWordCount_; ++k) {
      const WordMapRecord* cursor = cursors_[k];
      if (excluded_[k] == 0 && cursor != nullptr && cursor->documentId == id) {
        hit->counts[k] = cursor->positionCount;
      }
    }
    hits_.push_back(std::move(hit));
  } catch (const std::bad_alloc&) {
    return false;  // keep what was found so far
  }
  return true;
}

std::uint32_t Query::RequiredPositions(PositionList* lists) const {
  const WordIndex* wordIndex = catalog_.wordIndex();
  std::uint32_t r = 0;
  for (std::uint32_t k = 0; k < queryWordCount_; ++k) {
    if (excluded_[k] != 0) continue;
    const WordMapRecord* cursor = cursors_[k];
    lists[r++] = {wordIndex->GetPositions(*cursor), cursor->positionCount};
  }
  return r;
}

bool Query::DivisionTest(std::uint32_t wordCount) const {
  if (WholeDocument(divisionFrom_, divisionTo_)) return true;
  PositionList lists[kMaxQueryWords];
  const std::uint32_t r = RequiredPositions(lists);
  return InsideDivision(std::span(lists, r), divisionFrom_, divisionTo_, wordCount);
}

bool Query::DistanceTest(std::uint32_t wordCount) const {
  PositionList lists[kMaxQueryWords];
  const std::uint32_t r = RequiredPositions(lists);
  return WindowTest(std::span(lists, r), divisionFrom_, divisionTo_, wordCount, distance_,
                    maxDistance_);
}

void Query::RankHits() {
  const std::size_t count = hits_.size();
  try {
    rankKeys_.resize(count);
    rankedHits_.reserve(count);
  } catch (const std::bad_alloc&) {
    return;  // unranked, in the order found
  }
  for (std::size_t i = 0; i < count; ++i)
    rankKeys_[i] = {HitDensity(*hits_[i], queryWordCount_), i};
  // Equal densities keep the order found: the position breaks the tie, which
  // makes the order that of a stable sort without the buffer one needs.
  std::sort(rankKeys_.begin(), rankKeys_.end(), [](const RankKey& a, const RankKey& b) {
    return a.density > b.density || (a.density == b.density && a.position < b.position);
  });
  rankedHits_.clear();
  for (const RankKey& key : rankKeys_) rankedHits_.push_back(std::move(hits_[key.position]));
  hits_.swap(rankedHits_);
  rankedHits_.clear();
}

void Query::ClearHits() {
  for (auto& hit : hits_) {
    if (spareHits_.size() >= kSpareHits) break;
    try {
      spareHits_.push_back(std::move(hit));
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  hits_.clear();
}

}  // namespace quorvan
