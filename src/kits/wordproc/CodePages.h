#pragma once
// The single-byte code pages an RTF document may declare for its 8-bit
// characters (\ansicpg, \pc, \pca, \mac): bytes to Unicode. Windows-1252 is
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

}  // namespace quorvan::kits
