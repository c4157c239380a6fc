// epub_text: the EPUB filter's text of each book named, for comparing it with
// other extractors. Usage: epub_text FILE...
// Prints each book's text as UTF-8 (the filter's Windows-1252 converted). A
// book the kit cannot read is reported on stderr with the kit's reason, and
// the exit status is then 1.

#include <cstdio>
#include <string>

#include "base/Windows1252.h"
#include "filters/EpubFilter.h"
#include "kits/common/ByteSource.h"

int main(int argc, char** argv) {
  using namespace quorvan;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    kits::FileByteSource source(argv[i]);
    std::string data;
    if (!source.isOpen() || kits::ReadAll(source, 1ull << 30, data).failed()) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
      status = 1;
      continue;
    }
    std::string text;
    const kits::KitError error =
        EpubFilter::ReadBookText(kits::Bytes(data.data(), data.size()), text);
    if (error.failed()) {
      std::fprintf(stderr, "%s: %s\n", argv[i], kits::DescribeKitError(error).c_str());
      status = 1;
    }
    const std::string utf8 = Windows1252ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
  }
  return status;
}
