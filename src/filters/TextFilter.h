#pragma once
// The filter for plain text files. The text is read in text mode (CR LF as
// one line end, 0x1A ends the text) and every byte below 0x20 is delivered as
// a blank. Where the filter reads Unicode text (ReadsUnicodeText), UTF-8 and,
// after their byte-order mark, UTF-8 and UTF-16 are converted to
// Windows-1252 first (TextDecoder). Otherwise the bytes are delivered as they
// are, and files that start with a UTF-16 or UTF-8 byte-order mark are not
// indexed: Open returns 1 for them, as for a file that cannot be opened.

#include "base/ByteRuns.h"  // BlankControlBytes, also for the other filters
#include "filters/DocumentFilter.h"
#include "filters/TextModeReader.h"

namespace quorvan {

class TextFilter : public DocumentFilter {
 public:
  // Reads the "index"/"UnicodeText" setting for the filter's life (one run).
  TextFilter();
  ~TextFilter() override;

  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) override;
  void Close() override;
  std::int32_t Read(char* buffer, std::int32_t maxBytes) override;
  bool RunsOnAnyThread() const override { return true; }

 private:
  bool decodesUnicode_;
  TextModeReader reader_;
};

}  // namespace quorvan
