/*
 * Reads a spreadsheet's cell values through an automation object. Open starts the application once
 * per filter; Walk then opens the workbook and WalkSheet visits each worksheet's used range cell
 * by cell. Values are gathered as wide text, separated by blanks, within the "excel"/"MaxCells"
 * budget. The text is converted to the ANSI code page and held for Read until Close. position_
 * names the step under way, so a failure can be logged by number and described by StepAt.
 */
#include "filters/ExcelFilter.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/VariantText.h"
#include "filters/TextFilter.h"
#include "filters/WorkbookAutomation.h"
#include "platform/TextCodec.h"
#include "settings/SettingsFile.h"

namespace quorvan {

namespace {

using platform::AutoObject;
using platform::AutoValue;
using platform::InvokeKind;
namespace id = excel_dispid;

// A property without arguments; false when the call fails.
bool Get(AutoObject& object, std::int32_t dispid, AutoValue& result,
         const std::vector<AutoValue>& args = {}) {
  // Success only means the call returned kAutoOk; callers still check the result's type.
  return object.Invoke(dispid, InvokeKind::PropertyGet, args, result) == platform::kAutoOk;
}

std::shared_ptr<AutoObject> ObjectOf(const AutoValue& value) {
  // Any value that is not an object gives null, which callers treat as the application giving
  // nothing.
  return value.type == AutoValue::Type::Object ? value.object : nullptr;
}

// How the problems of this filter name their reader.
constexpr const char* kReader = "spreadsheet reader: ";

// The step under way at each progress position, for the user.
std::string StepAt(int position) {
  // Indexed by position_; the empty entry at 1 and any position outside the table fall back to the
  // general wording.
  static constexpr const char* kSteps[] = {"starting the application",
                                           "",
                                           "converting the path",
                                           "getting the workbook collection",
                                           "opening the workbook",
                                           "getting the worksheet collection",
                                           "counting the worksheets",
                                           "getting a worksheet",
                                           "getting a used range",
                                           "counting a used range's rows",
                                           "counting a used range's columns",
                                           "getting a cell and its value",
                                           "converting a value to text",
                                           "converting the text",
                                           "closing the workbook",
                                           "releasing the path"};
  const std::size_t count = sizeof kSteps / sizeof kSteps[0];
  if (position < 0 || static_cast<std::size_t>(position) >= count || *kSteps[position] == '\0')
    return "working on the workbook";
  return kSteps[position];
}

}  // namespace

std::shared_ptr<platform::AutoObject> StartSpreadsheetApplication() {
#ifdef _WIN32
  return platform::StartAutomationServer("Excel.Application");
#else
  return MakeWorkbookApplication();
#endif
}

ExcelFilter::ExcelFilter(ApplicationStarter starter) : starter_(std::move(starter)) {}

bool ExcelFilter::RunsOnAnyThread() const {
#ifdef _WIN32
  return false;
#else
  using Starter = std::shared_ptr<platform::AutoObject> (*)();
  // target() is null unless the function holds a plain function pointer, so off Windows only the
  // default starter lets the filter run on any thread.
  const Starter* target = starter_.target<Starter>();
  return target != nullptr && *target == &StartSpreadsheetApplication;
#endif
}

ExcelFilter::~ExcelFilter() {
  // Quit is sent only when an Open managed to start the application.
  if (started_) {
    text_.clear();
    AutoValue ignored;
    application_->Invoke(id::kQuit, InvokeKind::Method, {}, ignored);
  }
  application_.reset();
}

std::int32_t ExcelFilter::Open(const char* path, std::uint32_t, std::uint32_t) {
  // Each Open starts closed, with no problem and no exception text, so nothing from the previous
  // document carries over.
  Close();
  SetReadProblem({});
  exceptionText_.clear();
  position_ = 0;
  if (path == nullptr) path = "";
  std::shared_ptr<AutoObject> workbook;
  bool walked = false;
  try {
    if (!started_) {
      application_ = starter_ ? starter_() : nullptr;
      if (!application_) {
        Log(path, "Excelfilter: Unable to start Excel");
        SetReadProblem(std::string(kReader) + "the spreadsheet application cannot be started");
        // The document is taken without words, with a read problem; started_ stays false, so the
        // next Open tries to start the application again.
        return 0;
      }
      started_ = true;
      // Walk begins with the path conversion; a bad_alloc there is reported as position 2.
      position_ = 2;
    }
    walked = Walk(path, workbook);
  } catch (const std::bad_alloc&) {
    walked = false;  // out of memory: the step under way failed
  }
  // True also covers the cases Walk logged itself (no workbook collection, no workbook), which
  // return 0 with a read problem.
  if (walked) return 0;
  char message[64];
  std::snprintf(message, sizeof message, "Excelfilter: Exception at position %d", position_);
  Log(path, message);
  // exceptionText_ is set only when opening the workbook fails; otherwise, e.g. at position 9:
  // "spreadsheet reader: the application failed while counting a used range's rows".
  SetReadProblem(kReader + (exceptionText_.empty()
                                ? "the application failed while " + StepAt(position_)
                                : exceptionText_));
  // Discards any text already gathered, so a failed document is never read in part.
  Close();
  // A workbook the walk left open is closed, so that the application does
  // not hold it for the rest of the run.
  if (workbook) {
    AutoValue ignored;
    workbook->Invoke(id::kClose, InvokeKind::Method,
                     {AutoValue::Bool(false), AutoValue::NotGiven(), AutoValue::NotGiven()},
                     ignored);
  }
  return 1;
}

bool ExcelFilter::Walk(const char* path, std::shared_ptr<AutoObject>& workbook) {
  const std::u16string widePath = platform::AnsiToWide(path);

  position_ = 3;
  AutoValue value;
  // A failing call returns false and is reported by position; a call that succeeds without an
  // object is logged, and the walk ends as done at position 15.
  if (!Get(*application_, id::kWorkbooks, value)) return false;
  const std::shared_ptr<AutoObject> workbooks = ObjectOf(value);
  if (!workbooks) {
    Log(path, "Excelfilter: Unable to get workbook collection");
    SetReadProblem(std::string(kReader) + "the application gave no workbook collection");
    position_ = 15;
    return true;
  }

  position_ = 4;
  std::vector<AutoValue> openArgs = {AutoValue::Text(widePath), AutoValue::Int(0),
                                     AutoValue::Bool(true)};
  // The remaining arguments up to kOpenArguments are filled with NotGiven, so the call always
  // passes that many.
  openArgs.resize(id::kOpenArguments, AutoValue::NotGiven());
  if (workbooks->Invoke(id::kOpen, InvokeKind::Method, openArgs, value) != platform::kAutoOk) {
    exceptionText_ = workbooks->LastExceptionText();
    return false;
  }
  workbook = ObjectOf(value);
  if (!workbook) {
    Log(path, "Excelfilter: Unable to open workbook");
    SetReadProblem(std::string(kReader) + "the application gave no workbook");
    position_ = 15;
    return true;
  }

  position_ = 5;
  if (!Get(*workbook, id::kWorksheets, value)) return false;
  if (const std::shared_ptr<AutoObject> sheets = ObjectOf(value)) {
    position_ = 6;
    if (!Get(*sheets, id::kCount, value)) return false;
    // A count that is not a 32-bit integer means no worksheets.
    const std::int32_t count = value.type == AutoValue::Type::Int32 ? value.int32 : 0;
    const std::int32_t cap = SettingsFile::ReadInt(SettingsFile::GetSettingsPath(), "excel",
                                                   "MaxCells", kDefaultMaxCells);
    // A MaxCells below 1 falls back to kDefaultMaxCells. Empty cells count too, and the budget
    // spans the workbook: with 1000 and two 600-cell sheets, the second stops after 400.
    std::uint64_t cellsLeft = static_cast<std::uint64_t>(cap >= 1 ? cap : kDefaultMaxCells);
    bool cut = false;
    std::u16string gathered;
    for (std::int32_t i = 1; i <= count && !cut; ++i) {
      if (!WalkSheet(path, *sheets, i, gathered, cellsLeft, cut)) return false;
    }
    if (cut) {
      char message[96];
      std::snprintf(message, sizeof message,
                    "Excelfilter: Cell limit of %llu reached, rest of workbook skipped",
                    static_cast<unsigned long long>(cap >= 1 ? cap : kDefaultMaxCells));
      Log(path, message);
    }

    position_ = 13;
    // The wide copy is freed as soon as the ANSI text exists.
    text_ = platform::WideToAnsi(gathered);
    gathered.clear();
    gathered.shrink_to_fit();
    // Read is given at most 0xFFFFFFFF bytes of the text.
    textLength_ =
        text_.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(text_.size());
    readPosition_ = 0;
  } else {
    // The workbook is still closed, and the document is taken with no text.
    Log(path, "Excelfilter: Unable to get worksheet collection");
    SetReadProblem(std::string(kReader) + "the workbook gave no worksheets");
  }

  position_ = 14;
  // A failed close fails the whole Open, which discards the text and, since workbook is still set,
  // tries closing once more.
  if (workbook->Invoke(id::kClose, InvokeKind::Method,
                       {AutoValue::Bool(false), AutoValue::NotGiven(), AutoValue::NotGiven()},
                       value) != platform::kAutoOk)
    return false;
  // Reset only after a successful close, so Open knows nothing is left open.
  workbook.reset();
  position_ = 15;
  return true;
}

bool ExcelFilter::WalkSheet(const char* path, AutoObject& sheets, std::int32_t index,
                            std::u16string& gathered, std::uint64_t& cellsLeft, bool& cut) {
  position_ = 7;
  AutoValue value;
  if (!Get(sheets, id::kItem, value, {AutoValue::Int(index)})) return false;
  const std::shared_ptr<AutoObject> sheet = ObjectOf(value);
  // A missing worksheet or used range is logged and the sheet skipped; only failing calls abort
  // the walk.
  if (!sheet) {
    Log(path, "Excelfilter: Unable to get worksheet");
    return true;
  }
  position_ = 8;
  if (!Get(*sheet, id::kUsedRange, value)) return false;
  const std::shared_ptr<AutoObject> range = ObjectOf(value);
  if (!range) {
    Log(path, "Excelfilter: Unable to get used range");
    return true;
  }
  // Rows and Columns give collections whose Count is the size.
  std::int32_t counts[2] = {0, 0};
  const std::int32_t parts[2] = {id::kRows, id::kColumns};
  for (int p = 0; p < 2; ++p) {
    position_ = 9 + p;
    if (!Get(*range, parts[p], value)) return false;
    const std::shared_ptr<AutoObject> part = ObjectOf(value);
    // Unlike a missing worksheet or range, a missing rows or columns collection aborts the walk.
    if (!part || !Get(*part, id::kCount, value)) return false;
    counts[p] = value.type == AutoValue::Type::Int32 ? value.int32 : 0;
  }
  for (std::int32_t r = 1; r <= counts[0]; ++r) {
    for (std::int32_t c = 1; c <= counts[1]; ++c) {
      // Checked before each cell, so reading stops exactly when the budget is spent; cut makes
      // Walk skip the remaining sheets.
      if (cellsLeft == 0) {
        cut = true;
        return true;
      }
      --cellsLeft;
      position_ = 11;
      if (!Get(*range, id::kItem, value, {AutoValue::Int(r), AutoValue::Int(c)})) return false;
      const std::shared_ptr<AutoObject> cell = ObjectOf(value);
      if (!cell) {
        Log(path, "Excelfilter: Unable to get cell");
        continue;
      }
      if (!Get(*cell, id::kValue, value)) return false;
      // Empty cells add nothing, not even a separator.
      if (value.type == AutoValue::Type::Empty) continue;
      position_ = 12;
      std::u16string text;
      if (value.type == AutoValue::Type::String) {
        text = std::move(value.string);
      } else if (const auto name = value.type == AutoValue::Type::Error
                                       ? ErrorValueText(value.error)
                                       : std::nullopt) {
        // The conversion refuses error values; a workbook showing #N/A in
        // one cell keeps the words of all the others.
        text.assign(name->begin(), name->end());
      } else if (!platform::ChangeTypeToString(value, text)) {
        // A value the conversion refuses fails the whole document at position 12.
        return false;
      }
      // A blank goes before each value, so neighbouring cells never join into one word.
      gathered += u' ';
      gathered += text;
    }
  }
  return true;
}

void ExcelFilter::Close() {
  text_.clear();
  // shrink_to_fit returns a large workbook's text memory between documents.
  text_.shrink_to_fit();
  textLength_ = 0;
  readPosition_ = 0;
}

std::int32_t ExcelFilter::Read(char* buffer, std::int32_t maxBytes) {
  return ReadHeldText(text_.data(), textLength_, readPosition_, buffer, maxBytes);
}

}  // namespace quorvan
