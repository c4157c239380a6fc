#pragma once
// The filter for PDF documents ("@pdf"): reads the whole file and hands it to
// the PDF kit (src/kits/pdf), then delivers the kit's Windows-1252 text, each
// byte below 0x20 as a blank.
//
// As with the word-processor filter, every problem with a document ends in an
// empty text: Open returns 0, the document counts as indexed without words,
// the filter log gets a line with the kit's error word split into module,
// group and location, and readProblem() says the same in words (a damaged
// file, a password-protected one, a limit passed). The file is closed before
// Open returns. Used on the thread of the index run only.

#include <cstdint>
#include <string>

#include "filters/DocumentFilter.h"

namespace quorvan {

class PdfFilter : public DocumentFilter {
 public:
  // Files larger than this are not read (the kit holds a document in memory).
  static constexpr std::uint64_t kMaxFileBytes = 1ull << 30;

  PdfFilter() = default;
  ~PdfFilter() override = default;

  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) override;
  void Close() override;
  std::int32_t Read(char* buffer, std::int32_t maxBytes) override;

 private:
  std::string text_;
  std::size_t readPosition_ = 0;
};

}  // namespace quorvan
