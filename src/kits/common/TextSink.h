#pragma once
// Collects a document's text as Windows-1252 bytes, the form the kits hand
// back: characters the code page lacks become '?' (two for one beyond U+FFFF,
// one per UTF-16 unit, as the system's own conversion does), control
// characters are dropped (so the text never holds a NUL), and paragraphs are
// separated by CR LF: a paragraph end is written only when more text follows,
// so the text neither ends with a break nor loses empty paragraphs between
// others. The text is held to a ceiling; past it the sink stops growing and
// reports Overflowed. One sink per document; not shared between threads.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvan::kits {

class TextSink {
 public:
  static constexpr std::uint64_t kDefaultCeiling = 256ull << 20;  // 256 MiB

  explicit TextSink(std::uint64_t ceiling = kDefaultCeiling) : ceiling_(ceiling) {}

  // One UTF-16 unit or code point.
  void Unicode(char32_t code);
  // UTF-8 text; each byte of an invalid sequence becomes '?'; CR and LF
  // become blanks (line ends inside markup are not the document's breaks).
  void Utf8(std::string_view text);
  // A byte already in Windows-1252.
  void Byte(unsigned char byte);
  void Tab() { Put('\t'); }
  void LineBreak() { Put('\r'), Put('\n'); }
  // Ends the word under way: a blank, unless the text is empty or already
  // ends with a blank, a tab, a line break or a pending paragraph end. For
  // text that sits inside a paragraph without belonging to its words (notes,
  // comments, picture descriptions).
  void WordBreak();
  // Breaks before the first text are dropped: a text never starts with one.
  void ParagraphEnd() {
    if (!text_.empty()) ++pendingBreaks_;
  }
  // Ends the paragraph unless one has just ended (between parts of a document).
  void ParagraphEndIfOpen() {
    if (!text_.empty() && pendingBreaks_ == 0) pendingBreaks_ = 1;
  }

  bool Overflowed() const { return overflowed_; }
  std::uint64_t Size() const { return text_.size(); }
  // The text collected so far; the sink is empty afterwards.
  std::string Take();

 private:
  void Put(char c);

  std::string text_;
  std::uint64_t ceiling_;
  std::uint64_t pendingBreaks_ = 0;
  bool overflowed_ = false;
};

}  // namespace quorvan::kits
