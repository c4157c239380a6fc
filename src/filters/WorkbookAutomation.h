#pragma once
// A spreadsheet application served by the spreadsheet kit, reached through
// the automation seam with the members and DISPIDs of the application's
// object model that the spreadsheet filter calls: Application.Workbooks and
// Quit, Workbooks.Open (13 arguments), Workbook.Worksheets and Close (3),
// Worksheets.Count and Item, Worksheet.UsedRange, Range.Rows, Columns,
// Count, Item(row, column) and Value. Arguments are checked as the real
// object model would take them (kinds and counts); a call it does not serve
// fails with kAutoMemberNotFound. A workbook the kit cannot read fails Open
// with kAutoException, as the application refuses a damaged file.
//
// Cell values: text as a string, numbers as doubles, booleans, dates as
// date variants and error values as error variants (0x800A0000 | code).
// Used on one thread.

#include <cstdint>
#include <memory>

#include "platform/Automation.h"

namespace quorvan {

namespace excel_dispid {
inline constexpr std::int32_t kValue = 0x06;
inline constexpr std::int32_t kCount = 0x76;
inline constexpr std::int32_t kItem = 0xAA;
inline constexpr std::int32_t kColumns = 0xF1;
inline constexpr std::int32_t kRows = 0x102;
inline constexpr std::int32_t kClose = 0x115;
inline constexpr std::int32_t kQuit = 0x12E;
inline constexpr std::int32_t kUsedRange = 0x19C;
inline constexpr std::int32_t kWorksheets = 0x1EE;
inline constexpr std::int32_t kWorkbooks = 0x23C;
inline constexpr std::int32_t kOpen = 0x2AA;
inline constexpr std::size_t kOpenArguments = 13;
inline constexpr std::size_t kCloseArguments = 3;
}  // namespace excel_dispid

// What the application has been asked, for the callers that watch it.
struct WorkbookApplicationState {
  int quitCalls = 0;
  int openWorkbooks = 0;  // opened and not yet closed
};

// A new application; `state` (optional) is kept up to date.
std::shared_ptr<platform::AutoObject> MakeWorkbookApplication(
    std::shared_ptr<WorkbookApplicationState> state = nullptr);

}  // namespace quorvan
