#pragma once
// The ceilings every workbook reader keeps to, whatever a workbook claims:
// they bound the memory, work and nesting any input can cause. A workbook
// that needs more fails to load with a clear error instead of being cut.

#include <cstdint>

namespace quorvan::kits {

struct SheetLimits {
  std::uint64_t maxFileBytes = 512ull << 20;    // a workbook file read into memory
  std::uint64_t maxMemberBytes = 256ull << 20;  // one ZIP member, inflated
  std::uint64_t maxPartsBytes = 1ull << 30;     // all ZIP members one workbook reads, inflated
  std::uint64_t maxCells = 5'000'000;           // stored cells (and shared strings) per workbook
  std::uint64_t maxTextBytes = 256ull << 20;    // all cell and shared-string text
  std::uint64_t maxRecords = 64'000'000;        // binary workbook records read per workbook
  unsigned maxSheets = 4096;                    // worksheets per workbook
  unsigned maxXmlDepth = 512;                   // XML element nesting
  unsigned maxSpaces = 1024;                    // blanks one ODS <text:s> element gives
};

// The grid every workbook lives in (the largest sheet the application
// opens): cells beyond it are an error in XLSX and dropped in ODS.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

}  // namespace quorvan::kits
