/*
 * Reads the tables of an ODS package's content.xml into sheets. Read walks the XML events: a table
 * start opens a sheet, a row start resets the column and collects that row's cells, ReadCell
 * parses each cell's typed value and calls ReadParagraph for its text, and at the row's end Place
 * copies the collected cells into every row the row repeats. One SheetBudget per Reader, shared by
 * all of these steps, bounds the cells and text of the whole workbook. ParseOdfDate and
 * ParseOdfDuration turn typed attribute values into OLE day numbers.
 */
#include "kits/sheets/OdsReader.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/VariantText.h"
#include "kits/common/XmlReader.h"
#include "kits/sheets/SheetBudget.h"

namespace quorvan::kits {
namespace {

// Reads exactly `count` decimal digits starting at `at`, e.g. "2024-01-15" at 0 with count 4 gives
// 2024; false when the text is too short or any of them is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

// Repeat counts: a missing, unparsable, overflowing or zero count gives 1, and text after the
// leading digits is ignored, so "3x" gives 3.
std::uint64_t ParseCount(std::string_view text) {
  std::uint64_t n = 1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || n == 0) return 1;
  return n;
}

struct PendingCell {
  CellValue value;
  bool content = false;
};

// Each collected cell is charged to the budget once when its row is read and again for every row
// Place writes it to.
class Reader {
 public:
  // `limits` must outlive the reader.
  Reader(const SheetLimits& limits) : limits_(limits), budget_(limits) {}
  KitError Read(std::string_view xml, std::vector<Sheet>& sheets);

 private:
  KitError ReadCell(XmlReader& reader, PendingCell& cell);
  KitError ReadParagraph(XmlReader& reader, std::string& text);
  KitError Place(Sheet& sheet, const std::vector<std::pair<std::uint64_t, PendingCell>>& rowCells,
                 std::uint64_t firstRow, std::uint64_t rows);

  const SheetLimits& limits_;
  SheetBudget budget_;
};

// Called right after a text:p start tag; appends the paragraph's text and returns at the first end
// tag that brings the depth below where it began. Elements not named here add nothing themselves,
// but the text inside them is still appended.
KitError Reader::ReadParagraph(XmlReader& reader, std::string& text) {
  const std::size_t depth = reader.Depth();
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = reader.Name();
        if (name == "text:s") {
          // The space count is capped at maxSpaces before it is charged, so text:c="5" appends
          // five spaces but a huge count cannot exhaust memory.
          const std::uint64_t n = std::min<std::uint64_t>(
              ParseCount(reader.Attribute("text:c", "1")), limits_.maxSpaces);
          if (!budget_.TakeText(n)) return QUORVAN_KIT_FAIL(TextCeiling);
          text.append(static_cast<std::size_t>(n), ' ');
        } else if (name == "text:tab") {
          text += '\t';
        } else if (name == "text:line-break") {
          text += '\n';
        } else if (name == "office:annotation" || name == "text:note-citation") {
          // Annotations and note citations are skipped whole so their text stays out of the cell.
          if (reader.SkipElement() == XmlReader::Event::Error) return reader.Error();
        }
        break;
      }
      case XmlReader::Event::EndElement:
        if (reader.Depth() < depth) return KitError();
        break;
      case XmlReader::Event::Text:
        if (!budget_.TakeText(reader.Text().size())) return QUORVAN_KIT_FAIL(TextCeiling);
        text += reader.Text();
        break;
      case XmlReader::Event::End: return QUORVAN_KIT_FAIL(XmlTruncated);
      case XmlReader::Event::Error: return reader.Error();
    }
  }
}

