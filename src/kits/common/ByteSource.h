#pragma once
// Where a kit reads a document's bytes from: the caller's open file (the
// filter hands the kit a file it opened), a file named by path, or memory.
// ReadAll reads a source to its end into memory, held to a ceiling.
// A source is used by one thread at a time.

#include <cstdint>
#include <cstdio>
#include <string>

#include "kits/common/KitError.h"

namespace quorvan::kits {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into buffer: the count read, 0 at the end, -1 on error.
  virtual long long Read(void* buffer, std::size_t size) = 0;
};

// A file opened by path for reading (binary), or a file the caller opened
// and hands over (null when it could not); closed by the destructor.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  explicit FileByteSource(std::FILE* adopted) : file_(adopted) {}
  ~FileByteSource() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  long long Read(void* buffer, std::size_t size) override;

 private:
  std::FILE* file_;
};

// The whole source into out (replaced). KitStep::FileTooLarge when it holds
// more than ceiling bytes, KitStep::FileRead when a read fails; module Input.
KitError ReadAll(ByteSource& source, std::uint64_t ceiling, std::string& out);

}  // namespace quorvan::kits
