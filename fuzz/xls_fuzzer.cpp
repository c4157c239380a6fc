// The binary workbook reader (BIFF5 and BIFF8 records, shared strings with
// their CONTINUE splits, cells) on an arbitrary workbook stream: the bytes
// the compound file would hold as "Workbook".
#include "fuzz/SheetFuzzSupport.h"
#include "kits/sheets/XlsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  SheetLimits limits = SheetFuzzLimits();
  limits.maxRecords = 200000;
  std::vector<Sheet> sheets;
  (void)XlsReader::ReadStream(Bytes(data, size), limits, sheets);
  return 0;
}
