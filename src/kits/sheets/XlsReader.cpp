/*
 * Reads a BIFF5 or BIFF8 workbook stream, already taken from its compound file, into sheets.
 * Reader::Read first walks the globals substream from offset 0, gathering the date mode, code
 * page, number formats, XF date flags, shared strings and the list of worksheets with their stream
 * offsets. It then jumps to each listed offset and reads that sheet's cell records. Next loads
 * every record with its CONTINUE records into one RecordCursor, which later reads pull fields and
 * strings from. One SheetBudget and one record count cover the globals and all sheets together.
 */
#include "kits/sheets/XlsReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Utf8.h"
#include "kits/common/CodePages.h"
#include "kits/sheets/SheetBudget.h"
#include "kits/sheets/SheetDates.h"

namespace quorvan::kits {
namespace {

// Errors raised here are tagged with this module by XlsReader::Read and ReadStream through
// InModule.
constexpr KitModule kModule = KitModule::Xls;

// Record types of the workbook stream.
enum Record : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kCodePage = 0x0042,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kMulBlank = 0x00BE,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kBlank = 0x0201,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

// Compared against the first two 16-bit fields of a BOF body: the version, then the substream
// type.
constexpr std::uint16_t kBiff5 = 0x0500, kBiff8 = 0x0600;
constexpr std::uint16_t kGlobals = 0x0005, kWorksheet = 0x0010;

// How a BIFF5 workbook's byte strings read: its CODEPAGE.
struct ByteStrings {
  // Stays 1252 unless a CODEPAGE record in the globals replaces it. Only BIFF5 strings read
  // through it.
  unsigned codePage = 1252;
  SingleBytePage bytes;
};

// One record with the CONTINUE records that follow it: its body in pieces,
// read through one cursor. BIFF8 strings restate their width flag at the
// start of each continuation (ReadChars); every other field reads across
// the pieces as if they were one.
class RecordCursor {
 public:
  // Starts a new record: earlier pieces are dropped and reading restarts at the first byte of the
  // next piece added.
  void Reset(std::uint16_t type) {
    type_ = type;
    pieces_.clear();
    piece_ = at_ = 0;
  }
  void AddPiece(Bytes body) { pieces_.push_back(body); }
  std::uint16_t Type() const { return type_; }
  // The first piece's size: the record's own length.
  std::size_t Length() const { return pieces_.empty() ? 0 : pieces_.front().Size(); }
  // Only valid once a piece was added. Fixed-offset reads through it, such as the 64-bit value at
  // offset 6, see the first piece only.
  const Bytes& Body() const { return pieces_.front(); }

