#include "search/CandidateTests.h"

#include <algorithm>
#include <limits>

#include "platform/Clock.h"
#include "platform/DirectorySearch.h"

namespace quorvan {

namespace {

constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

// Bounds of the division in positions for a document of `wordCount` words.
// Formed in 64 bits: both fit 32 bits again, as they never exceed wordCount.
std::uint32_t DivisionBound(std::uint32_t percent, std::uint32_t wordCount) {
  return static_cast<std::uint32_t>(std::uint64_t{percent} * wordCount / 100);
}

}  // namespace

bool InsideDivision(std::span<const PositionList> lists, std::uint32_t divisionFrom,
                    std::uint32_t divisionTo, std::uint32_t wordCount) {
  const std::uint32_t lo = DivisionBound(divisionFrom, wordCount);
  const std::uint32_t hi = DivisionBound(divisionTo, wordCount);
  for (const PositionList& list : lists) {
    if (list.positions == nullptr) return false;
    bool inside = false;
    for (std::uint32_t s = 0; s < list.count && list.positions[s] <= hi; ++s) {
      if (list.positions[s] >= lo) {
        inside = true;
        break;
      }
    }
    if (!inside) return false;
  }
  return true;
}

bool WindowTest(std::span<const PositionList> lists, std::uint32_t divisionFrom,
                std::uint32_t divisionTo, std::uint32_t wordCount, std::uint32_t distance,
                bool maxDistance) {
  const std::uint32_t lo = DivisionBound(divisionFrom, wordCount);
  const std::uint32_t hi = DivisionBound(divisionTo, wordCount);
  const std::size_t r = lists.size();
  std::uint32_t index[64];
  if (r > std::size(index)) return false;
  for (std::size_t w = 0; w < r; ++w) {
    const PositionList& list = lists[w];
    if (list.positions == nullptr) return false;
    std::uint32_t s = 0;
    while (s < list.count && list.positions[s] < lo) ++s;
    if (s == list.count || list.positions[s] > hi) return false;
    index[w] = s;
  }

  bool window = false;
  for (;;) {
    std::uint32_t low = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t high = 0;
    bool outside = false;
    for (std::size_t w = 0; w < r; ++w) {
      const std::uint32_t v = lists[w].positions[index[w]];
      if (v > hi) {
        outside = true;
        break;
      }
      low = std::min(low, v);
      high = std::max(high, v);
    }
    if (outside) break;
    if (high - low < distance) {
      window = true;
      break;
    }
    // Every list still before the window's possible start steps on.
    bool exhausted = false;
    for (std::size_t w = 0; w < r && !exhausted; ++w) {
      while (lists[w].positions[index[w]] <= high - distance) {
        if (++index[w] == lists[w].count) {
          exhausted = true;
          break;
        }
      }
    }
    if (exhausted) break;
  }
  return maxDistance ? window : !window;
}

std::uint32_t EffectiveDistance(std::uint32_t distance, std::uint32_t required, bool maxDistance) {
  if (distance == 0) return 0;
  // The window must hold at least one word per required item.
  if (distance < required) distance = required;
  if (!maxDistance) distance -= 1;
  return distance;
}

// Formed in 64 bits: days x 86400 as a 32-bit product wraps from 24,856 days
// on, which turned "older than 100000 days" into "newer than a date in this
// century". A limit further back than file times reach stays at the earliest
// one.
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

bool FilePasses(platform::FileLookup& files, const char* path, std::int32_t dateMode,
                std::int64_t dateLimit) {
  // Only a date condition needs the last-write time.
  if (dateMode == 0) return files.Exists(path);
  if (dateMode != 1 && dateMode != 2) return false;
  platform::FindRecord found;
  if (!files.LookUp(path, &found)) return false;
  const auto lastWrite = static_cast<std::int64_t>(
      std::min<std::uint64_t>(found.lastWriteTime, std::numeric_limits<std::int64_t>::max()));
  return dateMode == 1 ? lastWrite > dateLimit : lastWrite < dateLimit;
}

}  // namespace quorvan
