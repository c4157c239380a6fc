// The spreadsheet kit: XLSX and ODS workbooks, their sheets, cells, used
// ranges and values, and damaged or hostile workbooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentBuilders.h"
#include "base/VariantText.h"
#include "kits/sheets/OdsReader.h"
#include "kits/sheets/SheetDates.h"
#include "kits/sheets/Workbook.h"
#include "kits/sheets/XlsxReader.h"

namespace quorvan::kits {
namespace {

using namespace testing;

// Turns a 1-based column number into letters in bijective base 26. For 28, (28-1)%26 = 1 gives B;
// c then becomes 1 and adds A in front, giving AB. A column of 0 gives an empty string.
std::string ColumnName(std::uint32_t c) {
  std::string s;
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// "Name[B2:C3] B2='Name C3=3 ..." per sheet, sheets separated by " | ".
std::string Describe(const Workbook& book) {
  std::string out;
  for (const Sheet& sheet : book.Sheets()) {
    if (!out.empty()) out += " | ";
    // A range stores its first row and column plus counts, so the last cell is first + count - 1;
    // a one-cell range at A1 prints as A1:A1.
    const UsedRange& r = sheet.Range();
    out += sheet.name + "[" + ColumnName(r.firstColumn) + std::to_string(r.firstRow) + ":" +
           ColumnName(r.firstColumn + r.columns - 1) + std::to_string(r.firstRow + r.rows - 1) +
           "]";
    // The expected strings list cells row by row, left to right, and a repeated position only
    // once, so Cells yields them in that order.
    for (const Cell& c : sheet.Cells()) {
      out += " " + ColumnName(c.column) + std::to_string(c.row);
      const CellValue& v = c.value;
      // Each type gets its own marker, so an expected string tells a number from text of digits
      // and an empty cell from empty text. A date DateText cannot render prints as '?', and the
      // expected strings show BooleanText giving -1 for true.
      switch (v.type) {
        case CellValue::Type::Empty: out += "_"; break;
        case CellValue::Type::Number: out += "=" + NumberText(v.number); break;
        case CellValue::Type::Text: out += "='" + v.text; break;
        case CellValue::Type::Boolean: out += "=bool:" + BooleanText(v.number != 0); break;
        case CellValue::Type::Error: out += "=err:" + v.text; break;
        case CellValue::Type::Date: out += "=date:" + DateText(v.number).value_or("?"); break;
      }
    }
  }
  return out;
}

// One worksheet target is relative to xl/ and the other absolute from the package root, so both
// path forms must resolve. rId5 is a chartsheet, whose sheet the tests expect to be left out.
const char* const kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://x/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://x/officeDocument/2006/relationships/worksheet\" "
    "Target=\"/xl/worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://x/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"http://x/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId5\" Type=\"http://x/officeDocument/2006/relationships/chartsheet\" "
    "Target=\"chartsheets/sheet1.xml\"/></Relationships>";

// The declared dimension is always A1:C3, while the expected ranges follow the cells, so the
// dimension plays no part in them.
std::string SheetXml(const std::string& rows) {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<dimension ref=\"A1:C3\"/><sheetData>" +
         rows + "</sheetData></worksheet>";
}

std::string Shared(const std::string& items) {
  return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items +
         "</sst>";
}

// Style 1 is a builtin date format, 2 a custom date, 3 a custom number.
const char* const kStyles =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"&quot;day&quot;0.00\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/></cellXfs></styleSheet>";

// A workbook whose second listed sheet ("Second") comes first in workbook
// order; `shared` is the sharedStrings part (none when empty).
std::string Xlsx(const std::string& sheet1, const std::string& sheet2 = SheetXml(""),
                 const std::string& shared = "", const std::string& workbookPr = "") {
  // Sheet names come from workbook.xml and reach their parts through r:id. styles.xml is always
  // present, so style indices 0 to 3 resolve against kStyles, while s="9" in one case names no
  // style.
  std::vector<ZipMember> members = {
      {"[Content_Types].xml", "<Types/>"},
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"http://x/officeDocument/2006/relationships\">" + workbookPr +
           "<sheets><sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/>"
           "<sheet name=\"Chart\" sheetId=\"3\" r:id=\"rId5\"/>"
           "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", kWorkbookRels},
      {"xl/styles.xml", kStyles},
      {"xl/worksheets/sheet1.xml", sheet1},
      {"xl/worksheets/sheet2.xml", sheet2},
  };
  // Without this part any t="s" cell fails at the shared-string step, as the error test shows.
  if (!shared.empty()) members.push_back({"xl/sharedStrings.xml", shared});
  return MakeZip(members);
}

// The mimetype member comes first and is the only one given a third field of false. The namespace
// URIs are single letters, yet the tests expect these workbooks to read, so the reader does not
// insist on the standard URIs.
std::string Ods(const std::string& tables) {
  return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                  {"content.xml",
                   "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" "
                   "xmlns:text=\"x\" xmlns:calcext=\"c\"><office:body><office:spreadsheet>" +
                       tables + "</office:spreadsheet></office:body></office:document-content>"}});
}

