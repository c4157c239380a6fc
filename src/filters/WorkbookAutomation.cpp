/*
 * Serves a spreadsheet application's automation object model from the spreadsheet kit. Each level
 * is an AutoObject whose Invoke clears the result, then checks the member, call kind, argument
 * count and argument kinds before acting. The application yields Workbooks, whose Open loads the
 * file into a kit Workbook. From that workbook come the worksheets, a worksheet, its used range,
 * and from there cells and their values. Every object below a workbook holds a shared pointer to
 * the loaded Workbook, so sheet pointers stay valid while any of them lives, and all objects share
 * one WorkbookApplicationState.
 */
#include "filters/WorkbookAutomation.h"

#include <cstdio>
#include <string>
#include <utility>

#include "base/Utf8.h"
#include "base/VariantText.h"
#include "kits/common/ByteSource.h"
#include "kits/sheets/Workbook.h"
#include "platform/Paths.h"

namespace quorvan {

namespace {

using platform::AutoObject;
using platform::AutoValue;
using platform::InvokeKind;
using Type = AutoValue::Type;
namespace id = excel_dispid;

// Invalid UTF-8 gives one '?' per rejected byte, and decoding resumes at the next byte. Code
// points from 0x10000 up become surrogate pairs: U+1F600 leaves 0xF600, hence 0xD800 + 0x3D =
// 0xD83D and 0xDC00 + 0x200 = 0xDE00. The reserve is an upper bound, as no character takes more
// UTF-16 units than UTF-8 bytes.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(utf8, at, &code);
    if (length == 0) {
      out += u'?';
      ++at;
      continue;
    }
    at += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

// UTF-16 (ASCII and the Latin range of a path) to the engine's 8-bit path.
std::string PathText(const std::u16string& wide) {
  std::string out;
  // Units below 0x100 become the byte of the same value and any other becomes '?', so a path with
  // such characters cannot name its file.
  for (const char16_t c : wide) out += c < 0x100 ? static_cast<char>(c) : '?';
  return out;
}

AutoValue Object(std::shared_ptr<AutoObject> object) {
  AutoValue v;
  v.type = Type::Object;
  v.object = std::move(object);
  return v;
}

// Accepted in place of any optional argument that may be left out.
bool IsNotGiven(const AutoValue& v) { return v.type == Type::Error && v.error == 0x80020004u; }

// A cell or a rectangle of one sheet; `part` says whether it stands for the
// whole range, its rows or its columns (whose Count differs).
class RangeObject : public AutoObject {
 public:
  enum class Part { Cells, Rows, Columns };
  RangeObject(std::shared_ptr<const kits::Workbook> book, const kits::Sheet* sheet,
              kits::UsedRange area, Part part)
      : book_(std::move(book)), sheet_(sheet), area_(area), part_(part) {}

  // Rows and Columns return a new range over the same area that differs only in part_, which
  // changes nothing but what Count reports.
  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override {
    result = AutoValue();
    if (kind != InvokeKind::PropertyGet) return platform::kAutoMemberNotFound;
    switch (dispid) {
      case id::kRows:
      case id::kColumns:
        if (!args.empty()) return platform::kAutoBadParamCount;
        result = Object(std::make_shared<RangeObject>(
            book_, sheet_, area_, dispid == id::kRows ? Part::Rows : Part::Columns));
        return platform::kAutoOk;
      case id::kCount: {
        if (!args.empty()) return platform::kAutoBadParamCount;
        // Computed in 64 bits so rows times columns cannot wrap: 70000 rows by 40000 columns make
        // 2800000000, above 0x7FFFFFFF, and the call fails instead of giving a negative count.
        const std::uint64_t n = part_ == Part::Rows ? area_.rows
                                : part_ == Part::Columns
                                    ? area_.columns
                                    : std::uint64_t{area_.rows} * area_.columns;
        if (n > 0x7FFFFFFF) return platform::kAutoException;  // the 32-bit Count overflows
        result = AutoValue::Int(static_cast<std::int32_t>(n));
        return platform::kAutoOk;
      }
      case id::kItem: {
        if (args.size() != 2) return platform::kAutoBadParamCount;
        if (args[0].type != Type::Int32 || args[1].type != Type::Int32)
          return platform::kAutoTypeMismatch;
        const std::int64_t r = args[0].int32, c = args[1].int32;
        // Relative to the range; the application allows reaching past it
        // inside the grid.
        const std::int64_t row = area_.firstRow + r - 1, column = area_.firstColumn + c - 1;
        // Indices are 1-based from the range's top-left cell. With the range starting at row 3,
        // column 2, Item(1, 1) is that cell, and Item(5, 1) is row 7 even when the range has two
        // rows. Only the grid's far edges need checking, since r and c of at least 1 keep the cell
        // at or past the range's start. The result is a single cell whatever part_ this range
        // stands for.
        if (r < 1 || c < 1 || row > kits::kMaxRows || column > kits::kMaxColumns)
          return platform::kAutoException;
        result = Object(
            std::make_shared<RangeObject>(book_, sheet_,
                                          kits::UsedRange{static_cast<std::uint32_t>(row),
                                                          static_cast<std::uint32_t>(column), 1, 1},
                                          Part::Cells));
        return platform::kAutoOk;
      }
      case id::kValue:
        if (!args.empty()) return platform::kAutoBadParamCount;
        // Only single cells are walked; a larger range's value (an array)
        // is not served.
        if (area_.rows != 1 || area_.columns != 1) return platform::kAutoException;
        result = CellValue(sheet_->At(area_.firstRow, area_.firstColumn));
        return platform::kAutoOk;
      default: return platform::kAutoMemberNotFound;
    }
  }

