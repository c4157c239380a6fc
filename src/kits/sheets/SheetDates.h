#pragma once
// What makes a workbook number a date, shared by the workbook readers: the
// number formats that show dates or times, and the day count of the
// workbook's date system turned into an OLE date. Pure functions; any thread.

#include <optional>
#include <string_view>

namespace quorvan::kits {

// Whether a number format shows a date or time: built-in formats by id
// (14-22, 27-36, 45-47, 50-58), custom ones by their code (date and time
// letters outside quoted text, escapes and bracketed colours; the first
// section decides).
bool IsDateFormat(unsigned id, std::string_view customCode);

// A serial day of the workbook's date system as an OLE date, or nothing when
// it lies outside the dates an OLE date holds. The 1904 system counts from
// 1904-01-01; the 1900 system counts a 29 February 1900 that never was, so
// its serials below 60 are one day behind OLE dates.
std::optional<double> SerialToOleDate(double serial, bool date1904);

}  // namespace quorvan::kits
