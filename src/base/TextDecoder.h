#pragma once
// Turns a document's Unicode text into the catalog's Windows-1252 bytes, fed
// chunk by chunk as the document is read. Pure; one decoder per document, any
// thread.
//
// The start of the text decides how it is read: EF BB BF (UTF-8 with its
// byte-order mark), FF FE (UTF-16 little-endian) or FE FF (UTF-16 big-endian)
// is dropped and names the encoding; any other start is read as UTF-8.
//
// UTF-8: each valid sequence becomes its Windows-1252 byte. A byte that is
// not part of a valid sequence (an overlong form, a surrogate, a value beyond
// U+10FFFF, a stray continuation byte, a cut sequence) is delivered as it is,
// so a Windows-1252 document reads exactly as its bytes. A sequence split
// between two chunks is held back and decoded whole; one still open at the
// end of the text is delivered as its bytes.
//
// UTF-16: surrogate pairs combine; a lone surrogate becomes a blank, and so
// does a byte left over at the end.
//
// Either way a character Windows-1252 lacks, one beyond U+FFFF, and U+00A0
// (the no-break space, which separates words) become a blank: the word
// scanner splits words there.

#include <cstddef>

namespace quorvan {

class TextDecoder {
 public:
  // The most bytes a decoder holds back between two chunks.
  static constexpr std::size_t kMostHeld = 3;

  enum class Encoding { kUndecided, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

  // The encoding that a byte-order mark at the start of `bytes` names, or
  // kUndecided when they do not start with one.
  static Encoding EncodingOfMark(const unsigned char* bytes, std::size_t size);

  // Decodes `size` bytes of the text, after those held back from the chunk
  // before. Writes at most size + kMostHeld bytes to `out` and returns how many.
  std::size_t Decode(const unsigned char* bytes, std::size_t size, char* out);
  // Ends the text: writes what is held back (at most kMostHeld bytes) and
  // returns how many. The decoder then reads a new text.
  std::size_t Finish(char* out);

  // How the text is read, once its first bytes have decided it.
  Encoding encoding() const { return encoding_; }

 private:
  std::size_t DecideEncoding(const unsigned char* bytes, std::size_t size, char* out,
                             std::size_t* used);
  // Reads the bytes held so far as the start of UTF-8 text.
  std::size_t StartUtf8(char* out);
  std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t size, char* out);
  std::size_t DecodeUtf16(const unsigned char* bytes, std::size_t size, char* out);
  // One UTF-16 unit; returns the bytes written (0 or 1, 2 after a lone surrogate).
  std::size_t PutUtf16Unit(char16_t unit, char* out);

  Encoding encoding_ = Encoding::kUndecided;
  // The bytes held back, and while a held UTF-8 sequence is completed, the
  // whole of it: up to four bytes.
  unsigned char held_[kMostHeld + 1] = {};
  std::size_t heldCount_ = 0;
  char16_t highSurrogate_ = 0;  // a UTF-16 high surrogate waiting for its partner; 0: none
};

}  // namespace quorvan
