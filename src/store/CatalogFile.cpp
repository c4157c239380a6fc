/*
 * Opens one file of the catalog folder, either for reading or freshly created for writing, then
 * reads or appends whole blocks; a flag records whether appends are allowed.
 */
#include "store/CatalogFile.h"

#include <utility>

namespace quorvan {

CatalogFile::CatalogFile(std::string folder) : folder_(std::move(folder)) {}

CatalogFile::~CatalogFile() { Close(); }

bool CatalogFile::OpenExisting(const char* name) {
  // Closing first means a failed open leaves the object closed rather than still on its earlier
  // file.
  Close();
  if (name == nullptr) return false;
  file_ = platform::Files().OpenForReading(folder_ + name);
  // Read-only, so AppendBlock answers NotReady for this file.
  writable_ = false;
  return file_ != nullptr;
}

bool CatalogFile::Create(const char* name) {
  Close();
  if (name == nullptr) return false;
  file_ = platform::Files().Create(folder_ + name);
  writable_ = file_ != nullptr;
  return file_ != nullptr;
}

Result CatalogFile::ReadBlock(void* buffer, std::uint32_t size) {
  if (file_ == nullptr) return result::NotReady;
  // A zero-size read succeeds with no buffer and without touching the file.
  if (size == 0) return result::Ok;
  if (buffer == nullptr) return result::ReadFailed;
  return file_->Read(buffer, size) ? result::Ok : result::ReadFailed;
}

Result CatalogFile::AppendBlock(const void* buffer, std::uint32_t size) {
  if (file_ == nullptr || !writable_ || buffer == nullptr || size == 0) return result::NotReady;
  return file_->Append(buffer, size) ? result::Ok : result::WriteFailed;
}

void CatalogFile::Close() {
  file_.reset();
  writable_ = false;
}

}  // namespace quorvan