struct Case {
  const char* what;
  std::string bytes;
  std::string expected;
};

// Loads each case into a fresh Workbook under the given limits; a load error is reported, yet the
// Describe comparison still runs.
void ExpectWorkbooks(const std::vector<Case>& cases, const SheetLimits& limits = {}) {
  for (const Case& c : cases) {
    Workbook book(limits);
    const KitError e = book.LoadBytes(Bytes(c.bytes.data(), c.bytes.size()));
    EXPECT_TRUE(e.Ok()) << c.what << ": module " << e.Module() << " group " << std::hex << e.Group()
                        << " location " << std::dec << e.Location();
    EXPECT_EQ(Describe(book), c.expected) << c.what;
  }
}

TEST(Workbook, ReadsXlsxSheetsValuesAndUsedRanges) {
  // Item 2 holds two rich runs that must join into Apple while its phonetic run is dropped. Item 3
  // writes CR and LF as _x000D_ and _x000A_ escapes, expected back as a CR LF pair.
  const std::string shared = Shared(
      "<si><t>Name</t></si><si><t>Qty</t></si>"
      "<si><r><rPr><b/></rPr><t>Ap</t></r><r><t xml:space=\"preserve\">ple</t></r>"
      "<rPh><t>PHONETIC</t></rPh></si><si><t>line_x000D__x000A_two</t></si>");
  // B2, C2 and B3 name items 0 to 2 and C3 is a plain 3; Second's A1 names item 3, so every item
  // is read.
  const std::string b2c3 = SheetXml(
      "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c></row>"
      "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>2</v></c><c r=\"C3\"><v>3</v></c></row>");
  // Expected numbers follow NumberText: 1.50 as 1.5, -2E3 as -2000, the long fraction cut to 15
  // significant digits, and 1E+20 kept in exponent form. A formula with no cached value is empty
  // (K1). Serial 1 is 1/1/1900, and 0 under date1904 is 1/1/1904. A cell without a reference takes
  // the next column and a row without r the next row, so the bare cell after D4 lands at E4 and
  // row 5 follows. The styled but empty D4 still widens the range to B4:E5.
  ExpectWorkbooks({
      {"shared strings, rich runs, sheets in workbook order, chart sheet left out",
       Xlsx(b2c3, SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>"), shared),
       "First[B2:C3] B2='Name C2='Qty B3='Apple C3=3 | Second[A1:A1] A1='line\r\ntwo"},
      {"value kinds: numbers, booleans, errors, inline and formula strings",
       Xlsx(SheetXml("<row r=\"1\"><c r=\"A1\"><v>1.50</v></c><c r=\"B1\"><v>-2E3</v></c>"
                     "<c r=\"C1\"><v>0.1234567890123456789</v></c><c r=\"D1\"><v>1E+20</v></c>"
                     "<c r=\"E1\" t=\"b\"><v>1</v></c><c r=\"F1\" t=\"b\"><v>0</v></c>"
                     "<c r=\"G1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                     "<c r=\"H1\" t=\"inlineStr\"><is><t>in &amp; line</t></is></c>"
                     "<c r=\"I1\" t=\"str\"><f>A1&amp;\"x\"</f><v>1.5x</v></c>"
                     "<c r=\"J1\"><f>SUM(A1:B1)</f><v>-1998.5</v></c>"
                     "<c r=\"K1\"><f>NOW()</f></c></row>")),
       "First[A1:K1] A1=1.5 B1=-2000 C1=0.123456789012346 D1=1E+20 E1=bool:-1 F1=bool:0 "
       "G1=err:#DIV/0! H1='in & line I1='1.5x J1=-1998.5 K1_ | Second[A1:A1]"},
      {"dates by style; a custom number format with quoted letters is no date; 1904 system",
       Xlsx(SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45306</v></c>"
                     "<c r=\"B1\" s=\"2\"><v>45306.5625</v></c><c r=\"C1\" s=\"3\"><v>45306</v></c>"
                     "<c r=\"D1\" s=\"1\"><v>1</v></c><c r=\"E1\" s=\"9\"><v>7</v></c></row>")),
       "First[A1:E1] A1=date:1/15/2024 B1=date:1/15/2024 1:30:00 PM C1=45306 D1=date:1/1/1900 "
       "E1=7 | Second[A1:A1]"},
      {"1904 date system",
       Xlsx(SheetXml("<row><c s=\"1\"><v>0</v></c></row>"), SheetXml(""), "",
            "<workbookPr date1904=\"1\"/>"),
       "First[A1:A1] A1=date:1/1/1904 | Second[A1:A1]"},
      {"used range from the cells present (styled blanks count), not the declared dimension; "
       "cells without references follow their neighbours",
       Xlsx(SheetXml("<row r=\"4\" spans=\"1:9\"><c r=\"D4\" s=\"3\"/><c><v>5</v></c></row>"
                     "<row><c r=\"B5\"><v>6</v></c></row>")),
       "First[B4:E5] D4_ E4=5 B5=6 | Second[A1:A1]"},
      {"the last of two cells at one place stands",
       Xlsx(SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>")),
       "First[A1:A1] A1=2 | Second[A1:A1]"},
  });
}

// date1904 is an XML Schema boolean: every form of it decides the date system,
// and an extension's workbookPr (without the attribute) does not undo it.
TEST(Workbook, TakesTheDateSystemFromEveryBooleanForm) {
  // The x14 prefix is never declared in this workbook, yet the cases expect a clean load, so the
  // reader accepts the undeclared prefix here.
  const std::string extension =
      "<extLst><ext uri=\"{79F54976}\"><x14:workbookPr defaultImageDpi=\"32767\"/></ext>"
      "</extLst>";
  struct Form {
    std::string workbookPr;
    const char* date;
  };
  // Serial 40908 is 12/31/2011 in the 1900 system and 1/1/2016 in the 1904 one, 1462 days later.
  // Leading and trailing whitespace, including whitespace written as character references for LF,
  // tab and CR, is ignored in every form.
  for (const Form& f :
       std::vector<Form>{{"<workbookPr date1904=\"1\"/>", "1/1/2016"},
                         {"<workbookPr date1904=\"true\"/>", "1/1/2016"},
                         {"<workbookPr date1904=\" true \"/>", "1/1/2016"},
                         {"<workbookPr date1904=\"&#10;&#9;1&#13;&#10;\"/>", "1/1/2016"},
                         {"<workbookPr date1904=\"1\"/>" + extension, "1/1/2016"},
                         {"<workbookPr date1904=\"0\"/>", "12/31/2011"},
                         {"<workbookPr date1904=\"false\"/>", "12/31/2011"},
                         {"<workbookPr date1904=\" false\t\"/>", "12/31/2011"},
                         {"<workbookPr/>" + extension, "12/31/2011"}}) {
    // One case per call, so a failure message names the workbookPr text that caused it.
    ExpectWorkbooks(
        {{f.workbookPr.c_str(),
          Xlsx(SheetXml("<row><c s=\"1\"><v>40908</v></c></row>"), SheetXml(""), "", f.workbookPr),
          std::string("First[A1:A1] A1=date:") + f.date + " | Second[A1:A1]"}});
  }
}

// First case, traced: a repeated empty row and an empty first cell only move the position on, so
// Fruit starts at B2. office:value gives 3, not the displayed 3.00, and a percentage keeps its
// fraction 0.25. A time alone becomes a date holding only a time. text:s with c=2 adds two spaces,
// a line break and a paragraph end each add LF, and the annotation's text is dropped.
TEST(Workbook, ReadsOdsTables) {
  // Second case: three empty columns, then a two-column 7, repeated over two rows, fill D1 to E2.
  // The spanned cell and its covered neighbour take A3 and B3, so 'after' lands at C3. The last
  // row repeats empty cells to the grid's end without adding cells or an error. In Far, the value
  // sits in a row past the grid and is dropped, again without an error.
  ExpectWorkbooks({
      {"two tables; values by type; text paragraphs, spaces and line breaks",
       Ods("<table:table table:name=\"Fruit\"><table:table-column/>"
           "<table:table-row table:number-rows-repeated=\"1\"><table:table-cell/></table:table-row>"
           "<table:table-row><table:table-cell/>"
           "<table:table-cell office:value-type=\"string\"><text:p>Name</text:p></table:table-cell>"
           "<table:table-cell office:value-type=\"string\"><text:p>Qty</text:p></table:table-cell>"
           "</table:table-row><table:table-row><table:table-cell/>"
           "<table:table-cell office:value-type=\"string\"><text:p>Ap<text:span>ple"
           "</text:span></text:p></table:table-cell>"
           "<table:table-cell office:value-type=\"float\" office:value=\"3\">"
           "<text:p>3.00</text:p></table:table-cell></table:table-row></table:table>"
           "<table:table table:name=\"Kinds\"><table:table-row>"
           "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"/>"
           "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-15\"/>"
           "<table:table-cell office:value-type=\"date\" "
           "office:date-value=\"2024-01-15T13:30:00\"/>"
           "<table:table-cell office:value-type=\"time\" office:time-value=\"PT13H30M00S\"/>"
           "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
           "<table:table-cell table:formula=\"of:=1/0\" calcext:value-type=\"error\">"
           "<text:p>#DIV/0!</text:p></table:table-cell>"
           "<table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"2\"/>b"
           "<text:line-break/>c</text:p><text:p>d<office:annotation><text:p>note</text:p>"
           "</office:annotation></text:p></table:table-cell>"
           "</table:table-row></table:table>"),
       "Fruit[B2:C3] B2='Name C2='Qty B3='Apple C3=3 | Kinds[A1:G1] A1=0.25 B1=date:1/15/2024 "
       "C1=date:1/15/2024 1:30:00 PM D1=date:1:30:00 PM E1=bool:-1 F1=err:#DIV/0! "
       "G1='a  b\nc\nd"},
      {"repeated rows and columns repeat content; empty repeats only move on; covered cells "
       "keep their place",
       Ods("<table:table table:name=\"R\"><table:table-row table:number-rows-repeated=\"2\">"
           "<table:table-cell table:number-columns-repeated=\"3\"/>"
           "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"float\" "
           "office:value=\"7\"/></table:table-row><table:table-row>"
           "<table:table-cell table:number-columns-spanned=\"2\" office:value-type=\"string\">"
           "<text:p>merged</text:p></table:table-cell><table:covered-table-cell/>"
           "<table:table-cell office:value-type=\"string\"><text:p>after</text:p>"
           "</table:table-cell></table:table-row>"
           "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
           "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"),
       "R[A1:E3] D1=7 E1=7 D2=7 E2=7 A3='merged C3='after"},
      {"an empty table has A1 as its used range",
       Ods("<table:table table:name=\"Empty\"><table:table-row><table:table-cell/>"
           "</table:table-row></table:table>"),
       "Empty[A1:A1]"},
      {"content past the grid is dropped",
       Ods("<table:table table:name=\"Far\"><table:table-row table:number-rows-repeated="
           "\"4000000000\"><table:table-cell/></table:table-row><table:table-row>"
           "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
           "</table:table-row></table:table>"),
       "Far[A1:A1]"},
  });
}

// Binary workbooks: a compound file holding the workbook stream.
std::string Xls(const std::string& stream, const std::string& name = "Workbook") {
  // The stream name defaults to Workbook; the BIFF5 cases pass Book, and one error case passes
  // another name so that no workbook stream is found.
  return MakeCompoundFile({{name, stream}}).bytes;
}
// Row, column (0-based) and cell style: the head of every cell record.
std::string At(std::uint16_t row, std::uint16_t column, std::uint16_t xf = 0) {
  return Le16(row) + Le16(column) + Le16(xf);
}
// A BIFF8 string of compressed (Latin-1) characters with a 16-bit length.
std::string Chars(const std::string& latin1) {
  // The zero byte between the length and the characters selects the one-byte form; the length
  // counts characters.
  return Le16(static_cast<std::uint16_t>(latin1.size())) + '\0' + latin1;
}
// Writes each UTF-16 unit as two little-endian bytes with no length or width byte; the caller
// writes those first.
std::string Wide(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out += Le16(c);
  return out;
}
// The result field is eight bytes, either a double or a Special marker, and is followed by eight
// zero bytes of other fields.
std::string Formula(std::uint16_t row, std::uint16_t column, const std::string& result,
                    std::uint16_t xf = 0) {
  return BiffRecord(0x0006, At(row, column, xf) + result + Le16(0) + Le32(0) + Le16(0));
}
// A formula's non-number result: its kind (0 string, 1 boolean, 2 error,
// 3 empty string) and datum.
std::string Special(char kind, char datum = 0) {
  // Always eight bytes, the size of the double it stands in for. A kind-0 result takes its text
  // from a later string record, as D3 and the BIFF5 B1 show.
  return std::string(1, kind) + '\0' + datum + std::string(3, '\0') + "\xFF\xFF";
}
// Takes an already encoded RK value. The low bit divides by 100 and the next bit marks an integer
// held in the upper 30 bits, as the expected values confirm: (1234<<2)|3 is 12.34, -7*4|2 is -7,
// and 0x3FE00000 without flags is the high half of the double 0.5.
std::string Rk(std::uint32_t rk) { return Le32(rk); }
// The second field is the number-format index. XFs are numbered in the order written, so Xf(14) is
// style 1 in the styles string below.
std::string Xf(std::uint16_t format) {
  return BiffRecord(0x00E0, Le16(0) + Le16(format) + std::string(16, '\0'));
}
std::string Format(std::uint16_t index, const std::string& code) {
  return BiffRecord(0x041E, Le16(index) + Chars(code));
}

TEST(Workbook, ReadsBinaryWorkbooks) {
  // Shared strings split over CONTINUE records: characters continue in a
  // record that restates their width; rich-text runs and extended data run
  // across a split without one; a string's head may end a record.
  const std::string sst =
      BiffRecord(0x00FC, Le32(5) + Le32(5) + Chars("Name") + Le16(8) + '\0' + "Appl") +
      BiffRecord(0x003C, "\x01" + Wide(u"e\u00DF\u20ACs") + Le16(3) + '\x0C' + Le16(2) + Le32(6) +
                             "Red" + Le32(0)) +
      BiffRecord(0x003C, Le32(0) + std::string(6, 'X') + Le16(5) + '\0' + "ab") +
      BiffRecord(0x003C, std::string("\0cde", 4) + Le16(3) + '\x01') +
      BiffRecord(0x003C, std::string("\0xyz", 4));
  // In sst, item 1 declares 8 characters and gets 4 one-byte ones; the next record restates 16-bit
  // width for the last 4. Item 2, Red, carries 8 bytes of runs and 6 of extra data split across a
  // record with no width byte. Item 4's head ends a record, and its characters arrive after a
  // restated one-byte width. Cells A1 to A5 name items 0 to 4.
  std::string labels;
  for (std::uint16_t i = 0; i < 5; ++i) labels += BiffRecord(0x00FD, At(i, 0) + Le32(i));
  // Traced: the record carrying RK values 6, 10 and 14 fills A2 to C2 with 1, 2 and 3. Error code
  // 7 is expected as #DIV/0! and 0x2A as #N/A. D3 takes 'joined' from a later string record even
  // with another record between. I3 stays empty because a number record comes first, and 'stray'
  // is then dropped. Kind 3 gives G3 empty text, not an empty cell. The valueless cells of row 4
  // still widen the range, but the cell at row 9 inside the embedded chart does not.
  const std::string kinds =
      BiffRecord(0x0203, At(0, 1) + LeDouble(1.5)) +
      BiffRecord(0x027E, At(0, 2) + Rk(static_cast<std::uint32_t>(-7 * 4) | 2)) +
      BiffRecord(0x027E, At(0, 3) + Rk((1234u << 2) | 3)) +
      BiffRecord(0x027E, At(0, 4) + Rk(0x3FE00000)) +
      BiffRecord(0x00BD, Le16(1) + Le16(0) + Le16(0) + Rk(6) + Le16(0) + Rk(10) + Le16(0) + Rk(14) +
                             Le16(2)) +
      BiffRecord(0x0205, At(2, 0) + "\x01" + '\0') + BiffRecord(0x0205, At(2, 1) + "\x07\x01") +
      Formula(2, 2, LeDouble(42)) + Formula(2, 3, Special(0)) +
      BiffRecord(0x04BC, "shared formula") + BiffRecord(0x0207, Chars("joined")) +
      Formula(2, 4, Special(1, 1)) + Formula(2, 5, Special(2, 0x2A)) + Formula(2, 6, Special(3)) +
      BiffRecord(0x0204, At(2, 7) + Chars("label")) + Formula(2, 8, Special(0)) +
      BiffRecord(0x0203, At(2, 9) + LeDouble(5)) + BiffRecord(0x0207, Chars("stray")) +
      BiffRecord(0x0201, At(3, 0)) +
      BiffRecord(0x00BE, Le16(3) + Le16(1) + Le16(0) + Le16(0) + Le16(2)) +
      // An embedded chart's substream: not the sheet's cells.
      BiffRecord(0x0809, Le16(0x0600) + Le16(0x0020) + std::string(12, '\0')) +
      BiffRecord(0x0203, At(8, 25) + LeDouble(99)) + BiffRecord(0x000A, "");
  // Style 1 is Xf(14), 2 is Xf(164), 3 is Xf(165), and 9 names none. So A1, B1 (an RK serial), D1
  // and F1 (a formula result) become dates, C1 keeps its custom number format, and E1 stays 7.
  const std::string dates = BiffRecord(0x0203, At(0, 0, 1) + LeDouble(45306)) +
                            BiffRecord(0x027E, At(0, 1, 2) + Rk(45306u << 2 | 2)) +
                            BiffRecord(0x0203, At(0, 2, 3) + LeDouble(45306)) +
                            BiffRecord(0x0203, At(0, 3, 1) + LeDouble(1)) +
                            BiffRecord(0x0203, At(0, 4, 9) + LeDouble(7)) +
                            Formula(0, 5, LeDouble(45306.5625), 1);
  const std::string styles = Format(164, "yyyy\\-mm\\-dd") + Format(165, "\"day\"0.00") + Xf(0) +
                             Xf(14) + Xf(164) + Xf(165);
  // The BIFF5 cases carry code page 1251 or 932 in the globals, and the expected text is UTF-8,
  // with the sheet name converted like the cells. In BIFF5 the format record has an 8-bit length
  // and no width byte, XFs are four bytes shorter, and strings have a 16-bit length with no width
  // byte. In 932 each two-byte pair becomes one unknown character while x! passes through. Globals
  // without any sheet give no sheets and an empty Describe.
  ExpectWorkbooks({
      {"BIFF8: shared strings across CONTINUE records, value kinds, sheets in order, chart sheet "
       "and embedded chart left out",
       Xls(MakeBiffStream(0x0600, sst, {{"Strings", labels}, {"Chart", "", 2}, {"Kinds", kinds}})),
       "Strings[A1:A5] A1='Name A2='Apple\xC3\x9F\xE2\x82\xACs A3='Red A4='abcde A5='xyz | "
       "Kinds[A1:J4] B1=1.5 C1=-7 D1=12.34 E1=0.5 A2=1 B2=2 C2=3 A3=bool:-1 B3=err:#DIV/0! "
       "C3=42 D3='joined E3=bool:-1 F3=err:#N/A G3=' H3='label I3_ J3=5 A4_ B4_ C4_"},
      {"dates by built-in and custom formats; other formats and unknown styles stay numbers",
       Xls(MakeBiffStream(0x0600, styles, {{"Dates", dates}})),
       "Dates[A1:F1] A1=date:1/15/2024 B1=date:1/15/2024 C1=45306 D1=date:1/1/1900 E1=7 "
       "F1=date:1/15/2024 1:30:00 PM"},
      {"the 1904 date system",
       Xls(MakeBiffStream(0x0600, BiffRecord(0x0022, Le16(1)) + styles,
                          {{"Dates", BiffRecord(0x0203, At(0, 0, 1) + LeDouble(0))}})),
       "Dates[A1:A1] A1=date:1/1/1904"},
      {"BIFF5: byte strings in the workbook's code page, the Book stream",
       Xls(MakeBiffStream(
               0x0500,
               BiffRecord(0x0042, Le16(1251)) +
                   BiffRecord(0x041E, Le16(164) + "\x0A" + "yyyy-mm-dd") +
                   BiffRecord(0x00E0, Le16(0) + Le16(0) + std::string(12, '\0')) +
                   BiffRecord(0x00E0, Le16(0) + Le16(164) + std::string(12, '\0')),
               {{"\xCB\xE8\xF1\xF2",
                 BiffRecord(0x0204, At(0, 0) + Le16(6) + "\xEF\xF0\xE8\xE2\xE5\xF2") +
                     Formula(0, 1, Special(0)) + BiffRecord(0x0207, Le16(2) + "\xE4\xE0") +
                     BiffRecord(0x0203, At(0, 2, 1) + LeDouble(45306))}}),
           "Book"),
       "\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82[A1:C1] "
       "A1='\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
       "B1='\xD0\xB4\xD0\xB0 C1=date:1/15/2024"},
      {"BIFF5 in a double-byte code page: each pair is one unknown character",
       Xls(MakeBiffStream(0x0500, BiffRecord(0x0042, Le16(932)),
                          {{"S", BiffRecord(0x0204, At(0, 0) + Le16(6) + "\x83\x41\x83\x43x!")}}),
           "Book"),
       "S[A1:A1] A1='\xEF\xBF\xBD\xEF\xBF\xBDx!"},
      {"a workbook without worksheets", Xls(MakeBiffStream(0x0600, "", {})), ""},
  });
}

TEST(Workbook, RefusesDamagedAndHostileWorkbooks) {
  struct ErrorCase {
    const char* what;
    std::string bytes;
    KitModule module;
    KitStep step;
  };
  const std::string oneCell = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>");
  // Cutting 30 bytes off the end must fail at the ZIP end-record step rather than as an unknown
  // format.
  std::string broken = Xlsx(SheetXml(""));
  broken.resize(broken.size() - 30);
  // Puts 2 MiB of spaces inside one sheet, twice the 1 MiB member ceiling set below; the ODS case
  // uses 4 MiB.
  const std::string bombXlsx = Xlsx(SheetXml(std::string(2 << 20, ' ')));
  std::string manyCells;
  for (int i = 1; i <= 40; ++i) manyCells += "<c r=\"A" + std::to_string(i) + "\"><v>1</v></c>";
  // XFE works out to column 24*676 + 6*26 + 5 = 16385, one past the 16384 columns the ODS cases
  // fill. Forty cells pass the 30-cell ceiling, as do 1000000 repeated rows of 16384 values. A
  // compound file with only a stream named WordDocument is no workbook at all.
  const std::vector<ErrorCase> cases = {
      {"not a ZIP archive", "Name,Qty\nApple,3\n", KitModule::Input, KitStep::UnknownFormat},
      {"empty file", "", KitModule::Input, KitStep::EmptyDocument},
      {"a ZIP that is neither workbook", MakeZip({{"word/document.xml", "<w:document/>"}}),
       KitModule::Input, KitStep::UnknownFormat},
      {"broken ZIP (cut off)", broken, KitModule::Input, KitStep::ZipEndRecord},
      {"shared strings missing", Xlsx(oneCell), KitModule::Xlsx, KitStep::SheetSharedString},
      {"shared-string index out of range", Xlsx(oneCell, SheetXml(""), Shared("<si><t>a</t></si>")),
       KitModule::Xlsx, KitStep::SheetSharedString},
      {"reference outside the grid (huge declared dimension is ignored, a cell is not)",
       Xlsx(SheetXml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")), KitModule::Xlsx,
       KitStep::SheetReference},
      {"worksheet part missing",
       MakeZip({{"xl/workbook.xml",
                 "<workbook><sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>"},
                {"xl/_rels/workbook.xml.rels", kWorkbookRels}}),
       KitModule::Xlsx, KitStep::SheetParts},
      {"ZIP bomb: a member inflating past the ceiling", bombXlsx, KitModule::Xlsx,
       KitStep::ZipCeiling},
      {"ZIP bomb in ODS content", MakeZip({{"content.xml", std::string(4 << 20, ' ')}}),
       KitModule::Ods, KitStep::ZipCeiling},
      {"more cells than the ceiling", Xlsx(SheetXml("<row r=\"1\">" + manyCells + "</row>")),
       KitModule::Xlsx, KitStep::SheetCellCeiling},
      {"repeated content past the ceiling",
       Ods("<table:table><table:table-row table:number-rows-repeated=\"1000000\">"
           "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
           "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"),
       KitModule::Ods, KitStep::SheetCellCeiling},
      {"truncated XML", Ods("<table:table><table:table-row>"), KitModule::Ods, KitStep::XmlSyntax},
      {"encrypted binary workbook",
       Xls(MakeBiffStream(0x0600, BiffRecord(0x002F, Le16(1) + std::string(52, '\0')),
                          {{"S", BiffRecord(0x0203, At(0, 0) + LeDouble(1))}})),
       KitModule::Xls, KitStep::XlsEncrypted},
      {"binary record cut short",
       [] {
         // Cutting six bytes off the stream's end leaves its last records short, which is expected
         // as a record error.
         std::string stream =
             MakeBiffStream(0x0600, "", {{"S", BiffRecord(0x0203, At(0, 0) + LeDouble(1))}});
         return Xls(stream.substr(0, stream.size() - 6));
       }(),
       KitModule::Xls, KitStep::XlsRecord},
      {"shared string longer than its records",
       Xls(MakeBiffStream(0x0600, BiffRecord(0x00FC, Le32(1) + Le32(1) + Le16(50) + '\0' + "short"),
                          {})),
       KitModule::Xls, KitStep::XlsRecord},
      {"BIFF4 workbook", Xls(MakeBiffStream(0x0400, "", {})), KitModule::Xls, KitStep::XlsVersion},
      {"empty workbook stream", Xls(""), KitModule::Xls, KitStep::XlsVersion},
      {"sheet placed past the stream's end",
       Xls(BiffRecord(0x0809, Le16(0x0600) + Le16(5) + std::string(12, '\0')) +
           BiffRecord(0x0085, Le32(60000) + '\0' + '\0' + "\x01" + '\0' + "S") +
           BiffRecord(0x000A, "")),
       KitModule::Xls, KitStep::XlsSheet},
      {"binary cell naming a missing shared string",
       Xls(MakeBiffStream(0x0600, "", {{"S", BiffRecord(0x00FD, At(0, 0) + Le32(3))}})),
       KitModule::Xls, KitStep::SheetSharedString},
      {"binary cells past the ceiling",
       [] {
         // One record with 40 RK cells in columns 0 to 39, as its last field states, ten past the
         // ceiling of 30.
         std::string cells;
         for (int i = 0; i < 40; ++i) cells += Le16(0) + Rk(6);
         return Xls(MakeBiffStream(
             0x0600, "", {{"S", BiffRecord(0x00BD, Le16(0) + Le16(0) + cells + Le16(39))}}));
       }(),
       KitModule::Xls, KitStep::SheetCellCeiling},
      {"binary records past the ceiling",
       [] {
         std::string records;
         for (int i = 0; i < 200; ++i) records += BiffRecord(0x0099, "");
         return Xls(MakeBiffStream(0x0600, "", {{"S", records}}));
       }(),
       KitModule::Xls, KitStep::XlsRecordCeiling},
      {"compound file without a workbook stream", Xls("x", "WordDocument"), KitModule::Input,
       KitStep::UnknownFormat},
  };
  // Small ceilings let the bomb, cell and record cases trip them with small inputs: members at 1
  // MiB, 30 cells and 100 records, which the 200 empty records exceed.
  SheetLimits limits;
  limits.maxMemberBytes = 1 << 20;
  limits.maxCells = 30;
  limits.maxRecords = 100;
  for (const ErrorCase& c : cases) {
    Workbook book(limits);
    const KitError e = book.LoadBytes(Bytes(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(e.Module(), static_cast<unsigned>(c.module)) << c.what;
    EXPECT_EQ(e.Step(), c.step) << c.what << ": group " << std::hex << e.Group();
    EXPECT_NE(e.Location(), 0u) << c.what;
    // A refused workbook exposes no sheets at all.
    EXPECT_TRUE(book.Sheets().empty()) << c.what;
  }
}

TEST(Workbook, TellsDateFormats) {
  struct FormatCase {
    unsigned id;
    const char* code;
    bool date;
  };
  // IDs 14 and 22 are dates without a code, and 0 and 4 are not. For custom ID 164 the code
  // decides: date letters make a date and [h] counts. Letters inside a colour bracket, in a quoted
  // word, after a backslash, or only in a quoted later section do not.
  for (const FormatCase& c : std::vector<FormatCase>{{14, "", true},
                                                     {22, "", true},
                                                     {0, "", false},
                                                     {4, "", false},
                                                     {164, "dd/mm/yyyy", true},
                                                     {164, "[h]:mm", true},
                                                     {164, "[Red]0.00", false},
                                                     {164, "\"days\" 0", false},
                                                     {164, "0.00\\d", false},
                                                     {164, "0;[Red]-0;\"y\"", false}}) {
    EXPECT_EQ(IsDateFormat(c.id, c.code), c.date) << c.id << " " << c.code;
  }
}

TEST(Workbook, ReadsTheSampleWorkbooks) {
  // The same workbook as LibreOffice writes it in both formats.
  const std::string expected =
      "Stock[A1:D4] A1='Fruit B1='Count C1='Price D1='Delivered A2='Apple B2=12 C2=0.45 "
      "D2=date:3/1/2024 A3='Medlar B3=7 C3=1.25 D3=date:3/15/2024 A4='Total B4=19 C4=14.15 | "
      "Notes[A1:B3] A1='Counted by Wendeline Farrowgate A2='Orchard B2='Thistlecombe "
      "A3='Ledger B3=4711";
  // Both files must produce the same Describe string, so the two readers agree on sheet order,
  // ranges, dates and numbers such as 14.15.
  for (const char* name : {"/inventory.xlsx", "/inventory.ods"}) {
    Workbook book;
    ASSERT_TRUE(book.LoadFile(std::string(QUORVAN_SAMPLE_SHEETS) + name).Ok()) << name;
    EXPECT_EQ(Describe(book), expected) << name;
  }
}

// The words the catalog would hold for a UTF-8 text: in Windows-1252 (a
// character the code page lacks is '?', no part of a word), runs of letters,
// digits and upper-half characters, ASCII letters lowered.
std::set<std::string> Words(const std::string& utf8) {
  std::set<std::string> words;
  std::string word;
  // The appended space ends the final run like any other, so the last word is inserted too.
  for (const char ch : Cp1252(utf8) + " ") {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c >= 0x80) {
      word += ch;
    } else if (c >= 'A' && c <= 'Z') {
      // Adding 32 lowers ASCII letters only; upper-half bytes keep their case, so é and É stay
      // different words.
      word += static_cast<char>(c + 32);
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// Real workbooks from Debian packages (tests/kits/xls/README.md), each beside
// the words an independent reader finds in it: the kit must find 98 % of them.
TEST(Workbook, FindsTheWordsOfRealBinaryWorkbooks) {
  unsigned documents = 0;
  // Each .xls pairs with the list sharing its stem, for example book.xls with book.words.txt; a
  // missing list or a failed load stops the whole test.
  for (const auto& entry : std::filesystem::directory_iterator(QUORVAN_XLS_FIXTURES)) {
    if (entry.path().extension() != ".xls") continue;
    ++documents;
    const std::string name = entry.path().filename().string();
    std::filesystem::path wordsPath = entry.path();
    wordsPath.replace_extension(".words.txt");
    std::ifstream referenceFile(wordsPath, std::ios::binary);
    ASSERT_TRUE(referenceFile) << name;
    std::stringstream reference;
    reference << referenceFile.rdbuf();
    const std::set<std::string> expected = Words(reference.str());

    Workbook book;
    const KitError e = book.LoadFile(entry.path().string());
    ASSERT_TRUE(e.Ok()) << name << ": " << DescribeKitError(e);
    EXPECT_EQ(book.Format(), WorkbookFormat::Xls) << name;
    // Values are joined by tabs, which are not word characters, so neighbouring cells never merge
    // into one word; a date that cannot be rendered adds nothing.
    std::string text;
    for (const Sheet& sheet : book.Sheets()) {
      for (const Cell& c : sheet.Cells()) {
        const CellValue& v = c.value;
        switch (v.type) {
          case CellValue::Type::Empty: break;
          case CellValue::Type::Number: text += NumberText(v.number); break;
          case CellValue::Type::Text:
          case CellValue::Type::Error: text += v.text; break;
          case CellValue::Type::Boolean: text += BooleanText(v.number != 0); break;
          case CellValue::Type::Date: text += DateText(v.number).value_or(""); break;
        }
        text += '\t';
      }
    }
    const std::set<std::string> found = Words(text);
    // The missing list stops growing once it reaches 200 characters, keeping the failure message
    // bounded.
    std::size_t hits = 0;
    std::string missing;
    for (const std::string& w : expected) {
      if (found.count(w))
        ++hits;
      else if (missing.size() < 200)
        missing += " " + w;
    }
    // An empty reference list counts as full recall; 490 of 500 words gives 0.98, the lowest
    // passing value.
    const double recall = expected.empty() ? 1.0 : static_cast<double>(hits) / expected.size();
    EXPECT_GE(recall, 0.98) << name << ": " << hits << " of " << expected.size()
                            << " words; missing:" << missing;
    std::printf("%-32s %5zu words, recall %.4f\n", name.c_str(), expected.size(), recall);
  }
  // Without this check, an empty fixture folder would pass with no checks at all.
  EXPECT_GT(documents, 0u);
}

}  // namespace
}  // namespace quorvan::kits