  bool AtEnd() {
    Settle();
    return piece_ >= pieces_.size();
  }
  // Settles first, so multi-byte reads cross piece boundaries. For example, a U16 with one byte
  // left in a piece takes its low byte there and its high byte from the start of the next piece.
  bool U8(std::uint8_t& v) {
    Settle();
    if (piece_ >= pieces_.size()) return false;
    v = pieces_[piece_].Data()[at_++];
    return true;
  }
  bool U16(std::uint16_t& v) {
    std::uint8_t lo = 0, hi = 0;
    if (!U8(lo) || !U8(hi)) return false;
    v = static_cast<std::uint16_t>(lo | (hi << 8));
    return true;
  }
  bool U32(std::uint32_t& v) {
    std::uint16_t lo = 0, hi = 0;
    if (!U16(lo) || !U16(hi)) return false;
    v = lo | (static_cast<std::uint32_t>(hi) << 16);
    return true;
  }
  // Steps piece by piece, taking at most what is left in each. It fails only when the pieces run
  // out before n bytes.
  bool Skip(std::uint64_t n) {
    while (n > 0) {
      Settle();
      if (piece_ >= pieces_.size()) return false;
      const std::uint64_t step = std::min<std::uint64_t>(n, pieces_[piece_].Size() - at_);
      at_ += static_cast<std::size_t>(step);
      n -= step;
    }
    return true;
  }
  // count characters, one byte (Latin-1) or two (UTF-16) wide; in BIFF8
  // each continuation the characters run into starts with a flag byte that
  // restates their width. With a code page (BIFF5) count is in bytes of that
  // page, no flag bytes come, and a double-byte page's pairs become U+FFFD.
  bool ReadChars(std::uint32_t count, bool wide, const ByteStrings* page, std::u16string& out) {
    // At a piece end it moves to the next piece and, in BIFF8, reads that piece's flag byte before
    // any characters. Example: 3 bytes left, wide, count 5. One character fits, at_ moves by 2,
    // the lone byte left is dropped, and the next piece's flag decides the width of the remaining
    // 4.
    while (count > 0) {
      if (piece_ >= pieces_.size()) return false;
      const Bytes& p = pieces_[piece_];
      if (at_ >= p.Size()) {
        if (piece_ + 1 >= pieces_.size()) return false;
        ++piece_;
        at_ = 0;
        if (page == nullptr) {
          std::uint8_t flags = 0;
          if (!pieces_[piece_].U8(0, flags)) return false;
          at_ = 1;
          wide = (flags & 1) != 0;
        }
        continue;
      }
      const std::size_t width = wide ? 2 : 1;
      const std::size_t fits = (p.Size() - at_) / width;
      if (fits == 0) {
        at_ = p.Size();  // half a character before the split: not a character
        continue;
      }
      const std::size_t take = std::min<std::size_t>(count, fits);
      const std::uint8_t* d = p.Data() + at_;
      for (std::size_t i = 0; i < take; ++i) {
        if (wide) {
          out += static_cast<char16_t>(d[2 * i] | (d[2 * i + 1] << 8));
        } else if (page == nullptr) {
          out += static_cast<char16_t>(d[i]);
        } else if (LeadsDoubleByte(page->codePage, d[i])) {
          out += u'\uFFFD';
          if (i + 1 < take) ++i;  // the pair's second byte
        } else {
          out += page->bytes.ToUnicode(d[i]);
        }
      }
      at_ += take * width;
      count -= static_cast<std::uint32_t>(take);
    }
    return true;
  }

 private:
  // Moves past exhausted pieces.
  void Settle() {
    // Called before every field read and by AtEnd, so an exhausted piece never stops reading while
    // later pieces remain.
    while (piece_ < pieces_.size() && at_ >= pieces_[piece_].Size()) {
      ++piece_;
      at_ = 0;
    }
  }

  std::uint16_t type_ = 0;
  std::vector<Bytes> pieces_;
  std::size_t piece_ = 0, at_ = 0;
};

// UTF-16 units to UTF-8; a lone half of a surrogate pair becomes '?'.
void AppendUtf16(std::string& out, const std::u16string& units) {
  // A high surrogate followed by a low one joins into one code point. For example, D83D DE00 gives
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      AppendUtf8(out,
                 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += '?';
    } else {
      AppendUtf8(out, u);
    }
  }
}

// The code page a BIFF5 CODEPAGE record names, as a single-byte page.
unsigned SingleBytePageOf(std::uint16_t codePage) {
  // Code pages other than the two mapped values pass through unchanged to SingleBytePage.
  switch (codePage) {
    case 0x8000: return 10000;  // Mac Roman
    case 0x8001: return 1252;   // the application's own name for Windows-1252
    default: return codePage;
  }
}

// Bit 1 set: the upper 30 bits are a signed integer, and the arithmetic shift keeps its sign.
// Otherwise they are the top bits of a double whose low 32 bits are zero. Bit 0 divides by 100.
// Example: 0x193 is integer 100 with bit 0 set, giving 1.0.
double RkNumber(std::uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100 : value;
}

// Codes not listed read as "#N/A", so every error cell gets a name.
const char* ErrorName(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#N/A";
  }
}

// Built once per stream. The budget, record count, globals data and cursor_ it holds carry over
// from the globals into every sheet, so limits apply to the workbook as a whole.
class Reader {
 public:
  Reader(Bytes stream, const SheetLimits& limits)
      : stream_(stream), limits_(limits), budget_(limits) {}

