/*
 * Reads an XLSX package into sheets. Read follows the package relationships to the workbook part,
 * then that part's relationships to the styles and shared strings. It reads both of those before
 * any sheet, so that cell values can resolve shared-string indexes and date styles. It then lists
 * the worksheets from the workbook XML, picking up the 1904 flag on the way, and reads each sheet
 * part in workbook order. One Reader per workbook holds the state these steps share: a single
 * SheetBudget charged by every part, plus the date flag, date styles and shared strings that
 * MakeValue consults.
 */
#include "kits/sheets/XlsxReader.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/Utf8.h"
#include "kits/common/XmlReader.h"
#include "kits/sheets/SheetBudget.h"
#include "kits/sheets/SheetDates.h"

namespace quorvan::kits {
namespace {

constexpr KitModule kModule = KitModule::Xlsx;

// Drops everything up to and including the first colon, so "x:row" gives "row"; a name without a
// colon comes back whole.
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the attribute whose local name is `local` (any prefix).
std::string_view LocalAttribute(const XmlReader& reader, std::string_view local) {
  for (const XmlAttribute& a : reader.Attributes()) {
    if (LocalName(a.name) == local) return a.value;
  }
  return {};
}

// Trims space, tab, CR and LF at both ends and one leading '+', none of which from_chars accepts,
// then requires the whole rest to be consumed. So " 12 " parses and "12abc" fails; empty or
// all-blank text returns false.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' ||
                           text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// An XML Schema boolean: "true" or "1", with white space around it allowed.
bool XmlTrue(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return false;
  // find_last_not_of cannot be npos here, because a non-blank character was found above.
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  return text == "1" || text == "true";
}

// The folder of a part name ("xl/workbook.xml" -> "xl/").
std::string Folder(const std::string& part) {
  // A part at the package root, or the empty name, has the empty folder.
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the source part's folder: "/x" is
// from the package root; "." and ".." segments are folded.
std::string ResolveTarget(const std::string& folder, std::string_view target) {
  // Example: folder "xl/worksheets/" and target "../media/a.png" give "xl/media/a.png". A ".." at
  // the root is dropped rather than climbing out, and the result never starts with a slash, which
  // matches ZIP entry names.
  std::string joined = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                : folder + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The <= bound lets the text after the last slash count as a segment. Empty segments from
  // doubled or trailing slashes are skipped.
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string segment = joined.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += (out.empty() ? "" : "/") + s;
  return out;
}

// The relationships part of `part` ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string RelationshipsOf(const std::string& part) {
  // For the package root "" this gives "_rels/.rels", which is how Read finds the package
  // relationships.
  const std::size_t slash = part.rfind('/');
  const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
  return Folder(part) + "_rels/" + name + ".rels";
}

struct Relationship {
  std::string type;  // the last segment of the type URI ("worksheet")
  std::string target;
};

// Parses one workbook, and its members are called in a fixed order by Read. Styles and shared
// strings must be loaded, and the workbook's date flag set, before ReadSheet runs, because
// MakeValue reads all three.
class Reader {
 public:
  // `zip` and `limits` must outlive the reader.
  Reader(const ZipReader& zip, const SheetLimits& limits)
      : zip_(zip), limits_(limits), budget_(limits) {}

  KitError Read(std::vector<Sheet>& sheets);

 private:
  KitError Extract(const std::string& name, std::string& xml, bool required);
  KitError ReadRelationships(const std::string& part, std::map<std::string, Relationship>& out);
  KitError ReadStyles(const std::string& part);
  KitError ReadSharedStrings(const std::string& part);
  KitError ReadSheet(const std::string& part, Sheet& sheet);
  KitError ReadRichText(XmlReader& reader, std::string& text);
  KitError MakeValue(std::string_view type, std::uint32_t style, const std::string& v,
                     bool hasValue, std::string& inlineText, bool hasInline, CellValue& value);

