/*
 * Renders numbers, booleans, OLE dates and spreadsheet error statuses as text, and maps error text
 * back to its status. DateText turns an OLE date into a civil date through two day-count helpers
 * that share a March-based epoch, with 1899-12-30 as the OLE origin. Both error functions read one
 * table of codes and texts.
 */
#include "base/VariantText.h"

#include <cmath>
#include <cstdio>

namespace quorvan {

namespace {

struct SheetError {
  std::uint32_t code;
  const char* text;
};
// Each code is ORed with kSheetErrorFacility to form a status, so 2007 and 0x800A07D7 map to each
// other.
constexpr SheetError kSheetErrors[] = {
    {2000, "#NULL!"}, {2007, "#DIV/0!"}, {2015, "#VALUE!"}, {2023, "#REF!"},
    {2029, "#NAME?"}, {2036, "#NUM!"},   {2042, "#N/A"},    {2043, "#GETTING_DATA"},
};

// Days from 0000-03-01 of the proleptic Gregorian calendar to y-m-d.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts February's leap day at a year's end, so January and February
  // belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe);
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

std::int64_t OleDayNumber(std::int64_t year, unsigned month, unsigned day) {
  // Both counts share an epoch, so only their difference matters: 1900-01-01 gives 2.
  return DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30);
}

std::string NumberText(double value) {
  if (value == 0) return "0";  // also -0
  char buffer[40];
  // %.15G keeps 15 significant digits and drops trailing zeros: 0.1+0.2 gives "0.3", 1e20 gives
  // "1E+20".
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

std::string BooleanText(bool value) { return value ? "-1" : "0"; }

std::optional<std::string> DateText(double oleDate) {
  // 1/1/100 and 12/31/9999 (through its last second) as OLE dates.
  if (!(oleDate >= -657434.0 && oleDate < 2958466.0)) return std::nullopt;
  // The integer part counts days (negative before 1899-12-30); the fraction's
  // magnitude is always the time of day.
  std::int64_t day = static_cast<std::int64_t>(std::trunc(oleDate));
  // Rounding to whole seconds can reach a full day. For example, 2.999999999 rounds to 86400
  // seconds and so becomes day 3 at midnight; a negative date moves the other way.
  std::int64_t seconds = std::llround(std::fabs(oleDate - static_cast<double>(day)) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += oleDate < 0 ? -1 : 1;
  }
  std::string text;
  if (day != 0) {
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(DaysFromCivil(1899, 12, 30) + day, y, m, d);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u/%u/%lld", m, d, static_cast<long long>(y));
    text = buffer;
  }
  // Day 0 at midnight still shows "12:00:00 AM", so the text is never empty.
  if (seconds != 0 || day == 0) {
    const unsigned h = static_cast<unsigned>(seconds / 3600);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%u:%02u:%02u %s", h % 12 == 0 ? 12 : h % 12,
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                  h < 12 ? "AM" : "PM");
    if (!text.empty()) text += ' ';
    text += buffer;
  }
  return text;
}

std::optional<std::string> ErrorValueText(std::uint32_t status) {
  for (const SheetError& e : kSheetErrors) {
    // Only the table's eight codes match; any other status, even one of the same facility, gives
    // nothing.
    if (status == (kSheetErrorFacility | e.code)) return e.text;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ErrorValueStatus(const std::string& text) {
  for (const SheetError& e : kSheetErrors) {
    if (text == e.text) return kSheetErrorFacility | e.code;
  }
  return std::nullopt;
}

}  // namespace quorvan
