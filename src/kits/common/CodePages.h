#pragma once
// The single-byte code pages a document may declare for its 8-bit characters
// (an RTF document's \ansicpg, \pc, \pca, \mac; a BIFF5 workbook's CODEPAGE
// record): bytes to Unicode. Windows-1252 is
// the default and stands in for every code page not listed here (multi-byte
// Asian code pages among them). Immutable value; any thread.

namespace quorvan::kits {

class SingleBytePage {
 public:
  // Windows-1252 unless codePage is one of the known single-byte pages.
  explicit SingleBytePage(unsigned codePage = 1252);

  static bool Known(unsigned codePage);
  // The code point of a byte; 0xFFFD where the page defines none.
  char16_t ToUnicode(unsigned char byte) const;

 private:
  const char16_t* upper_ = nullptr;  // nullptr: Windows-1252
};

// Whether byte leads a two-byte character in a double-byte Asian code page
// (932 Shift-JIS, 936, 949, 950). Those pages are not decoded here: a reader
// takes the pair as one unknown character instead of as two single bytes,
// whose second may look like an ASCII letter.
bool LeadsDoubleByte(unsigned codePage, unsigned char byte);

}  // namespace quorvan::kits
