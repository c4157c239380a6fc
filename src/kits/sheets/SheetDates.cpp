/*
 * Decides whether a cell's number format shows a date, and turns a workbook serial day into an OLE
 * date. Both functions are pure and read nothing but their arguments.
 */
#include "kits/sheets/SheetDates.h"

namespace quorvan::kits {

bool IsDateFormat(unsigned id, std::string_view code) {
  // A built-in id in these ranges settles the question before the code is looked at. Otherwise an
  // empty code means a plain number.
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
      (id >= 50 && id <= 58))
    return true;
  if (code.empty()) return false;
  // Date and time letters outside quoted text, escaped characters and
  // bracketed colours or conditions ([h] and [mm] elapsed times count).
  bool quoted = false;
  // Scans left to right. '\\', '_' and '*' each take the next character with them. A bracketed
  // part counts only when it is nonempty and made of h, m and s alone, so "[Red]0.00" is a number
  // and "[mm]:ss" a time. An unclosed '[' ends the scan as not a date.
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const std::size_t end = code.find(']', i);
      if (end == std::string_view::npos) return false;
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      if (inside.find_first_not_of("hHmMsS") == std::string_view::npos && !inside.empty())
        return true;
      i = end;
    } else if (c == ';') {
      break;  // the first section decides
    } else if (std::string_view("dDmMyYhHsS").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::optional<double> SerialToOleDate(double serial, bool date1904) {
  // Example: a 1900 serial 30 becomes 31 and serial 61 stays 61. A 1904 serial 0 becomes 1462.
  // Serials below 1, time only, are not shifted.
  const double ole = date1904 ? serial + 1462 : (serial < 60 && serial >= 1 ? serial + 1 : serial);
  if (ole >= -657434.0 && ole < 2958466.0) return ole;
  return std::nullopt;
}

}  // namespace quorvan::kits