// Right after a cell's start tag: its value and text; returns at its end.
KitError Reader::ReadCell(XmlReader& reader, PendingCell& cell) {
  cell = PendingCell();
  // Copies: the reader's views last until its next event only.
  const std::string type(reader.Attribute("office:value-type"));
  const std::string extType(reader.Attribute("calcext:value-type"));
  CellValue& v = cell.value;
  // If office:value does not parse, the value stays Empty; because isText is false for these
  // types, the cell then takes no text either.
  if (type == "float" || type == "percentage" || type == "currency") {
    double n = 0;
    const std::string_view s = reader.Attribute("office:value");
    if (std::from_chars(s.data(), s.data() + s.size(), n).ec == std::errc()) {
      v.type = CellValue::Type::Number;
      v.number = n;
    }
  } else if (type == "date") {
    double d = 0;
    if (ParseOdfDate(reader.Attribute("office:date-value"), d)) {
      v.type = CellValue::Type::Date;
      v.number = d;
    }
  } else if (type == "time") {
    double d = 0;
    if (ParseOdfDuration(reader.Attribute("office:time-value"), d)) {
      v.type = CellValue::Type::Date;
      v.number = d;
    }
  } else if (type == "boolean") {
    const std::string_view b = reader.Attribute("office:boolean-value");
    v.type = CellValue::Type::Boolean;
    // Any boolean value other than "true" or "1" counts as false.
    v.number = (b == "true" || b == "1") ? 1 : 0;
  }
  const bool isText = type == "string" || type.empty();
  std::string text;
  bool paragraphs = false;
  const std::size_t depth = reader.Depth();
  for (bool done = false; !done;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement:
        if (reader.Name() == "text:p") {
          // Paragraphs are joined by line breaks: two paragraphs "a" and "b" give "a\nb".
          if (paragraphs) text += '\n';
          paragraphs = true;
          if (KitError e = ReadParagraph(reader, text); e.failed()) return e;
        } else if (reader.SkipElement() == XmlReader::Event::Error) {
          return reader.Error();  // annotations, drawings, nested tables
        }
        break;
      case XmlReader::Event::EndElement:
        if (reader.Depth() < depth) done = true;
        break;
      case XmlReader::Event::End: return QUORVAN_KIT_FAIL(XmlTruncated);
      case XmlReader::Event::Error: return reader.Error();
      default: break;
    }
  }
  // A calcext error type takes precedence over any typed value, with the paragraph text as its
  // text; without paragraphs the earlier value stands.
  if (extType == "error" && paragraphs) {
    v.type = CellValue::Type::Error;
    v.text = std::move(text);
  } else if (isText && paragraphs && v.type == CellValue::Type::Empty) {
    v.type = CellValue::Type::Text;
    v.text = std::move(text);
  }
  cell.content = v.type != CellValue::Type::Empty;
  return KitError();
}

// Places a row's cells (column, cell) in `rows` rows from firstRow (0-based);
// positions past the grid are dropped.
KitError Reader::Place(Sheet& sheet,
                       const std::vector<std::pair<std::uint64_t, PendingCell>>& rowCells,
                       std::uint64_t firstRow, std::uint64_t rows) {
  if (rowCells.empty()) return KitError();
  // The end is clipped to the grid: firstRow 5 and rows 3 write rows 5, 6 and 7, stored 1-based as
  // 6 to 8.
  const std::uint64_t end = std::min<std::uint64_t>(firstRow + rows, kMaxRows);
  for (std::uint64_t r = firstRow; r < end; ++r) {
    for (const auto& [column, pending] : rowCells) {
      if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
      Cell cell;
      cell.row = static_cast<std::uint32_t>(r + 1);
      cell.column = static_cast<std::uint32_t>(column + 1);
      cell.value = pending.value;
      sheet.Add(std::move(cell), true);
    }
  }
  return KitError();
}

KitError Reader::Read(std::string_view xml, std::vector<Sheet>& sheets) {
  // The budget stays on the Reader, so its counts run across every table of this document.
  XmlReader reader(xml, limits_.maxXmlDepth);
  Sheet* sheet = nullptr;
  std::size_t tableDepth = 0;
  std::uint64_t row = 0, column = 0, rowsRepeated = 1;
  bool inRow = false;
  std::vector<std::pair<std::uint64_t, PendingCell>> rowCells;
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = reader.Name();
        // Only a table met while no sheet is open starts a sheet; a table start inside an open
        // sheet is not opened as a new one.
        if (name == "table:table" && sheet == nullptr) {
          // Passing the sheet limit fails with the cell-ceiling error.
          if (sheets.size() >= limits_.maxSheets) return QUORVAN_KIT_FAIL(SheetCellCeiling);
          sheets.emplace_back();
          sheet = &sheets.back();
          sheet->name = std::string(reader.Attribute("table:name"));
          tableDepth = reader.Depth();
          row = 0;
        } else if (sheet == nullptr) {
          break;
        } else if (name == "table:table-row" && !inRow) {
          inRow = true;
          rowsRepeated = ParseCount(reader.Attribute("table:number-rows-repeated", "1"));
          column = 0;
          rowCells.clear();
        } else if (inRow && (name == "table:table-cell" || name == "table:covered-table-cell")) {
          const std::uint64_t repeat =
              ParseCount(reader.Attribute("table:number-columns-repeated", "1"));
          PendingCell cell;
          if (KitError e = ReadCell(reader, cell); e.failed()) return e;
          // Empty cells only advance the column; e.g. at column 2 with repeat 3, content fills
          // columns 2, 3 and 4.
          if (cell.content) {
            const std::uint64_t end = std::min<std::uint64_t>(column + repeat, kMaxColumns);
            for (std::uint64_t c = column; c < end; ++c) {
              if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
              rowCells.emplace_back(c, cell);
            }
          }
          // The column is clipped so a huge repeat count cannot overflow later sums.
          column = std::min<std::uint64_t>(column + repeat, kMaxColumns);
        } else if (name == "table:shapes" || name == "office:forms" ||
                   name == "table:named-expressions" || name == "office:annotation") {
          if (reader.SkipElement() == XmlReader::Event::Error) return reader.Error();
        }
        break;
      }
      case XmlReader::Event::EndElement: {
        if (sheet == nullptr) break;
        const std::string_view name = reader.Name();
        if (name == "table:table-row" && inRow) {
          inRow = false;
          // Rows past the grid are not placed, but the row counter still advances, capped at
          // kMaxRows.
          if (row < kMaxRows)
            if (KitError e = Place(*sheet, rowCells, row, rowsRepeated); e.failed()) return e;
          row = std::min<std::uint64_t>(row + rowsRepeated, kMaxRows);
        } else if (name == "table:table" && reader.Depth() < tableDepth) {
          sheet->Finish();
          sheet = nullptr;
        }
        break;
      }
      // The end of the input is success even while a table is still open.
      case XmlReader::Event::End: return KitError();
      case XmlReader::Event::Error: return reader.Error();
      default: break;
    }
  }
}

}  // namespace

