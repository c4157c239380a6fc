#pragma once
// The filter for HTML files. Open loads the whole document (read in text
// mode) into a buffer that is reused for every document and grows only when a
// larger one comes. Read delivers the text with the markup removed by the
// HTML reading rules (HtmlMarkupReader): every tag and every comment becomes
// one blank, the named entities of a fixed table become their single byte,
// any other entity becomes a blank, bytes below 0x20 become blanks. Script
// and style text is delivered like any other text.
//
// Where the filter reads Unicode text (ReadsUnicodeText), a page is decoded
// from UTF-8 (or UTF-8 or UTF-16 after a byte-order mark) into Windows-1252
// before its markup is removed, unless it declares another charset in a
// <meta> tag within its first 1024 bytes (windows-1252, iso-8859-1, ...):
// such a page keeps its bytes. The entity table is the same either way.

#include <memory>
#include <string>
#include <string_view>

#include "filters/DocumentFilter.h"
#include "filters/HtmlMarkupReader.h"

namespace quorvan {

class HtmlFilter : public DocumentFilter {
 public:
  // Reads the "index"/"UnicodeText" setting for the filter's life (one run).
  HtmlFilter();
  ~HtmlFilter() override = default;

  // Reads at most `sizeLow` bytes of the document's text. Returns 1 (the document is
  // skipped and not counted) when the file cannot be opened or no buffer of
  // sizeLow + 1 bytes can be had; 0 otherwise.
  std::int32_t Open(const char* path, std::uint32_t sizeHigh, std::uint32_t sizeLow) override;
  // Nothing to release: the buffer is kept for the next document.
  void Close() override {}
  std::int32_t Read(char* buffer, std::int32_t maxBytes) override;
  bool RunsOnAnyThread() const override { return true; }

  // The charset a <meta> tag within the page's first 1024 bytes declares
  // (<meta charset="...">, or charset=... in its content), in lower case;
  // empty when there is none.
  static std::string DeclaredCharset(std::string_view head);
  // Whether a page that starts with `head` is decoded as Unicode text: it
  // starts with a byte-order mark, or declares UTF-8, UTF-16 or no charset.
  static bool DecodesPage(std::string_view head);
  // Whether a declared charset (in lower case) names Unicode text: UTF-8,
  // UTF-16 or "unicode"; any other label names bytes kept as they are.
  static bool IsUnicodeLabel(std::string_view label);

 private:
  std::uint32_t length_ = 0;  // bytes of the current document in the buffer
  std::unique_ptr<char[]> buffer_;
  std::uint64_t capacity_ = 0;
  HtmlMarkupReader markup_;  // the filter's own rules: every tag a blank, script text kept
  bool decodesUnicode_;
};

}  // namespace quorvan