  const ZipReader& zip_;
  const SheetLimits& limits_;
  // One budget for the whole workbook: part sizes, style xfs, shared strings, cells and text all
  // draw on the same SheetLimits.
  SheetBudget budget_;
  bool date1904_ = false;
  // Indexed in the order the xf elements appear inside cellXfs, which is the index a cell's "s"
  // attribute gives.
  std::vector<bool> dateStyles_;  // per cellXfs index
  // Indexed in <si> order, which is the number an "s"-typed cell holds.
  std::vector<std::string> sharedStrings_;
};

// A missing optional part yields empty xml and success, and callers treat empty xml as absent. The
// declared uncompressed size is charged to the budget before anything is inflated.
KitError Reader::Extract(const std::string& name, std::string& xml, bool required) {
  xml.clear();
  const ZipEntry* entry = zip_.Find(name);
  if (entry == nullptr) return required ? QUORVAN_KIT_FAIL(SheetParts) : KitError();
  if (!budget_.TakePart(entry->uncompressedSize)) return QUORVAN_KIT_FAIL(ZipCeiling);
  return zip_.Extract(*entry, xml);
}

// Relationships with TargetMode="External" are skipped. The type is cut to its last URI segment,
// and targets are resolved against the source part's folder. If an Id repeats, emplace keeps the
// first.
KitError Reader::ReadRelationships(const std::string& part,
                                   std::map<std::string, Relationship>& out) {
  std::string xml;
  if (KitError e = Extract(RelationshipsOf(part), xml, false); e.failed()) return e;
  if (xml.empty()) return KitError();  // no relationships: the defaults stand
  XmlReader reader(xml, limits_.maxXmlDepth);
  const std::string folder = Folder(part);
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement:
        if (LocalName(reader.Name()) == "Relationship" &&
            reader.Attribute("TargetMode") != "External") {
          const std::string_view type = reader.Attribute("Type");
          const std::size_t slash = type.rfind('/');
          Relationship r{
              std::string(slash == std::string_view::npos ? type : type.substr(slash + 1)),
              ResolveTarget(folder, reader.Attribute("Target"))};
          out.emplace(std::string(reader.Attribute("Id")), std::move(r));
        }
        break;
      case XmlReader::Event::End: return KitError();
      case XmlReader::Event::Error: return reader.Error();
      default: break;
    }
  }
}

// numFmt entries are collected by id, and a later one with the same id replaces the earlier. Only
// xf elements inside cellXfs become cell styles. An xf whose numFmtId does not parse counts as
// format 0, and one with no custom entry passes an empty code to IsDateFormat. Each xf is charged
// to the cell budget.
KitError Reader::ReadStyles(const std::string& part) {
  std::string xml;
  if (KitError e = Extract(part, xml, false); e.failed()) return e;
  if (xml.empty()) return KitError();
  XmlReader reader(xml, limits_.maxXmlDepth);
  std::map<unsigned, std::string> customFormats;
  bool inCellXfs = false;
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = LocalName(reader.Name());
        if (name == "numFmt") {
          unsigned id = 0;
          if (ParseNumber(reader.Attribute("numFmtId"), id))
            customFormats[id] = std::string(reader.Attribute("formatCode"));
        } else if (name == "cellXfs") {
          inCellXfs = true;
        } else if (name == "xf" && inCellXfs) {
          if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
          unsigned id = 0;
          ParseNumber(reader.Attribute("numFmtId"), id);
          const auto custom = customFormats.find(id);
          dateStyles_.push_back(IsDateFormat(
              id, custom == customFormats.end() ? std::string_view() : custom->second));
        }
        break;
      }
      case XmlReader::Event::EndElement:
        if (LocalName(reader.Name()) == "cellXfs") inCellXfs = false;
        break;
      case XmlReader::Event::End: return KitError();
      case XmlReader::Event::Error: return reader.Error();
      default: break;
    }
  }
}

// Appends UTF-8 text with the _xHHHH_ escapes of the format decoded.
void AppendDecoded(std::string& out, std::string_view text) {
  // The i + 6 < size test keeps index i + 6 in range, and from_chars must consume exactly four hex
  // digits. "_x000D_" becomes code 0x0D; after i += 6 the loop's ++i moves past all seven
  // characters.
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
        std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16).ptr ==
            text.data() + i + 6) {
      if (code >= 0xD800 && code <= 0xDFFF)
        out += '?';  // half of a pair: not a character of its own
      else
        AppendUtf8(out, code);
      i += 6;
    } else {
      out += text[i];
    }
  }
}

