#pragma once
// Reads an XLSX workbook from its opened ZIP container: the workbook part
// named by the package relationships, its sheets in workbook order through
// the workbook's relationships (worksheets only: chart sheets are not
// worksheets), the shared strings (rich-text runs joined, phonetic runs left
// out, _xHHHH_ escapes decoded), the cell styles' number formats (to tell
// dates) and the 1904 date system. The <dimension> a sheet declares is
// ignored: the used range comes from the cells present. One call per
// workbook; any thread.

#include <vector>

#include "kits/common/KitError.h"
#include "kits/common/ZipReader.h"
#include "kits/sheets/SheetLimits.h"
#include "kits/sheets/Workbook.h"

namespace quorvan::kits {

class XlsxReader {
 public:
  static bool IsXlsx(const ZipReader& zip);
  static KitError Read(const ZipReader& zip, const SheetLimits& limits, std::vector<Sheet>& sheets);
};

}  // namespace quorvan::kits
