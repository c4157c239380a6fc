#pragma once
// The spreadsheet kit's entry point: loads one workbook (XLSX, ODS or a
// binary BIFF5/BIFF8 .xls, recognised by its content, never by its name) into
// its worksheets, in the workbook's order, each with its cells and its used
// range.
//
// A cell holds the value the application would hand out for it: a number, a
// text (UTF-8), a boolean, an error ("#DIV/0!"), or a date (an OLE date, for
// numbers whose cell style is a date format and for ODS date and time
// values). Formulas give their cached result; a formula without one is empty.
// The used range is the smallest rectangle holding every cell the sheet
// lists (XLSX: every <c> element, value or not; .xls: every cell record,
// styled blanks included; ODS: cells with content); a
// sheet without cells has A1 as its used range, as the application reports.
//
// Load* returns the KitError (module Xlsx, Ods or Xls, or Input) of the first
// problem; a failed load leaves no sheets. Every reader keeps to the
// SheetLimits ceilings. One object per workbook; not shared between threads.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/common/ByteSource.h"
#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"
#include "kits/sheets/SheetLimits.h"

namespace quorvan::kits {

struct CellValue {
  enum class Type : std::uint8_t { Empty, Number, Text, Boolean, Error, Date };
  Type type = Type::Empty;
  double number = 0;  // Number, Date (OLE date), Boolean (0 or 1)
  std::string text;   // Text (UTF-8), Error (its name)
};

struct Cell {
  std::uint32_t row = 0, column = 0;  // 1-based
  CellValue value;
};

struct UsedRange {
  std::uint32_t firstRow = 1, firstColumn = 1;  // 1-based
  std::uint32_t rows = 1, columns = 1;
};

class Sheet {
 public:
  std::string name;  // UTF-8

  const UsedRange& Range() const { return range_; }
  const std::vector<Cell>& Cells() const { return cells_; }
  // The cell at (row, column), 1-based sheet coordinates; null when the
  // sheet lists none there.
  const Cell* At(std::uint32_t row, std::uint32_t column) const;

  // For the readers: adds a cell (a later cell at the same place replaces an
  // earlier one once Finish sorts them), then computes the used range.
  void Add(Cell cell, bool counts) {
    if (counts) Extend(cell.row, cell.column);
    cells_.push_back(std::move(cell));
  }
  void Extend(std::uint32_t row, std::uint32_t column);
  void Finish();

 private:
  std::vector<Cell> cells_;  // row-major after Finish
  UsedRange range_;
  std::uint32_t lastRow_ = 0, lastColumn_ = 0;  // 0: no cell yet
};

enum class WorkbookFormat { None, Xlsx, Ods, Xls };

class Workbook {
 public:
  explicit Workbook(SheetLimits limits = {}) : limits_(limits) {}

  KitError Load(ByteSource& source);
  KitError LoadFile(const std::string& path);
  KitError LoadBytes(Bytes workbook);

  WorkbookFormat Format() const { return format_; }
  const std::vector<Sheet>& Sheets() const { return sheets_; }
  KitError LastError() const { return lastError_; }
  void Clear();

 private:
  KitError Finish(KitError error);

  SheetLimits limits_;
  WorkbookFormat format_ = WorkbookFormat::None;
  std::vector<Sheet> sheets_;
  KitError lastError_;
};

}  // namespace quorvan::kits
