#pragma once
// How the automation runtime's standard variant conversion (no flags, the
// default US English locale) renders the value kinds a spreadsheet cell can
// hold as text. The POSIX build renders cell values with these functions; on
// Windows the runtime itself converts, and the same table of cases checks
// both. Pure functions; any thread.
//
//   number   up to 15 significant digits, no trailing zeros, no ".0" on
//            integers; scientific ("1E+20", "1.5E-07") when the exponent is
//            below -4 or at least 15; -0 renders as "0"
//   boolean  "-1" for true and "0" for false (the conversion renders a
//            boolean as its 16-bit integer unless asked for words)
//   date     an OLE date (days since 1899-12-30, the fraction the time of
//            day) as "M/d/yyyy", "h:mm:ss AM" or both, blank-separated: the
//            date part is left out when it is 12/30/1899, the time part when
//            it is midnight; seconds are rounded
//
// Spreadsheet error values have no standard conversion; ErrorValueText names
// the ones a workbook can hold.

#include <cstdint>
#include <optional>
#include <string>

namespace quorvan {

std::string NumberText(double value);
std::string BooleanText(bool value);
// Days from 1899-12-30 (OLE date 0) to a date of the proleptic Gregorian calendar.
std::int64_t OleDayNumber(std::int64_t year, unsigned month, unsigned day);

// Empty when the date lies outside the years 100..9999 (the runtime refuses those).
std::optional<std::string> DateText(double oleDate);

// The error code of a spreadsheet error value (2007 for "#DIV/0!") as carried
// in an error variant's status 0x800A0000 | code, and back.
inline constexpr std::uint32_t kSheetErrorFacility = 0x800A0000u;
std::optional<std::string> ErrorValueText(std::uint32_t status);
std::optional<std::uint32_t> ErrorValueStatus(const std::string& text);

}  // namespace quorvan
