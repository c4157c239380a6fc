// The ODS reader on an arbitrary content.xml, stored in a ZIP.
#include "fuzz/SheetFuzzSupport.h"
#include "kits/sheets/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  const std::string zip =
      StoredZip({{"content.xml", std::string_view(reinterpret_cast<const char*>(data), size)}});
  Workbook book(SheetFuzzLimits());
  (void)book.LoadBytes(Bytes(zip.data(), zip.size()));
  return 0;
}