  KitError Read(std::vector<Sheet>& sheets);

 private:
  // A worksheet named in a BOUNDSHEET record; offset is the stream position of its BOF record.
  struct Listed {
    std::string name;
    std::uint32_t offset = 0;
  };

  // The record at pos (with its continuations) into cursor_; pos moves past
  // them. False at the end of the stream; fails on a record cut short.
  KitError Next(std::uint64_t& pos, bool& more);
  KitError ReadGlobals(std::vector<Listed>& listed);
  KitError ReadSheet(std::uint32_t offset, Sheet& sheet, bool& isWorksheet);
  // A string with a 16-bit (BIFF8: XLUnicodeString; BIFF5: byte count) or
  // 8-bit length, at the cursor.
  KitError ReadString(bool shortLength, std::string& out);
  // A BIFF8 shared string: length, flags, rich-text runs and extended data.
  KitError ReadSharedString(std::string& out);
  KitError AddCell(Sheet& sheet, std::uint16_t row, std::uint16_t column, CellValue value);
  CellValue NumberValue(double number, std::uint16_t xf) const;

  Bytes stream_;
  const SheetLimits& limits_;
  SheetBudget budget_;
  RecordCursor cursor_;
  // Counts every record, continuations included, against maxRecords.
  std::uint64_t records_ = 0;
  // Set from the globals BOF. It decides whether strings carry BIFF8 flag bytes or BIFF5 code-page
  // bytes.
  std::uint16_t version_ = kBiff8;
  ByteStrings page_;
  bool date1904_ = false;
  std::map<std::uint16_t, std::string> formats_;  // custom number formats by index
  // One entry per XF record, in the order they appear, so an XF index from a cell record looks up
  // its date flag here.
  std::vector<bool> dateXfs_;                     // per XF index
  std::vector<std::string> sharedStrings_;
};

// more is false only when the stream ends exactly between records. Fewer than 4 header bytes with
// at least one byte left fails as a cut record, and so does a body shorter than its length.
KitError Reader::Next(std::uint64_t& pos, bool& more) {
  more = false;
  std::uint16_t type = 0, length = 0;
  if (!stream_.U16(pos, type) || !stream_.U16(pos + 2, length)) {
    if (stream_.Has(pos, 1)) return QUORVAN_KIT_FAIL(XlsRecord);
    return KitError();  // the stream ends between records
  }
  if (!stream_.Has(pos + 4, length)) return QUORVAN_KIT_FAIL(XlsRecord);
  cursor_.Reset(type);
  cursor_.AddPiece(stream_.Slice(pos + 4, length));
  pos += 4 + length;
  // The continuations belong to this record.
  while (stream_.U16(pos, type) && type == kContinue && stream_.U16(pos + 2, length)) {
    if (!stream_.Has(pos + 4, length)) return QUORVAN_KIT_FAIL(XlsRecord);
    if (++records_ > limits_.maxRecords) return QUORVAN_KIT_FAIL(XlsRecordCeiling);
    cursor_.AddPiece(stream_.Slice(pos + 4, length));
    pos += 4 + length;
  }
  if (++records_ > limits_.maxRecords) return QUORVAN_KIT_FAIL(XlsRecordCeiling);
  more = true;
  return KitError();
}

