#pragma once
// The filter for spreadsheets ("@excel"). It does not read workbooks itself:
// it drives a spreadsheet application through the automation seam
// (platform/Automation.h) by fixed DISPIDs: it starts the application at the
// first spreadsheet of an index run (retrying at each spreadsheet while that
// fails), keeps it for the run and quits it when the filter is destroyed.
// Per document it opens the workbook read-only, walks each worksheet's used
// range cell by cell, gathers " value" for every non-empty cell (sheets,
// then rows, then columns), closes the workbook without saving, and delivers
// the text converted once to 8-bit text, each byte below 0x20 as a blank.
//
// Open returns 0 with an empty text when the application cannot be started
// or a collection, the workbook or the worksheet collection comes back as
// none (each logged); a worksheet or cell that comes back as none is logged
// and skipped. A failed call or a value that cannot be converted logs
// "Excelfilter: Exception at position %d" (the step under way), closes the
// workbook if it is open, discards the text and returns 1: the document is
// skipped. readProblem() names what failed: the application's description of
// the error when it gave one (the kit's reason why it cannot read a workbook),
// else the step under way; and likewise for each empty text above. Error values (#DIV/0! and the
// like) are delivered as their names instead of ending the document.
//
// At most "excel"/"MaxCells" cells are walked per document (default 10
// million; values below 1 mean the default): a used range can span a whole
// sheet, 17 billion cells, for a single value. When the cap cuts a document
// the log says so and the text gathered up to there is delivered.
//
// Used on the thread of the index run only, but see RunsOnAnyThread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "filters/DocumentFilter.h"
#include "platform/Automation.h"

namespace quorvan {

// Starts the spreadsheet application; null when it cannot be started.
using ApplicationStarter = std::function<std::shared_ptr<platform::AutoObject>()>;

// The application this build drives: on Windows whatever the ProgID
// "Excel.Application" resolves to; elsewhere the spreadsheet kit served
// through the same members (filters/WorkbookAutomation.h).
std::shared_ptr<platform::AutoObject> StartSpreadsheetApplication();

class ExcelFilter : public DocumentFilter {
 public:
  static constexpr std::int32_t kDefaultMaxCells = 10'000'000;

  explicit ExcelFilter(ApplicationStarter starter = StartSpreadsheetApplication);
  ~ExcelFilter() override;

  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) override;
  void Close() override;
  std::int32_t Read(char* buffer, std::int32_t maxBytes) override;
  // On Windows the application is an automation server of the thread that
  // started it; elsewhere the standard application is the in-process kit,
  // one per filter, and may run on any thread. A caller's starter is not
  // known to be either, so it keeps the filter on its thread.
  bool RunsOnAnyThread() const override;

  bool started() const { return started_; }

 private:
  // Steps 2 to 9 of Open: false after a failed call (position_ names the
  // step), with `workbook` set when the workbook is open.
  bool Walk(const char* path, std::shared_ptr<platform::AutoObject>& workbook);
  bool WalkSheet(const char* path, platform::AutoObject& sheets, std::int32_t index,
                 std::u16string& gathered, std::uint64_t& cellsLeft, bool& cut);

  ApplicationStarter starter_;
  std::string text_;
  std::uint32_t textLength_ = 0;
  std::size_t readPosition_ = 0;
  std::shared_ptr<platform::AutoObject> application_;
  bool started_ = false;
  int position_ = 0;
  std::string exceptionText_;  // the failed call's own description, when it gave one
};

}  // namespace quorvan
