#pragma once
// Reads an ODS workbook from its opened ZIP container: the tables of
// content.xml in document order. Repeated rows and columns
// (table:number-rows-repeated, table:number-columns-repeated) repeat their
// content; positions past the grid are dropped, and repeated content counts
// against the cell ceiling, so a small file cannot declare a billion cells.
// Covered cells (the hidden part of a merged area) take their place in the
// row and give their content, if any. Cell values come from the office:
// value attributes (float, percentage and currency numbers, dates and times,
// booleans), the text from the cell's paragraphs joined by line breaks;
// annotations are left out. One call per workbook; any thread.

#include <vector>

#include "kits/common/KitError.h"
#include "kits/common/ZipReader.h"
#include "kits/sheets/SheetLimits.h"
#include "kits/sheets/Workbook.h"

namespace quorvan::kits {

class OdsReader {
 public:
  static bool IsOds(const ZipReader& zip);
  static KitError Read(const ZipReader& zip, const SheetLimits& limits, std::vector<Sheet>& sheets);
};

// An ODF date ("2024-01-15" or "2024-01-15T13:30:00") or duration
// ("PT13H30M00S") as an OLE date; false when it is neither. Exposed for tests.
bool ParseOdfDate(std::string_view text, double& oleDate);
bool ParseOdfDuration(std::string_view text, double& days);

}  // namespace quorvan::kits
