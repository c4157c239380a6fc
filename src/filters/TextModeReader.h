#pragma once
// Reads a file the way a C runtime reads a file opened in text mode on
// Windows: each CR LF pair reads as a single LF and a byte 0x1A ends the text.
// The translation is our own, on a file opened in binary mode, so documents
// read the same on every platform, also when a CR LF pair straddles two reads.
// It may first decode the file's Unicode text into Windows-1252 (TextDecoder):
// the translation then applies to the decoded text, so the line ends and the
// end-of-text character of a UTF-16 file count as well.

#include <cstddef>
#include <cstdio>

#include "base/TextDecoder.h"

namespace quorvan {

class TextModeReader {
 public:
  TextModeReader() = default;
  ~TextModeReader();  // Close()
  TextModeReader(const TextModeReader&) = delete;
  TextModeReader& operator=(const TextModeReader&) = delete;

  // Opens a Windows path for reading. False when it cannot be opened.
  bool Open(const char* windowsPath);
  // Decodes the file's text from UTF-8 (or UTF-8 or UTF-16 with their mark)
  // into Windows-1252 when `on`; delivers its bytes as they are otherwise (the
  // default). Takes effect from the start of the file: call it before the
  // first Read.
  void DecodeUnicode(bool on);
  // Reads up to `count` raw bytes from the start of the file (no translation)
  // and then goes back to the start. Returns how many were read.
  std::size_t PeekRaw(unsigned char* bytes, std::size_t count);
  // Copies up to `maxBytes` translated bytes; 0 at the end of the text.
  std::size_t Read(char* buffer, std::size_t maxBytes);
  void Close();

  bool isOpen() const { return file_ != nullptr; }

 private:
  // Back to the start of the file's text.
  void Restart();
  bool Refill();

  static constexpr std::size_t kBlock = 8192;  // bytes read from the file at a time

  std::FILE* file_ = nullptr;
  bool decode_ = false;
  TextDecoder decoder_;
  bool decoderFinished_ = false;
  unsigned char block_[kBlock];  // the file's bytes, when they are decoded into raw_
  unsigned char raw_[kBlock + TextDecoder::kMostHeld];  // the text before its translation
  std::size_t rawLength_ = 0;
  std::size_t rawPosition_ = 0;
  bool pendingCr_ = false;  // a CR whose successor is not known yet
  bool ended_ = false;      // end of file or 0x1A reached
};

}  // namespace quorvan
