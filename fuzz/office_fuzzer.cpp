// The whole word-processor kit on arbitrary bytes; the seeds are DOCX and ODT
// documents, so mutations mostly reach the ZIP, XML, DOCX and ODT readers.
#include "fuzz/FuzzLimits.h"
#include "kits/wordproc/WordDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  WordDocument document(FuzzLimits());
  (void)document.LoadBytes(Bytes(data, size));
  return 0;
}
