#pragma once
// Reads a file the way a C runtime reads a file opened in text mode on
// Windows: each CR LF pair reads as a single LF and a byte 0x1A ends the text.
// The translation is our own, on a file opened in binary mode, so documents
// read the same on every platform, also when a CR LF pair straddles two reads.

#include <cstddef>
#include <cstdio>

namespace quorvan {

class TextModeReader {
 public:
  TextModeReader() = default;
  ~TextModeReader();  // Close()
  TextModeReader(const TextModeReader&) = delete;
  TextModeReader& operator=(const TextModeReader&) = delete;

  // Opens a Windows path for reading. False when it cannot be opened.
  bool Open(const char* windowsPath);
  // Reads up to `count` raw bytes from the start of the file (no translation)
  // and then goes back to the start. Returns how many were read.
  std::size_t PeekRaw(unsigned char* bytes, std::size_t count);
  // Copies up to `maxBytes` translated bytes; 0 at the end of the text.
  std::size_t Read(char* buffer, std::size_t maxBytes);
  void Close();

  bool isOpen() const { return file_ != nullptr; }

 private:
  bool Refill();

  std::FILE* file_ = nullptr;
  unsigned char raw_[8192];
  std::size_t rawLength_ = 0;
  std::size_t rawPosition_ = 0;
  bool pendingCr_ = false;  // a CR whose successor is not known yet
  bool ended_ = false;      // end of file or 0x1A reached
};

}  // namespace quorvan
