/*
 * Keeps at most one file of the catalog folder open, either opened read-only or created writable;
 * the folder comes from the settings once, at construction. Blocks are read in sequence from the
 * current position or appended at the end, and every open closes the previous file first.
 */
#include "settings/CatalogFile.h"

#include "platform/Paths.h"
#include "settings/SettingsFile.h"

namespace quorvan {

CatalogFile::CatalogFile()
    : settingsPath_(SettingsFile::GetSettingsPath()),
      folder_(SettingsFile::GetCatalogFolder(settingsPath_)) {}

CatalogFile::~CatalogFile() { Close(); }

bool CatalogFile::OpenExisting(const char* name) {
  Close();
  if (name == nullptr) return false;
  file_ = platform::OpenFile(folder_ + name, "rb");
  writable_ = false;
  return file_ != nullptr;
}

bool CatalogFile::Create(const char* name) {
  Close();
  if (name == nullptr) return false;
  file_ = platform::OpenFile(folder_ + name, "w+b");
  // Only a file opened here is writable, so AppendBlock refuses any file opened by OpenExisting.
  writable_ = file_ != nullptr;
  return file_ != nullptr;
}

Result CatalogFile::ReadBlock(void* buffer, std::uint32_t size) {
  if (file_ == nullptr) return result::NotReady;
  // An empty read succeeds even with a null buffer.
  if (size == 0) return result::Ok;
  if (buffer == nullptr) return result::ReadFailed;
  return std::fread(buffer, 1, size, file_) == size ? result::Ok : result::ReadFailed;
}

Result CatalogFile::AppendBlock(const void* buffer, std::uint32_t size) {
  if (file_ == nullptr || !writable_ || buffer == nullptr || size == 0) return result::NotReady;
  // Seeking to the end before every append keeps a write after reads on this "w+b" stream valid.
  if (std::fseek(file_, 0, SEEK_END) != 0) return result::WriteFailed;
  // Flushed at once, so a write the system refuses (a full disk) is reported
  // here and not lost silently when the file is closed.
  if (std::fwrite(buffer, 1, size, file_) != size || std::fflush(file_) != 0) return result::WriteFailed;
  return result::Ok;
}

// Safe to call repeatedly; the destructor relies on it.
void CatalogFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  writable_ = false;
}

}  // namespace quorvan