 private:
  // A null cell pointer and an empty cell both give the default, empty variant. A date keeps its
  // serial number under the Date type, and a boolean is true for any nonzero number.
  static AutoValue CellValue(const kits::Cell* cell) {
    AutoValue v;
    if (cell == nullptr) return v;
    const kits::CellValue& value = cell->value;
    switch (value.type) {
      case kits::CellValue::Type::Empty: break;
      case kits::CellValue::Type::Number:
        v.type = Type::Double;
        v.number = value.number;
        break;
      case kits::CellValue::Type::Date:
        v.type = Type::Date;
        v.number = value.number;
        break;
      case kits::CellValue::Type::Boolean: v = AutoValue::Bool(value.number != 0); break;
      case kits::CellValue::Type::Text: v = AutoValue::Text(Utf16(value.text)); break;
      case kits::CellValue::Type::Error:
        // An error the application does not know reads as #VALUE!.
        v = AutoValue::ErrorCode(ErrorValueStatus(value.text).value_or(kSheetErrorFacility | 2015));
        break;
    }
    return v;
  }

  // Held so the workbook outlives this range, since sheet_ points into it.
  std::shared_ptr<const kits::Workbook> book_;
  const kits::Sheet* sheet_;
  kits::UsedRange area_;
  Part part_;
};

class WorksheetObject : public AutoObject {
 public:
  WorksheetObject(std::shared_ptr<const kits::Workbook> book, const kits::Sheet* sheet)
      : book_(std::move(book)), sheet_(sheet) {}
  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override {
    result = AutoValue();
    // UsedRange is the only member a worksheet serves; the range starts as the sheet's own
    // Range().
    if (dispid != id::kUsedRange || kind != InvokeKind::PropertyGet)
      return platform::kAutoMemberNotFound;
    if (!args.empty()) return platform::kAutoBadParamCount;
    result = Object(
        std::make_shared<RangeObject>(book_, sheet_, sheet_->Range(), RangeObject::Part::Cells));
    return platform::kAutoOk;
  }

 private:
  std::shared_ptr<const kits::Workbook> book_;
  const kits::Sheet* sheet_;
};

class WorksheetsObject : public AutoObject {
 public:
  explicit WorksheetsObject(std::shared_ptr<const kits::Workbook> book) : book_(std::move(book)) {}
  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override {
    result = AutoValue();
    if (kind != InvokeKind::PropertyGet) return platform::kAutoMemberNotFound;
    const auto& sheets = book_->Sheets();
    if (dispid == id::kCount) {
      if (!args.empty()) return platform::kAutoBadParamCount;
      result = AutoValue::Int(static_cast<std::int32_t>(sheets.size()));
      return platform::kAutoOk;
    }
    if (dispid != id::kItem) return platform::kAutoMemberNotFound;
    if (args.size() != 1) return platform::kAutoBadParamCount;
    if (args[0].type != Type::Int32) return platform::kAutoTypeMismatch;
    const std::int32_t index = args[0].int32;
    // Item is 1-based: index 1 is the first sheet, while 0, a negative index or one past Count
    // fail with kAutoBadIndex.
    if (index < 1 || static_cast<std::size_t>(index) > sheets.size())
      return platform::kAutoBadIndex;
    result = Object(std::make_shared<WorksheetObject>(book_, &sheets[index - 1]));
    return platform::kAutoOk;
  }

