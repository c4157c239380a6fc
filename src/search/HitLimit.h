#pragma once
// How many hits a search keeps: "output"/"HitsPerPage" x "output"/"HitPages"
// of the settings, as the engine's query setup reads them.

#include <cstdint>
#include <string>

namespace quorvan {

struct HitLimit {
  std::int32_t hitsPerPage = 0;  // 0 before the first read
  std::int32_t hitPages = 0;
  std::uint32_t maximumHits = 0;  // their product, at most 2^32 - 1
};

// Reads both settings "%d"-style, each at least 1 (defaults 200 and 1). A
// text without a number keeps the value of `previous` where it has one.
HitLimit ReadHitLimit(const std::string& settingsPath, const HitLimit& previous = {});

}  // namespace quorvan
