// The RTF reader on arbitrary bytes (a "{\rtf" prefix is forced so that every
// input reaches the parser).
#include <string>

#include "fuzz/FuzzLimits.h"
#include "kits/wordproc/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  std::string document = "{\\rtf";
  document.append(reinterpret_cast<const char*>(data), size);
  TextSink sink(FuzzLimits().maxTextBytes);
  (void)RtfReader::Read(Bytes(document.data(), document.size()), FuzzLimits(), sink);
  return 0;
}
