#pragma once
// One file in a catalog folder, read or written in whole blocks through the
// file system seam (platform/FileSystem.h; the system's own: the C library's
// buffered binary streams). Each object serves one file once: it is made,
// opened or created, used, closed and destroyed within one load or save. The
// folder is the one the operation resolved (Catalog::Init); the settings are
// not read here.

#include <cstdint>
#include <memory>
#include <string>

#include "base/Result.h"
#include "platform/FileSystem.h"

namespace quorvan {

class CatalogFile {
 public:
  // `folder`: the catalog folder, ending in '\'.
  explicit CatalogFile(std::string folder);
  ~CatalogFile();  // Close()
  CatalogFile(const CatalogFile&) = delete;
  CatalogFile& operator=(const CatalogFile&) = delete;

  // Opens catalog folder + name for reading ("rb"). False leaves it closed.
  bool OpenExisting(const char* name);
  // Creates or truncates catalog folder + name ("w+b"). False leaves it closed.
  bool Create(const char* name);

  // Reads exactly `size` bytes at the current position.
  // Ok; NotReady when not open; ReadFailed when fewer bytes could be read.
  [[nodiscard]] Result ReadBlock(void* buffer, std::uint32_t size);
  // Moves to the end and writes exactly `size` bytes.
  // Ok; NotReady when not open, opened by OpenExisting, no buffer or size 0;
  // WriteFailed when the seek fails or fewer bytes were written.
  [[nodiscard]] Result AppendBlock(const void* buffer, std::uint32_t size);
  void Close();

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::unique_ptr<platform::BlockFile> file_;
  bool writable_ = false;
};

}  // namespace quorvan