// Accepts YYYY-MM-DD with month 1 to 12 and day 1 to 31, optionally followed by "THH:MM" and
// optional ":SS".
bool ParseOdfDate(std::string_view text, double& oleDate) {
  unsigned y, m, d;
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, m) ||
      text[7] != '-' || !Digits(text, 8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  double day = static_cast<double>(OleDayNumber(y, m, d));
  double fraction = 0;
  if (text.size() > 10) {
    unsigned h, mi, s = 0;
    if (text[10] != 'T' || !Digits(text, 11, 2, h) || text.size() < 16 || text[13] != ':' ||
        !Digits(text, 14, 2, mi))
      return false;
    // The seconds' parse result is not checked, so unreadable seconds do not reject the date.
    if (text.size() >= 19 && text[16] == ':') Digits(text, 17, 2, s);
    // For "2024-01-15T13:30:00" the fraction is (13·3600 + 30·60) / 86400 = 0.5625.
    fraction = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  }
  // Before 1899-12-30 the fraction still counts forward in the day, so the
  // OLE value moves away from zero.
  oleDate = day < 0 ? day - fraction : day + fraction;
  return oleDate >= -657434.0 && oleDate < 2958466.0;
}

// Accepts an optional '-', then 'P' and number-unit pairs, with D only before 'T' and H, M, S only
// after it; "PT13H30M00S" gives 48600 seconds, 0.5625 days.
bool ParseOdfDuration(std::string_view text, double& days) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.size() < 2 || text[0] != 'P') return false;
  double seconds = 0;
  bool time = false;
  std::size_t i = 1;
  while (i < text.size()) {
    if (text[i] == 'T') {
      time = true;
      ++i;
      continue;
    }
    double n = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), n);
    // Each number must be followed by a unit letter; a number at the very end is rejected.
    if (ec != std::errc() || end == text.data() + text.size()) return false;
    const char unit = *end;
    if (unit == 'D' && !time)
      seconds += n * 86400;
    else if (unit == 'H' && time)
      seconds += n * 3600;
    else if (unit == 'M' && time)
      seconds += n * 60;
    else if (unit == 'S' && time)
      seconds += n;
    else
      return false;
    i = static_cast<std::size_t>(end - text.data()) + 1;
  }
  days = (negative ? -seconds : seconds) / 86400;
  return std::isfinite(days) && days > -657434.0 && days < 2958466.0;
}

bool OdsReader::IsOds(const ZipReader& zip) {
  // A package with content.xml but no xl/workbook.xml is taken as ODS.
  return zip.Find("content.xml") != nullptr && zip.Find("xl/workbook.xml") == nullptr;
}

KitError OdsReader::Read(const ZipReader& zip, const SheetLimits& limits,
                         std::vector<Sheet>& sheets) {
  std::string xml;
  if (KitError e = zip.Extract("content.xml", xml); e.failed()) return e.InModule(KitModule::Ods);
  // A fresh Reader per call gives each workbook its own budget, and errors from extraction and
  // reading are both tagged with the ODS module.
  Reader reader(limits);
  return reader.Read(xml, sheets).InModule(KitModule::Ods);
}

}  // namespace quorvan::kits
