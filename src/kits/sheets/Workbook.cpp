/*
 * Loads a workbook from a file, a byte source or bytes, picks a reader by content and lets it fill
 * the sheets. A Sheet keeps its cells in arrival order while a reader adds them, and becomes
 * searchable once Finish sorts them. Every load starts with Clear and ends through
 * Workbook::Finish, which records the error and drops the sheets on failure. Readers call Add (or
 * Extend) for each cell and then Sheet::Finish once per sheet; At is right only after that.
 */
#include "kits/sheets/Workbook.h"

#include <algorithm>

#include "kits/common/CompoundFile.h"
#include "kits/common/ZipReader.h"
#include "kits/sheets/OdsReader.h"
#include "kits/sheets/XlsReader.h"
#include "kits/sheets/XlsxReader.h"

namespace quorvan::kits {

// Binary search over cells_ in row-major order, so it needs the order Finish makes. For example,
// (3, 2) sorts after (2, 9) and before (3, 5).
const Cell* Sheet::At(std::uint32_t row, std::uint32_t column) const {
  const auto before = [](const Cell& c, std::pair<std::uint32_t, std::uint32_t> at) {
    return c.row < at.first || (c.row == at.first && c.column < at.second);
  };
  const auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair(row, column), before);
  if (it == cells_.end() || it->row != row || it->column != column) return nullptr;
  return &*it;
}

void Sheet::Extend(std::uint32_t row, std::uint32_t column) {
  // lastRow_ 0 means no cell yet, since rows are 1-based. The first cell makes a 1 by 1 range at
  // its own place.
  if (lastRow_ == 0) {
    range_ = UsedRange{row, column, 1, 1};
    lastRow_ = row;
    lastColumn_ = column;
    return;
  }
  range_.firstRow = std::min(range_.firstRow, row);
  range_.firstColumn = std::min(range_.firstColumn, column);
  lastRow_ = std::max(lastRow_, row);
  lastColumn_ = std::max(lastColumn_, column);
  // Example: cells at (5, 3) and then (2, 7) give first row 2, first column 3, 4 rows and 5
  // columns.
  range_.rows = lastRow_ - range_.firstRow + 1;
  range_.columns = lastColumn_ - range_.firstColumn + 1;
}

void Sheet::Finish() {
  const auto before = [](const Cell& a, const Cell& b) {
    return a.row < b.row || (a.row == b.row && a.column < b.column);
  };
  // stable_sort keeps cells at equal positions in the order they were added, so the loop below
  // ends up keeping the one added last.
  std::stable_sort(cells_.begin(), cells_.end(), before);
  // Of cells at the same place the last one listed stands.
  std::vector<Cell> unique;
  unique.reserve(cells_.size());
  for (Cell& c : cells_) {
    if (!unique.empty() && unique.back().row == c.row && unique.back().column == c.column)
      unique.back() = std::move(c);
    else
      unique.push_back(std::move(c));
  }
  cells_ = std::move(unique);
}

void Workbook::Clear() {
  format_ = WorkbookFormat::None;
  sheets_.clear();
  sheets_.shrink_to_fit();
  lastError_ = KitError();
}

KitError Workbook::Finish(KitError error) {
  // Clearing on failure means a reader that fails partway leaves no partial sheets behind.
  if (error.failed()) sheets_.clear();
  lastError_ = error;
  return error;
}

KitError Workbook::LoadFile(const std::string& path) {
  Clear();
  FileByteSource file(path);
  if (!file.isOpen()) return Finish(QUORVAN_KIT_FAIL(FileOpen).InModule(KitModule::Input));
  return Load(file);
}

KitError Workbook::Load(ByteSource& source) {
  Clear();
  std::string bytes;
  // The whole input, up to maxFileBytes, is copied into bytes, which must outlive the Bytes view
  // that LoadBytes reads.
  if (KitError e = ReadAll(source, limits_.maxFileBytes, bytes); e.failed()) return Finish(e);
  return LoadBytes(Bytes(bytes.data(), bytes.size()));
}

KitError Workbook::LoadBytes(Bytes workbook) {
  Clear();
  if (workbook.Size() == 0)
    return Finish(QUORVAN_KIT_FAIL(EmptyDocument).InModule(KitModule::Input));
  // A compound file is tried first, then a ZIP. Among ZIP packages XLSX is checked before ODS, and
  // anything else is UnknownFormat.
  if (CompoundFile::LooksLikeCompoundFile(workbook)) {
    CompoundFile file(workbook);
    if (KitError e = file.Open(); e.failed()) return Finish(e.InModule(KitModule::Input));
    if (!XlsReader::IsXls(file))
      return Finish(QUORVAN_KIT_FAIL(UnknownFormat).InModule(KitModule::Input));
    format_ = WorkbookFormat::Xls;
    return Finish(XlsReader::Read(file, limits_, sheets_));
  }
  if (!ZipReader::LooksLikeZip(workbook))
    return Finish(QUORVAN_KIT_FAIL(UnknownFormat).InModule(KitModule::Input));
  ZipReader zip(workbook, limits_.maxMemberBytes);
  if (KitError e = zip.Open(); e.failed()) return Finish(e.InModule(KitModule::Input));
  if (XlsxReader::IsXlsx(zip)) {
    format_ = WorkbookFormat::Xlsx;
    return Finish(XlsxReader::Read(zip, limits_, sheets_));
  }
  if (OdsReader::IsOds(zip)) {
    format_ = WorkbookFormat::Ods;
    return Finish(OdsReader::Read(zip, limits_, sheets_));
  }
  return Finish(QUORVAN_KIT_FAIL(UnknownFormat).InModule(KitModule::Input));
}

}  // namespace quorvan::kits
