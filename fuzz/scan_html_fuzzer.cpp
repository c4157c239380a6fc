// The word scanner over the HTML filter on arbitrary file contents. The first
// byte chooses how many filler bytes go before the rest (up to 16 KB, so
// tags, comments, entities and CR LF pairs land on the 8192-byte read
// boundaries) and the second how much of the file Open is told to read.
// Every token must be a non-empty run of non-separator bytes of at least 0x20.
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/HtmlFilter.h"
#include "fuzz/FuzzEnv.h"
#include "indexing/WordScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t filler = (static_cast<std::size_t>(data[0]) << 6) % 16384;
  std::string raw(filler, (data[0] & 1) ? ' ' : 'x');
  raw.append(reinterpret_cast<const char*>(data + 2), size - 2);
  quorvan::fuzz::Env().WriteFile("doc.htm", raw);
  const std::string path = quorvan::fuzz::Env().Path("doc.htm");
  // The size the run found: the file's, or one told short or long.
  std::uint32_t sizeLow = static_cast<std::uint32_t>(raw.size());
  if (data[1] < 32)
    sizeLow = sizeLow * data[1] / 32;
  else if (data[1] > 240)
    sizeLow += data[1];

  static quorvan::HtmlFilter filter;
  static quorvan::WordScanner scanner;
  if (scanner.BeginDocument(path.c_str(), &filter, 0, sizeLow) != 0) return 0;
  std::int32_t r;
  while ((r = scanner.NextToken()) == 1) {
    const char* token = filter.tokenText();
    if (*token == '\0') std::abort();
    for (const char* c = token; *c != '\0'; ++c) {
      const unsigned char b = static_cast<unsigned char>(*c);
      if (b < 0x20 || quorvan::IsSeparatorByte(b)) std::abort();
    }
  }
  if (r != 0) std::abort();
  scanner.EndDocument();
  return 0;
}
