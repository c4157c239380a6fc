// The EPUB kit on arbitrary bytes, each content document it hands over read
// by the HTML reading rules for books, as the EPUB filter reads it. The seeds
// are small books with stored (uncompressed) members, so mutations reach the
// container, the package document and the markup, not only the ZIP reader.
#include <string>

#include "filters/EpubFilter.h"
#include "filters/HtmlMarkupReader.h"
#include "kits/epub/EpubReader.h"

namespace {

class MarkupReader : public quorvan::kits::EpubContentReader {
 public:
  void Metadata(std::string_view) override {}
  void ContentDocument(std::string_view, std::string_view bytes) override {
    (void)quorvan::EpubFilter::DecodesDocument(bytes.substr(0, 1024));
    quorvan::HtmlMarkupReader markup({.skipsScriptAndStyle = true,
                                      .breaksOnlyAtBlockTags = true,
                                      .decodesCharacterReferences = true,
                                      .readsImageDescriptions = true});
    char out[512];
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    while (markup.Read(data, static_cast<std::uint32_t>(bytes.size()), out, sizeof out) > 0) {
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  EpubLimits limits;
  limits.maxContentBytes = 16u << 20;
  limits.maxXmlDepth = 64;
  MarkupReader reader;
  (void)ReadEpub(Bytes(data, size), reader, limits);
  return 0;
}
