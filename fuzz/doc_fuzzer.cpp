// The Word 97-2003 reader (compound file, FIB, piece table) on arbitrary bytes.
#include "fuzz/FuzzLimits.h"
#include "kits/wordproc/DocReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  TextSink sink(FuzzLimits().maxTextBytes);
  (void)DocReader::Read(Bytes(data, size), FuzzLimits(), sink);
  return 0;
}
