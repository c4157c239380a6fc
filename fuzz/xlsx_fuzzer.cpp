// The XLSX reader on arbitrary parts: the input is split at lines "--part--"
// into the workbook, its relationships, the shared strings, the styles and
// one worksheet, stored in a ZIP in that order (missing parts stay missing).
#include "fuzz/SheetFuzzSupport.h"
#include "kits/sheets/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  static const char* const kParts[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                       "xl/sharedStrings.xml", "xl/styles.xml",
                                       "xl/worksheets/sheet1.xml"};
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::pair<std::string, std::string_view>> members;
  std::size_t start = 0;
  for (const char* part : kParts) {
    if (start > input.size()) break;
    std::size_t end = input.find("\n--part--\n", start);
    if (end == std::string_view::npos) end = input.size();
    members.emplace_back(part, input.substr(start, end - start));
    start = end + 10;
  }
  const std::string zip = StoredZip(members);
  Workbook book(SheetFuzzLimits());
  (void)book.LoadBytes(Bytes(zip.data(), zip.size()));
  return 0;
}