// BIFF5 strings have no flag byte, and count is in bytes of the code page. BIFF8 strings carry a
// flag byte: bit 0 wide, 0x08 a run count, 0x04 an extended-data size. Both sizes come before the
// characters, and what they describe is skipped after.
KitError Reader::ReadString(bool shortLength, std::string& out) {
  out.clear();
  std::uint32_t count = 0;
  if (shortLength) {
    std::uint8_t n = 0;
    if (!cursor_.U8(n)) return QUORVAN_KIT_FAIL(XlsRecord);
    count = n;
  } else {
    std::uint16_t n = 0;
    if (!cursor_.U16(n)) return QUORVAN_KIT_FAIL(XlsRecord);
    count = n;
  }
  std::u16string units;
  if (version_ < kBiff8) {
    if (!cursor_.ReadChars(count, false, &page_, units)) return QUORVAN_KIT_FAIL(XlsRecord);
  } else {
    std::uint8_t flags = 0;
    if (!cursor_.U8(flags)) return QUORVAN_KIT_FAIL(XlsRecord);
    std::uint16_t runs = 0;
    std::uint32_t extended = 0;
    if ((flags & 0x08) && !cursor_.U16(runs)) return QUORVAN_KIT_FAIL(XlsRecord);
    if ((flags & 0x04) && !cursor_.U32(extended)) return QUORVAN_KIT_FAIL(XlsRecord);
    if (!cursor_.ReadChars(count, (flags & 1) != 0, nullptr, units))
      return QUORVAN_KIT_FAIL(XlsRecord);
    // Rich-text runs and phonetic data follow the characters: not text.
    if (!cursor_.Skip(4ull * runs + extended)) return QUORVAN_KIT_FAIL(XlsRecord);
  }
  // The text budget is charged in UTF-16 units read, before conversion to UTF-8.
  if (!budget_.TakeText(units.size())) return QUORVAN_KIT_FAIL(TextCeiling);
  AppendUtf16(out, units);
  return KitError();
}

// The stream must open with a globals BOF of version BIFF5 or BIFF8. Records are then read until
// EOF; a stream that ends without EOF is accepted as it stands.
KitError Reader::ReadGlobals(std::vector<Listed>& listed) {
  std::uint64_t pos = 0;
  bool more = false;
  if (KitError e = Next(pos, more); e.failed()) return e;
  if (!more || cursor_.Type() != kBof) return QUORVAN_KIT_FAIL(XlsVersion);
  std::uint16_t type = 0;
  if (!cursor_.Body().U16(0, version_) || !cursor_.Body().U16(2, type))
    return QUORVAN_KIT_FAIL(XlsRecord);
  if (version_ != kBiff5 && version_ != kBiff8) return QUORVAN_KIT_FAIL(XlsVersion);
  if (type != kGlobals) return QUORVAN_KIT_FAIL(XlsRecord);
  for (;;) {
    if (KitError e = Next(pos, more); e.failed()) return e;
    if (!more || cursor_.Type() == kEof) return KitError();
    const Bytes& body = cursor_.Body();
    switch (cursor_.Type()) {
      // An encrypted workbook stops the load here, before any sheet is read.
      case kFilePass: return QUORVAN_KIT_FAIL(XlsEncrypted);
      case kDateMode: {
        std::uint16_t mode = 0;
        if (body.U16(0, mode)) date1904_ = mode != 0;
        break;
      }
      case kCodePage: {
        std::uint16_t codePage = 0;
        if (body.U16(0, codePage)) {
          page_.codePage = SingleBytePageOf(codePage);
          page_.bytes = SingleBytePage(page_.codePage);
        }
        break;
      }
      case kFormat: {
        std::uint16_t index = 0;
        std::string code;
        // FORMAT records are looked up when each XF is read, so only formats that came before an
        // XF affect its date flag.
        if (!cursor_.U16(index)) return QUORVAN_KIT_FAIL(XlsRecord);
        if (KitError e = ReadString(version_ < kBiff8, code); e.failed()) return e;
        formats_[index] = std::move(code);
        break;
      }
      case kXf: {
        std::uint16_t format = 0;
        // The format index sits at offset 2 of the XF body. Each XF is also charged one cell of
        // the budget, which bounds the size of dateXfs_.
        if (!body.U16(2, format)) return QUORVAN_KIT_FAIL(XlsRecord);
        if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
        const auto custom = formats_.find(format);
        dateXfs_.push_back(
            IsDateFormat(format, custom == formats_.end() ? std::string_view() : custom->second));
        break;
      }
      case kBoundSheet: {
        Listed sheet;
        std::uint8_t state = 0, kind = 0;
        // The body is the BOF offset (32 bits), the sheet state, the sheet kind and a name with an
        // 8-bit length. The name is read before the kind decides whether to keep the sheet.
        if (!cursor_.U32(sheet.offset) || !cursor_.U8(state) || !cursor_.U8(kind))
          return QUORVAN_KIT_FAIL(XlsRecord);
        if (KitError e = ReadString(true, sheet.name); e.failed()) return e;
        if (kind != 0) break;  // macro, chart and module sheets are not worksheets
        if (listed.size() >= limits_.maxSheets) return QUORVAN_KIT_FAIL(SheetCellCeiling);
        listed.push_back(std::move(sheet));
        break;
      }
      case kSst: {
        // After the 8-byte header, strings are read until the record and all its continuations are
        // used up. Each string is charged one cell.
        if (!cursor_.Skip(8)) return QUORVAN_KIT_FAIL(XlsRecord);
        while (!cursor_.AtEnd()) {
          if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
          std::string text;
          if (KitError e = ReadString(false, text); e.failed()) return e;
          sharedStrings_.push_back(std::move(text));
        }
        break;
      }
      default: break;
    }
  }
}

