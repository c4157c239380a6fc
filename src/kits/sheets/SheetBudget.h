#pragma once
// What one workbook load may still spend of its SheetLimits: cells, text
// bytes and inflated part bytes, counted across all its parts. A reader asks
// before it spends; a refusal ends the load. One per load.

#include <cstdint>

#include "kits/sheets/SheetLimits.h"

namespace quorvan::kits {

class SheetBudget {
 public:
  // `limits` must outlive the budget.
  explicit SheetBudget(const SheetLimits& limits) : limits_(limits) {}

  bool TakeCell() { return ++cells_ <= limits_.maxCells; }
  bool TakeText(std::uint64_t bytes) {
    text_ += bytes;
    return text_ <= limits_.maxTextBytes;
  }
  bool TakePart(std::uint64_t bytes) {
    parts_ += bytes;
    return parts_ <= limits_.maxPartsBytes;
  }

 private:
  const SheetLimits& limits_;
  std::uint64_t cells_ = 0, text_ = 0, parts_ = 0;
};

}  // namespace quorvan::kits