// Right after the start of an <si> or <is>: its text, runs joined, phonetic
// runs left out; returns at its end element.
KitError Reader::ReadRichText(XmlReader& reader, std::string& text) {
  // The opening element is already consumed, so the depth recorded here is the depth at which its
  // end element makes the return.
  const std::size_t depth = reader.Depth();
  // Counts open <t> elements, so only text inside <t> is kept; run properties and other children
  // add nothing.
  unsigned inText = 0;
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = LocalName(reader.Name());
        if (name == "rPh" || name == "phoneticPr") {
          if (reader.SkipElement() == XmlReader::Event::Error) return reader.Error();
        } else if (name == "t") {
          ++inText;
        }
        break;
      }
      case XmlReader::Event::EndElement:
        if (reader.Depth() < depth) return KitError();
        if (LocalName(reader.Name()) == "t" && inText > 0) --inText;
        break;
      case XmlReader::Event::Text:
        if (inText > 0) {
          if (!budget_.TakeText(reader.Text().size())) return QUORVAN_KIT_FAIL(TextCeiling);
          AppendDecoded(text, reader.Text());
        }
        break;
      // The document ended before the <si> or <is> closed.
      case XmlReader::Event::End: return QUORVAN_KIT_FAIL(XmlTruncated);
      case XmlReader::Event::Error: return reader.Error();
    }
  }
}

// Each <si> is charged as a cell. An <si> with no <t> still pushes an empty string, so the indexes
// of the strings after it stay aligned.
KitError Reader::ReadSharedStrings(const std::string& part) {
  std::string xml;
  if (KitError e = Extract(part, xml, false); e.failed()) return e;
  if (xml.empty()) return KitError();
  XmlReader reader(xml, limits_.maxXmlDepth);
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement:
        if (LocalName(reader.Name()) == "si") {
          if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
          std::string text;
          if (KitError e = ReadRichText(reader, text); e.failed()) return e;
          sharedStrings_.push_back(std::move(text));
        }
        break;
      case XmlReader::Event::End: return KitError();
      case XmlReader::Event::Error: return reader.Error();
      default: break;
    }
  }
}

// "AB12" -> column 28, row 12; false unless inside the grid.
bool ParseReference(std::string_view ref, std::uint32_t& row, std::uint32_t& column) {
  // Only up to four uppercase letters are read; "AB12" gives 1*26 + 2 = 28. A fifth letter or
  // lowercase letters leave letters in the row text, so ParseNumber fails.
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) {
    c = c * 26 + static_cast<unsigned>(ref[i] - 'A' + 1);
    ++i;
  }
  std::uint32_t r = 0;
  if (i == 0 || !ParseNumber(ref.substr(i), r)) return false;
  // ParseNumber would accept leading blanks, a '+' or a zero. This check requires the row to begin
  // with 1 to 9, so "A01" and "A+1" are refused.
  if (ref.substr(i).front() < '1' || ref.substr(i).front() > '9') return false;
  if (c > kMaxColumns || r < 1 || r > kMaxRows) return false;
  row = r;
  column = static_cast<std::uint32_t>(c);
  return true;
}

