/*
 * Gives the catalog its file system seam: SystemFileSystem opens stdio streams through OpenFile
 * and wraps each in a StdioBlockFile that owns and closes it. Files() returns the file system a
 * test installed, or the system one when none is. InstallFiles swaps the atomic pointer and hands
 * back the one it replaced.
 */
#include "platform/FileSystem.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/Paths.h"

namespace quorvan::platform {

namespace {

// A C library stream in binary mode.
class StdioBlockFile final : public BlockFile {
 public:
  explicit StdioBlockFile(std::FILE* file) : file_(file) {}
  ~StdioBlockFile() override { std::fclose(file_); }
  StdioBlockFile(const StdioBlockFile&) = delete;
  StdioBlockFile& operator=(const StdioBlockFile&) = delete;

  bool Read(void* buffer, std::size_t size) override {
    return std::fread(buffer, 1, size, file_) == size;
  }

  bool Append(const void* buffer, std::size_t size) override {
    // The stream may have been read from, and the C library allows a switch from reading to
    // writing only after a seek, so every append first moves to the end.
    if (!SeekFile(file_, 0, SEEK_END)) return false;
    return std::fwrite(buffer, 1, size, file_) == size && std::fflush(file_) == 0;
  }

 private:
  std::FILE* file_;
};

std::unique_ptr<BlockFile> Wrap(std::FILE* file) {
  if (file == nullptr) return nullptr;
  // If the wrapper cannot be allocated, the stream is closed here so it is not leaked, and null is
  // returned as for a failed open.
  std::unique_ptr<BlockFile> wrapped(new (std::nothrow) StdioBlockFile(file));
  if (!wrapped) std::fclose(file);
  return wrapped;
}

class SystemFileSystem final : public FileSystem {
 public:
  std::unique_ptr<BlockFile> OpenForReading(const std::string& windowsPath) override {
    return Wrap(OpenFile(windowsPath, "rb"));
  }
  std::unique_ptr<BlockFile> Create(const std::string& windowsPath) override {
    // "w+b" creates or empties the file and also allows reading it back.
    return Wrap(OpenFile(windowsPath, "w+b"));
  }
  std::unique_ptr<MappedFile> NewMappedFile() override {
    return std::unique_ptr<MappedFile>(new (std::nothrow) MappedFile());
  }
};

// Null means no test file system is installed.
std::atomic<FileSystem*> installed{nullptr};

}  // namespace

FileSystem& SystemFiles() {
  static SystemFileSystem files;
  return files;
}

FileSystem& Files() {
  FileSystem* files = installed.load(std::memory_order_acquire);
  return files != nullptr ? *files : SystemFiles();
}

FileSystem* InstallFiles(FileSystem* files) {
  FileSystem* previous = installed.exchange(files, std::memory_order_acq_rel);
  // A null slot is reported as the system file system, so a caller always gets back a usable
  // pointer to reinstall.
  return previous != nullptr ? previous : &SystemFiles();
}

}  // namespace quorvan::platform
