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
#include "platform/DirectorySearch.h"
#include "search/Query.h"
#include "store/WordIndex.h"

namespace quorvan {

namespace {

constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

// Bounds of the division in positions for a document of `wordCount` words.
// Formed in 64 bits: both fit 32 bits again, as they never exceed wordCount.
std::uint32_t DivisionBound(std::uint32_t percent, std::uint32_t wordCount) {
  return static_cast<std::uint32_t>(std::uint64_t{percent} * wordCount / 100);
}

// The documents modified after this moment pass date mode 1, those before it
// mode 2. Formed in 64 bits: days x 86400 as a 32-bit product wraps from
// 24,856 days on, which turned "older than 100000 days" into "newer than a
// date in this century". A limit further back than file times reach stays at
// the earliest one.
std::int64_t DateLimit(std::int32_t days) {
  const std::int64_t seconds = std::int64_t{days} * 86400;
  const std::int64_t now = static_cast<std::int64_t>(platform::CurrentFileTime());
  constexpr std::int64_t kLimit =
      std::numeric_limits<std::int64_t>::max() / kFileTimeUnitsPerSecond;
  if (seconds >= kLimit) return std::numeric_limits<std::int64_t>::min();
  if (seconds <= -kLimit) return std::numeric_limits<std::int64_t>::max();
  // now - span only overflows upwards: now is positive and |span| < 2^63.
  const std::int64_t span = seconds * kFileTimeUnitsPerSecond;
  if (span < 0 && now > std::numeric_limits<std::int64_t>::max() + span) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return now - span;
}

// The record following `record` in its chain, or null when the chain ends,
// the record is missing or the chain does not descend (a damaged catalog).
// Inline, with the word index passed in: the walk takes this step for every
// record of every query word's chain.
inline const WordMapRecord* NextInChain(const WordIndex& wordIndex, const WordMapRecord& record) {
  if (record.previousRecord == kNoRecord) return nullptr;
  const WordMapRecord* next = wordIndex.GetRecord(record.previousRecord);
  // Chains strictly descend; one that does not is damaged and ends here, so
  // that no walk can circle.
  if (next == nullptr || next->documentId >= record.documentId) return nullptr;
  return next;
}

}  // namespace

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

  // The file must exist; only a date condition needs its last-write time.
  // No document passes another date mode, whatever its file.
  if (dateMode_ == 0) {
    if (!files_.Exists(path)) return true;
  } else if (dateMode_ == 1 || dateMode_ == 2) {
    platform::FindRecord found;
    if (!files_.LookUp(path, &found)) return true;
    const auto lastWrite = static_cast<std::int64_t>(
        std::min<std::uint64_t>(found.lastWriteTime, std::numeric_limits<std::int64_t>::max()));
    if (dateMode_ == 1 ? !(lastWrite > dateLimit) : !(lastWrite < dateLimit)) return true;
  } else {
    return true;
  }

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

bool Query::DivisionTest(std::uint32_t wordCount) const {
  const WordIndex* wordIndex = catalog_.wordIndex();
  if (divisionFrom_ == 0 && divisionTo_ >= 100) return true;
  const std::uint32_t lo = DivisionBound(divisionFrom_, wordCount);
  const std::uint32_t hi = DivisionBound(divisionTo_, wordCount);
  for (std::uint32_t k = 0; k < queryWordCount_; ++k) {
    if (excluded_[k] != 0) continue;
    const WordMapRecord* cursor = cursors_[k];
    const std::uint32_t* positions = wordIndex->GetPositions(*cursor);
    if (positions == nullptr) return false;
    bool inside = false;
    for (std::uint32_t s = 0; s < cursor->positionCount && positions[s] <= hi; ++s) {
      if (positions[s] >= lo) {
        inside = true;
        break;
      }
    }
    if (!inside) return false;
  }
  return true;
}

bool Query::DistanceTest(std::uint32_t wordCount) const {
  const WordIndex* wordIndex = catalog_.wordIndex();
  const std::uint32_t lo = DivisionBound(divisionFrom_, wordCount);
  const std::uint32_t hi = DivisionBound(divisionTo_, wordCount);
  const std::uint32_t* positions[kMaxQueryWords];
  std::uint32_t count[kMaxQueryWords];
  std::uint32_t index[kMaxQueryWords];
  std::uint32_t r = 0;
  for (std::uint32_t k = 0; k < queryWordCount_; ++k) {
    if (excluded_[k] != 0) continue;
    const WordMapRecord* cursor = cursors_[k];
    positions[r] = wordIndex->GetPositions(*cursor);
    count[r] = cursor->positionCount;
    if (positions[r] == nullptr) return false;
    std::uint32_t s = 0;
    while (s < count[r] && positions[r][s] < lo) ++s;
    if (s == count[r] || positions[r][s] > hi) return false;
    index[r] = s;
    ++r;
  }

  bool window = false;
  for (;;) {
    std::uint32_t low = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t high = 0;
    bool outside = false;
    for (std::uint32_t w = 0; w < r; ++w) {
      const std::uint32_t v = positions[w][index[w]];
      if (v > hi) {
        outside = true;
        break;
      }
      low = std::min(low, v);
      high = std::max(high, v);
    }
    if (outside) break;
    if (high - low < distance_) {
      window = true;
      break;
    }
    // Every word still before the window's possible start steps on.
    bool exhausted = false;
    for (std::uint32_t w = 0; w < r && !exhausted; ++w) {
      while (positions[w][index[w]] <= high - distance_) {
        if (++index[w] == count[w]) {
          exhausted = true;
          break;
        }
      }
    }
    if (exhausted) break;
  }
  return maxDistance_ ? window : !window;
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