// Chooses the value from the cell's t attribute. Only an out-of-range or unparsable shared-string
// index, or the text budget, fails the read; other odd content leaves the cell empty.
KitError Reader::MakeValue(std::string_view type, std::uint32_t style, const std::string& v,
                           bool hasValue, std::string& inlineText, bool hasInline,
                           CellValue& value) {
  value = CellValue();
  if (type == "inlineStr") {
    if (hasInline) {
      value.type = CellValue::Type::Text;
      // Takes the inline text by move, since ReadSheet clears inlineText for the next cell anyway.
      value.text = std::move(inlineText);
    }
    return KitError();
  }
  if (!hasValue) return KitError();  // a formula without a cached value, or a styled blank
  if (type == "s") {
    std::uint64_t index = 0;
    if (!ParseNumber(v, index) || index >= sharedStrings_.size())
      return QUORVAN_KIT_FAIL(SheetSharedString);
    value.type = CellValue::Type::Text;
    // Each cell holds its own copy of the shared string.
    value.text = sharedStrings_[index];
    return KitError();
  }
  if (type == "str") {
    // Covers a formula's cached string result, which may contain _xHHHH_ escapes, and charges it
    // to the text budget.
    if (!budget_.TakeText(v.size())) return QUORVAN_KIT_FAIL(TextCeiling);
    value.type = CellValue::Type::Text;
    AppendDecoded(value.text, v);
    return KitError();
  }
  if (type == "e") {
    value.type = CellValue::Type::Error;
    // The error text is kept verbatim, for example "#DIV/0!".
    value.text = v;
    return KitError();
  }
  if (type == "b") {
    value.type = CellValue::Type::Boolean;
    value.number = XmlTrue(v) ? 1 : 0;
    return KitError();
  }
  // Reached by "n", a missing t (defaulted to "n" by ReadSheet) or any type not handled above.
  double number = 0;
  if (!ParseNumber(v, number)) return KitError();  // not a number: nothing the application shows
  value.type = CellValue::Type::Number;
  value.number = number;
  // A style index past the cellXfs list counts as not a date.
  const bool dateStyle = style < dateStyles_.size() && dateStyles_[style];
  if (dateStyle) {
    // When SerialToOleDate gives no value, the cell stays a plain number.
    if (const std::optional<double> ole = SerialToOleDate(number, date1904_)) {
      value.type = CellValue::Type::Date;
      value.number = *ole;
    }
  }
  return KitError();
}

// The row counter follows <row r>, or the previous row plus one when r is absent. The column
// counter resets on each row, and a cell without r takes the next column after the previous cell.
KitError Reader::ReadSheet(const std::string& part, Sheet& sheet) {
  std::string xml;
  if (KitError e = Extract(part, xml, true); e.failed()) return e;
  XmlReader reader(xml, limits_.maxXmlDepth);
  std::uint32_t row = 0, column = 0;
  bool inCell = false, inValue = false, hasValue = false, hasInline = false;
  std::uint32_t cellRow = 0, cellColumn = 0, style = 0;
  std::string type, v, inlineText;
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = LocalName(reader.Name());
        if (name == "row") {
          const std::string_view r = reader.Attribute("r");
          if (r.empty()) {
            ++row;
          } else if (!ParseNumber(r, row) || row < 1 || row > kMaxRows) {
            return QUORVAN_KIT_FAIL(SheetReference);
          }
          // Catches a row pushed past the last row by the increment for an r-less <row>.
          if (row > kMaxRows) return QUORVAN_KIT_FAIL(SheetReference);
          column = 0;
        } else if (name == "c") {
          const std::string_view r = reader.Attribute("r");
          if (r.empty()) {
            // A cell before any <row> lands in row 1.
            cellRow = row == 0 ? 1 : row;
            cellColumn = column + 1;
            if (cellColumn > kMaxColumns) return QUORVAN_KIT_FAIL(SheetReference);
          } else if (!ParseReference(r, cellRow, cellColumn)) {
            return QUORVAN_KIT_FAIL(SheetReference);
          }
          // The next r-less cell follows this one even when this one had an explicit reference.
          // The row counter is not changed by a cell's reference.
          column = cellColumn;
          style = 0;
          // style stays 0 when s is absent.
          ParseNumber(reader.Attribute("s"), style);
          type = reader.Attribute("t", "n");
          v.clear();
          inlineText.clear();
          hasValue = hasInline = false;
          inCell = true;
        } else if (inCell && name == "v") {
          inValue = true;
          hasValue = true;
        } else if (inCell && name == "is") {
          hasInline = true;
          // ReadRichText consumes everything up to the end of <is>.
          if (KitError e = ReadRichText(reader, inlineText); e.failed()) return e;
        } else if (name == "f" || name == "extLst") {
          // Formula text is never read, only its cached <v>. Both elements are skipped wherever
          // they occur.
          if (reader.SkipElement() == XmlReader::Event::Error) return reader.Error();
        }
        break;
      }
      case XmlReader::Event::EndElement: {
        const std::string_view name = LocalName(reader.Name());
        if (name == "v") {
          inValue = false;
        } else if (name == "c" && inCell) {
          inCell = false;
          // Each finished cell is charged to the budget, including cells left empty by MakeValue.
          if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
          Cell cell;
          cell.row = cellRow;
          cell.column = cellColumn;
          if (KitError e = MakeValue(type, style, v, hasValue, inlineText, hasInline, cell.value);
              e.failed())
            return e;
          sheet.Add(std::move(cell), true);
        }
        break;
      }
      case XmlReader::Event::Text:
        if (inValue) {
          if (v.size() + reader.Text().size() > limits_.maxMemberBytes)
            return QUORVAN_KIT_FAIL(TextCeiling);
          v += reader.Text();
        }
        break;
      // Finish runs only on a clean end of the document.
      case XmlReader::Event::End: sheet.Finish(); return KitError();
      case XmlReader::Event::Error: return reader.Error();
    }
  }
}

