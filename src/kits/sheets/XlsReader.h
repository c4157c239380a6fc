#pragma once
// Reads a legacy binary workbook (BIFF8, and BIFF5 with its byte strings in
// the workbook's code page) from its opened compound file: the "Workbook"
// (or "Book") stream's globals (sheets in workbook order, the shared strings
// with their CONTINUE splits, number formats and cell styles for dates, the
// 1904 date system, the code page), then each worksheet's cells: shared and
// inline strings, numbers, RK and MULRK numbers, booleans, errors, formulas'
// cached results and styled blanks. Chart, macro and module sheets are not
// worksheets and are left out. An encrypted workbook fails with XlsEncrypted.
// Keeps to the SheetLimits ceilings (records, cells, text). One call per
// workbook; any thread.

#include <vector>

#include "kits/common/CompoundFile.h"
#include "kits/common/KitError.h"
#include "kits/sheets/SheetLimits.h"
#include "kits/sheets/Workbook.h"

namespace quorvan::kits {

class XlsReader {
 public:
  static bool IsXls(const CompoundFile& file);
  static KitError Read(const CompoundFile& file, const SheetLimits& limits,
                       std::vector<Sheet>& sheets);
  // The workbook stream itself (BOF of the globals first).
  static KitError ReadStream(Bytes stream, const SheetLimits& limits, std::vector<Sheet>& sheets);
};

}  // namespace quorvan::kits