// A number becomes a Date only when its XF is known, marked as a date, and the serial converts to
// a valid OLE date. Otherwise it stays a Number. Example: XF marked date with serial 45000 in the
// 1900 system gives Date 45000.
CellValue Reader::NumberValue(double number, std::uint16_t xf) const {
  CellValue value;
  value.type = CellValue::Type::Number;
  value.number = number;
  if (xf < dateXfs_.size() && dateXfs_[xf]) {
    if (const std::optional<double> ole = SerialToOleDate(number, date1904_)) {
      value.type = CellValue::Type::Date;
      value.number = *ole;
    }
  }
  return value;
}

// Record coordinates are 0-based and cells are 1-based. Every cell extends the used range, blanks
// included, and the budget is charged before the cell is added.
KitError Reader::AddCell(Sheet& sheet, std::uint16_t row, std::uint16_t column, CellValue value) {
  if (!budget_.TakeCell()) return QUORVAN_KIT_FAIL(SheetCellCeiling);
  Cell cell;
  cell.row = row + 1u;
  cell.column = column + 1u;
  cell.value = std::move(value);
  sheet.Add(std::move(cell), true);
  return KitError();
}

// Starts at the offset BOUNDSHEET gave. A BOF of another substream type returns with isWorksheet
// false and reads nothing more.
KitError Reader::ReadSheet(std::uint32_t offset, Sheet& sheet, bool& isWorksheet) {
  std::uint64_t pos = offset;
  bool more = false;
  if (KitError e = Next(pos, more); e.failed()) return e;
  std::uint16_t version = 0, type = 0;
  if (!more || cursor_.Type() != kBof || !cursor_.Body().U16(0, version) ||
      !cursor_.Body().U16(2, type))
    return QUORVAN_KIT_FAIL(XlsSheet);
  isWorksheet = type == kWorksheet;
  if (!isWorksheet) return KitError();
  unsigned nested = 0;  // substreams inside the sheet (embedded charts)
  // A formula whose string result comes in the STRING record that follows.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> awaitingString;
  for (;;) {
    if (KitError e = Next(pos, more); e.failed()) return e;
    if (!more) break;  // a sheet cut short keeps what it had
    const std::uint16_t record = cursor_.Type();
    // BOF and EOF pairs inside the sheet are counted, and every record between them is skipped.
    // Only the EOF at depth 0 ends the sheet.
    if (record == kBof) {
      ++nested;
      continue;
    }
    if (record == kEof) {
      if (nested == 0) break;
      --nested;
      continue;
    }
    if (nested > 0) continue;
    const Bytes& body = cursor_.Body();
    // A STRING record is read only while a formula awaits it; otherwise it falls to the default
    // case and is ignored.
    if (awaitingString && record == kString) {
      std::string text;
      if (KitError e = ReadString(false, text); e.failed()) return e;
      CellValue value;
      value.type = CellValue::Type::Text;
      value.text = std::move(text);
      if (KitError e = AddCell(sheet, awaitingString->first, awaitingString->second, value);
          e.failed())
        return e;
      awaitingString.reset();
      continue;
    }
    std::uint16_t row = 0, column = 0, xf = 0;
    const bool multiple = record == kMulRk || record == kMulBlank;
    const bool single = record == kLabelSst || record == kLabel || record == kRString ||
                        record == kNumber || record == kRk || record == kBoolErr ||
                        record == kFormula || record == kBlank;
    // Any cell record before the STRING means that formula gets an empty cell at its place.
    if ((single || multiple) && awaitingString) {
      // The string never came: the formula shows nothing.
      if (KitError e = AddCell(sheet, awaitingString->first, awaitingString->second, {});
          e.failed())
        return e;
      awaitingString.reset();
    }
    // These records all start with row, column and XF, read through the cursor, so their values
    // begin at body offset 6.
    if (single && (!cursor_.U16(row) || !cursor_.U16(column) || !cursor_.U16(xf)))
      return QUORVAN_KIT_FAIL(XlsRecord);
    CellValue value;
    switch (record) {
      case kLabelSst: {
        std::uint32_t index = 0;
        if (!cursor_.U32(index)) return QUORVAN_KIT_FAIL(XlsRecord);
        if (index >= sharedStrings_.size()) return QUORVAN_KIT_FAIL(SheetSharedString);
        // Each use of a shared string charges its UTF-8 size to the text budget again, since every
        // cell holds its own copy.
        if (!budget_.TakeText(sharedStrings_[index].size())) return QUORVAN_KIT_FAIL(TextCeiling);
        value.type = CellValue::Type::Text;
        value.text = sharedStrings_[index];
        break;
      }
      case kLabel:
      case kRString:
        value.type = CellValue::Type::Text;
        if (KitError e = ReadString(false, value.text); e.failed()) return e;
        break;
      case kNumber: {
        std::uint64_t bits = 0;
        if (!body.U64(6, bits)) return QUORVAN_KIT_FAIL(XlsRecord);
        double number;
        std::memcpy(&number, &bits, sizeof number);
        value = NumberValue(number, xf);
        break;
      }
      case kRk: {
        std::uint32_t rk = 0;
        if (!cursor_.U32(rk)) return QUORVAN_KIT_FAIL(XlsRecord);
        value = NumberValue(RkNumber(rk), xf);
        break;
      }
      case kBoolErr: {
        std::uint8_t v = 0, isError = 0;
        if (!cursor_.U8(v) || !cursor_.U8(isError)) return QUORVAN_KIT_FAIL(XlsRecord);
        if (isError) {
          value.type = CellValue::Type::Error;
          value.text = ErrorName(v);
        } else {
          value.type = CellValue::Type::Boolean;
          value.number = v != 0 ? 1 : 0;
        }
        break;
      }
      case kFormula: {
        std::uint64_t bits = 0;
        if (!body.U64(6, bits)) return QUORVAN_KIT_FAIL(XlsRecord);
        // Top 16 bits other than 0xFFFF mean the 8 bytes are the double result. Otherwise the low
        // byte gives the result kind and the third byte its data.
        if ((bits >> 48) != 0xFFFF) {
          double number;
          std::memcpy(&number, &bits, sizeof number);
          value = NumberValue(number, xf);
          break;
        }
        const std::uint8_t kind = static_cast<std::uint8_t>(bits);
        const std::uint8_t data = static_cast<std::uint8_t>(bits >> 16);
        // A string result comes in the next STRING record, so the cell is added later and not
        // here.
        if (kind == 0) {
          awaitingString.emplace(row, column);
          continue;
        }
        if (kind == 1) {
          value.type = CellValue::Type::Boolean;
          value.number = data != 0 ? 1 : 0;
        } else if (kind == 2) {
          value.type = CellValue::Type::Error;
          value.text = ErrorName(data);
        } else if (kind == 3) {
          value.type = CellValue::Type::Text;
        }
        break;
      }
      case kBlank: break;
      case kMulRk:
      case kMulBlank: {
        // row, first column, then per cell (style, RK number) or style, then the last column.
        const bool numbers = record == kMulRk;
        const std::size_t each = numbers ? 6 : 2;
        // 6 bytes are row, first column and the trailing last column, which is never read.
        // Example: MULRK length 18 gives (18 - 6) / 6 = 2 cells; MULBLANK length 12 gives 3.
        if (cursor_.Length() < 6 || (cursor_.Length() - 6) % each != 0)
          return QUORVAN_KIT_FAIL(XlsRecord);
        if (!cursor_.U16(row) || !cursor_.U16(column)) return QUORVAN_KIT_FAIL(XlsRecord);
        const std::size_t count = (cursor_.Length() - 6) / each;
        for (std::size_t i = 0; i < count; ++i) {
          std::uint32_t rk = 0;
          if (!cursor_.U16(xf) || (numbers && !cursor_.U32(rk))) return QUORVAN_KIT_FAIL(XlsRecord);
          if (column + i > 0xFFFF) return QUORVAN_KIT_FAIL(XlsRecord);
          if (KitError e = AddCell(sheet, row, static_cast<std::uint16_t>(column + i),
                                   numbers ? NumberValue(RkNumber(rk), xf) : CellValue());
              e.failed())
            return e;
        }
        // The cells were already added in the loop, so the shared AddCell below is skipped.
        continue;
      }
      default: continue;
    }
    if (KitError e = AddCell(sheet, row, column, std::move(value)); e.failed()) return e;
  }
  // A sheet that ends while a formula still awaits its STRING gets an empty cell there.
  if (awaitingString) {
    if (KitError e = AddCell(sheet, awaitingString->first, awaitingString->second, {}); e.failed())
      return e;
  }
  return KitError();
}