KitError Reader::Read(std::vector<Sheet>& sheets) {
  std::map<std::string, Relationship> package;
  // The empty part name reads "_rels/.rels".
  if (KitError e = ReadRelationships("", package); e.failed()) return e;
  std::string workbookPart = "xl/workbook.xml";
  for (const auto& [id, r] : package) {
    // With no officeDocument relationship, the default name stands. If there are several, the
    // map's Id order decides and the last one wins.
    if (r.type == "officeDocument") workbookPart = r.target;
  }
  std::map<std::string, Relationship> rels;
  if (KitError e = ReadRelationships(workbookPart, rels); e.failed()) return e;
  std::string sharedPart, stylesPart;
  for (const auto& [id, r] : rels) {
    if (r.type == "sharedStrings") sharedPart = r.target;
    if (r.type == "styles") stylesPart = r.target;
  }
  if (!stylesPart.empty())
    if (KitError e = ReadStyles(stylesPart); e.failed()) return e;
  if (!sharedPart.empty())
    if (KitError e = ReadSharedStrings(sharedPart); e.failed()) return e;

  std::string xml;
  if (KitError e = Extract(workbookPart, xml, true); e.failed()) return e;
  XmlReader reader(xml, limits_.maxXmlDepth);
  struct Listed {
    std::string name, part;
  };
  std::vector<Listed> listed;
  for (bool done = false; !done;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement: {
        const std::string_view name = LocalName(reader.Name());
        if (name == "extLst") {
          // Extensions repeat element names (x14:workbookPr) without the
          // workbook's own settings: they must not reset them.
          if (reader.SkipElement() == XmlReader::Event::Error) return reader.Error();
        } else if (name == "workbookPr") {
          date1904_ = XmlTrue(reader.Attribute("date1904"));
        } else if (name == "sheet") {
          // The r:id attribute is matched by local name, so any prefix works. An id with no
          // relationship fails the whole read.
          const auto r = rels.find(std::string(LocalAttribute(reader, "id")));
          if (r == rels.end()) return QUORVAN_KIT_FAIL(SheetParts);
          // Chart and macro sheets are skipped, and they do not count toward maxSheets.
          if (r->second.type != "worksheet") break;  // chart and macro sheets
          if (listed.size() >= limits_.maxSheets) return QUORVAN_KIT_FAIL(SheetCellCeiling);
          listed.push_back({std::string(reader.Attribute("name")), r->second.target});
        }
        break;
      }
      case XmlReader::Event::End: done = true; break;
      case XmlReader::Event::Error: return reader.Error();
      default: break;
    }
  }
  xml.clear();
  // Drops the workbook XML before the sheets are inflated, so its memory need not stay held
  // alongside each sheet's.
  xml.shrink_to_fit();
  for (const Listed& l : listed) {
    Sheet sheet;
    sheet.name = l.name;
    // Sheets read before a failure stay appended to `sheets`.
    if (KitError e = ReadSheet(l.part, sheet); e.failed()) return e;
    sheets.push_back(std::move(sheet));
  }
  return KitError();
}

}  // namespace

// Only checks for the fixed part name, even though Read can follow a relationship to a workbook
// part with a different name.
bool XlsxReader::IsXlsx(const ZipReader& zip) { return zip.Find("xl/workbook.xml") != nullptr; }

KitError XlsxReader::Read(const ZipReader& zip, const SheetLimits& limits,
                          std::vector<Sheet>& sheets) {
  Reader reader(zip, limits);
  // Every error from the read is tagged with the XLSX module.
  return reader.Read(sheets).InModule(kModule);
}

}  // namespace quorvan::kits
