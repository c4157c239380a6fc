#pragma once
// The filter for HTML files. Open loads the whole document (read in text
// mode) into a buffer that is reused for every document and grows only when a
// larger one comes. Read delivers the text with the markup removed: every tag
// and every comment becomes one blank, the named entities of a fixed table
// become their single byte, any other entity becomes a blank, bytes below 0x20
// become blanks. Script and style text is delivered like any other text.

#include <memory>

#include "filters/DocumentFilter.h"

namespace quorvan {

class HtmlFilter : public DocumentFilter {
 public:
  HtmlFilter() = default;
  ~HtmlFilter() override = default;

  // Reads at most `sizeLow` bytes of the document. Returns 1 (the document is
  // skipped and not counted) when the file cannot be opened or no buffer of
  // sizeLow + 1 bytes can be had; 0 otherwise.
  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) override;
  // Nothing to release: the buffer is kept for the next document.
  void Close() override {}
  std::int32_t Read(char* buffer, std::int32_t maxBytes) override;

  // The byte an entity name stands for, or a blank for a name not in the table.
  static char EntityByte(const char* name, std::size_t length);

 private:
  std::uint32_t length_ = 0;    // bytes of the current document in the buffer
  std::uint32_t position_ = 0;  // next byte to examine
  std::unique_ptr<char[]> buffer_;
  std::uint64_t capacity_ = 0;
  bool inTag_ = false;
  bool inComment_ = false;
};

}  // namespace quorvan
