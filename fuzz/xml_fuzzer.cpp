// The XML reader on arbitrary text: every event to the end or the first error.
#include <string_view>

#include "fuzz/FuzzLimits.h"
#include "kits/common/XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvan::kits;
  XmlReader reader(std::string_view(reinterpret_cast<const char*>(data), size),
                   FuzzLimits().maxXmlDepth);
  std::size_t seen = 0;
  for (;;) {
    const XmlReader::Event event = reader.Next();
    if (event == XmlReader::Event::End || event == XmlReader::Event::Error) break;
    for (const XmlAttribute& a : reader.Attributes()) seen += a.name.size() + a.value.size();
    seen += reader.Name().size() + reader.Text().size();
  }
  return seen == static_cast<std::size_t>(-1);
}
