// pdf_text: the PDF kit's text of each file named, for comparing the kit with
// other extractors and timing it. Usage: pdf_text [--quiet] FILE...
// Prints each document's text as UTF-8 (the kit's Windows-1252 converted),
// or, with --quiet, only a summary: documents, bytes, failures and seconds.
// A document the kit cannot read is reported on stderr with the kit's reason.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Windows1252.h"
#include "kits/common/ByteSource.h"
#include "kits/common/TextSink.h"
#include "kits/pdf/PdfReader.h"

int main(int argc, char** argv) {
  using namespace quorvan;
  bool quiet = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--quiet") == 0) {
    quiet = true;
    first = 2;
  }
  std::uint64_t documents = 0, bytes = 0, failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = first; i < argc; ++i) {
    kits::FileByteSource source(argv[i]);
    std::string data;
    if (!source.isOpen() || kits::ReadAll(source, 1ull << 31, data).failed()) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
      ++failures;
      continue;
    }
    kits::TextSink sink;
    const kits::KitError error = kits::ReadPdfText(kits::Bytes(data.data(), data.size()), sink);
    ++documents;
    bytes += data.size();
    if (error.failed()) {
      ++failures;
      std::fprintf(stderr, "%s: %s\n", argv[i], kits::DescribeKitError(error).c_str());
    }
    if (!quiet) {
      const std::string text = Windows1252ToUtf8(sink.Take());
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (quiet) {
    std::printf("documents %llu bytes %llu failures %llu seconds %.3f docs/s %.1f MB/s %.2f\n",
                static_cast<unsigned long long>(documents), static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(failures), seconds,
                seconds > 0 ? documents / seconds : 0.0, seconds > 0 ? bytes / seconds / 1e6 : 0.0);
  }
  return 0;
}