// Sheets are read in BOUNDSHEET order, each from its own offset, reusing cursor_. A listed sheet
// whose BOF is not a worksheet is left out, and each kept sheet is sorted by Finish before it is
// added.
KitError Reader::Read(std::vector<Sheet>& sheets) {
  std::vector<Listed> listed;
  if (KitError e = ReadGlobals(listed); e.failed()) return e;
  for (Listed& l : listed) {
    Sheet sheet;
    sheet.name = std::move(l.name);
    bool isWorksheet = false;
    if (KitError e = ReadSheet(l.offset, sheet, isWorksheet); e.failed()) return e;
    if (!isWorksheet) continue;  // a dialog or other sheet listed as a worksheet
    sheet.Finish();
    sheets.push_back(std::move(sheet));
  }
  return KitError();
}

// The stream that holds the workbook: BIFF8 writes "Workbook", BIFF5 "Book".
const char* WorkbookStream(const CompoundFile& file) {
  if (file.HasStream("Workbook")) return "Workbook";
  if (file.HasStream("Book")) return "Book";
  return nullptr;
}

}  // namespace

bool XlsReader::IsXls(const CompoundFile& file) { return WorkbookStream(file) != nullptr; }

// The whole stream is copied into memory and parsed as one byte range. Errors from reading it are
// tagged with this module.
KitError XlsReader::Read(const CompoundFile& file, const SheetLimits& limits,
                         std::vector<Sheet>& sheets) {
  const char* name = WorkbookStream(file);
  if (name == nullptr) return QUORVAN_KIT_FAIL(CfbStreamMissing).InModule(kModule);
  std::string stream;
  if (KitError e = file.ReadStream(name, stream); e.failed()) return e.InModule(kModule);
  return ReadStream(Bytes(stream.data(), stream.size()), limits, sheets);
}

KitError XlsReader::ReadStream(Bytes stream, const SheetLimits& limits,
                               std::vector<Sheet>& sheets) {
  Reader reader(stream, limits);
  return reader.Read(sheets).InModule(kModule);
}

}  // namespace quorvan::kits
