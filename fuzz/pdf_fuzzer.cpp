// The PDF kit on arbitrary bytes (a "%PDF-1.7" header is forced so that every
// input reaches the cross-reference and object readers), with small limits so
// that the limit checks themselves are reached.
#include <string>

#include "kits/pdf/PdfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  std::string document = "%PDF-1.7\n";
  document.append(reinterpret_cast<const char*>(data), size);
  pdf::PdfLimits limits;
  limits.maxObjects = 1u << 14;
  limits.maxStreamBytes = 4u << 20;
  limits.maxDocumentBytes = 16u << 20;
  limits.maxOperations = 1u << 20;
  TextSink sink(1u << 20);
  (void)ReadPdfText(Bytes(document.data(), document.size()), sink, limits);
  return 0;
}