 private:
  std::shared_ptr<const kits::Workbook> book_;
};

class WorkbookObject : public AutoObject {
 public:
  WorkbookObject(std::shared_ptr<const kits::Workbook> book,
                 std::shared_ptr<WorkbookApplicationState> state)
      : book_(std::move(book)), state_(std::move(state)) {
    // A workbook counts as open from its creation, which follows only a successful Open. Close and
    // the destructor take it off at most once between them, guarded by open_.
    ++state_->openWorkbooks;
  }
  ~WorkbookObject() override {
    if (open_) --state_->openWorkbooks;  // released without Close: the application closes it
  }
  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override {
    result = AutoValue();
    if (dispid == id::kWorksheets && kind == InvokeKind::PropertyGet) {
      if (!args.empty()) return platform::kAutoBadParamCount;
      // After Close no new Worksheets are served, though objects taken from the workbook earlier
      // keep working on the same book.
      if (!open_) return platform::kAutoException;
      result = Object(std::make_shared<WorksheetsObject>(book_));
      return platform::kAutoOk;
    }
    if (dispid == id::kClose && kind == InvokeKind::Method) {
      // Up to three arguments; only the first is checked, and it must be a boolean or left out. A
      // second Close succeeds without counting down again.
      if (args.size() > id::kCloseArguments) return platform::kAutoBadParamCount;
      if (!args.empty() && args[0].type != Type::Boolean && !IsNotGiven(args[0]))
        return platform::kAutoTypeMismatch;
      if (open_) --state_->openWorkbooks;
      open_ = false;
      return platform::kAutoOk;
    }
    return platform::kAutoMemberNotFound;
  }

 private:
  std::shared_ptr<const kits::Workbook> book_;
  std::shared_ptr<WorkbookApplicationState> state_;
  bool open_ = true;
};

class WorkbooksObject : public AutoObject {
 public:
  explicit WorkbooksObject(std::shared_ptr<WorkbookApplicationState> state)
      : state_(std::move(state)) {}
  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override {
    result = AutoValue();
    if (dispid != id::kOpen || kind != InvokeKind::Method) return platform::kAutoMemberNotFound;
    // Open takes the file name as a string, then up to twelve optional arguments. The second must
    // be a 32-bit integer or left out, the third a boolean or left out, and every later one left
    // out.
    if (args.empty() || args.size() > id::kOpenArguments) return platform::kAutoBadParamCount;
    if (args[0].type != Type::String) return platform::kAutoTypeMismatch;
    // UpdateLinks a number, ReadOnly a boolean; the rest left out here.
    if (args.size() > 1 && args[1].type != Type::Int32 && !IsNotGiven(args[1]))
      return platform::kAutoTypeMismatch;
    if (args.size() > 2 && args[2].type != Type::Boolean && !IsNotGiven(args[2]))
      return platform::kAutoTypeMismatch;
    for (std::size_t i = 3; i < args.size(); ++i) {
      if (!IsNotGiven(args[i])) return platform::kAutoTypeMismatch;
    }
    // Cleared first so a successful Open leaves no reason behind from an earlier refusal.
    lastException_.clear();
    auto book = std::make_shared<kits::Workbook>();
    kits::FileByteSource source(platform::OpenFile(PathText(args[0].string), "rb"));
    if (!source.isOpen()) {
      lastException_ = kits::KitStepReason(kits::KitStep::FileOpen);
      return platform::kAutoException;
    }
    // The kit's error, described, becomes the exception text; the book is dropped and no workbook
    // is counted.
    if (const kits::KitError error = book->Load(source); error.failed()) {
      lastException_ = kits::DescribeKitError(error);
      return platform::kAutoException;
    }
    result = Object(std::make_shared<WorkbookObject>(std::move(book), state_));
    return platform::kAutoOk;
  }
  // Why the last Open refused its workbook, in the kit's words.
  std::string LastExceptionText() const override { return lastException_; }

 private:
  std::shared_ptr<WorkbookApplicationState> state_;
  std::string lastException_;
};

class ApplicationObject : public AutoObject {
 public:
  explicit ApplicationObject(std::shared_ptr<WorkbookApplicationState> state)
      : state_(std::move(state)) {}
  std::int32_t Invoke(std::int32_t dispid, InvokeKind kind, const std::vector<AutoValue>& args,
                      AutoValue& result) override {
    result = AutoValue();
    // Arguments are refused before the member is looked at, so a call with arguments to any
    // member, even one not served, fails with kAutoBadParamCount.
    if (!args.empty()) return platform::kAutoBadParamCount;
    if (dispid == id::kWorkbooks && kind == InvokeKind::PropertyGet) {
      // Each get makes a fresh Workbooks object, so a last-exception text belongs to the object
      // whose Open set it.
      result = Object(std::make_shared<WorkbooksObject>(state_));
      return platform::kAutoOk;
    }
    if (dispid == id::kQuit && kind == InvokeKind::Method) {
      // Quit only counts the call; workbooks still open stay counted.
      ++state_->quitCalls;
      return platform::kAutoOk;
    }
    return platform::kAutoMemberNotFound;
  }

 private:
  std::shared_ptr<WorkbookApplicationState> state_;
};

}  // namespace

std::shared_ptr<platform::AutoObject> MakeWorkbookApplication(
    std::shared_ptr<WorkbookApplicationState> state) {
  // Without a caller's state a private one is made; either way every object this application hands
  // out updates the same state.
  if (!state) state = std::make_shared<WorkbookApplicationState>();
  return std::make_shared<ApplicationObject>(std::move(state));
}

}  // namespace quorvan
