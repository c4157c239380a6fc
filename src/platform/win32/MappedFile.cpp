#include "platform/MappedFile.h"

#include <limits>

#include <windows.h>

namespace quorvan::platform {

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& windowsPath, Access access) {
  Close();
  // Readers share reading only; the writer shares writing only, which no
  // reader and no second writer accepts. A sharing conflict is detected
  // before CREATE_ALWAYS truncates, so a refused writer changes nothing.
  // The writer shares deletion too, so that its file can be renamed while it
  // is open; a reader asks for no deletion and still cannot get in.
  openFoundNoFile_ = false;
  const bool write = Writes(access);
  const DWORD share = access == Access::kWrite ? FILE_SHARE_WRITE | FILE_SHARE_DELETE
                      : write                  ? FILE_SHARE_WRITE
                                               : FILE_SHARE_READ;
  HANDLE file = CreateFileA(windowsPath.c_str(),
                            write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, share, nullptr,
                            access == Access::kWrite          ? CREATE_ALWAYS
                            : access == Access::kReadExisting ? OPEN_EXISTING
                                                              : OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    openFoundNoFile_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return false;
  }
  file_ = file;
  access_ = access;
  return true;
}

bool MappedFile::Map(std::uint64_t size) {
  Unmap();
  mapFailure_ = MapFailure::kOther;
  if (file_ == nullptr || size == 0) return false;
  const bool write = Writes(access_);
  if (!write && size > FileSize()) return false;
  // Creating the mapping extends the file to `size` for a writer: this is
  // where a full disk shows.
  HANDLE mapping = CreateFileMappingA(
      static_cast<HANDLE>(file_), nullptr, write ? PAGE_READWRITE : PAGE_READONLY,
      static_cast<DWORD>(size >> 32), static_cast<DWORD>(size), nullptr);
  if (mapping == nullptr) {
    if (GetLastError() == ERROR_DISK_FULL) mapFailure_ = MapFailure::kNoDiskSpace;
    return false;
  }
  // A view beyond SIZE_T (a 32-bit process) has no room, like one that
  // MapViewOfFile cannot place.
  void* view = size > std::numeric_limits<SIZE_T>::max()
                   ? nullptr
                   : MapViewOfFile(mapping, write ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0,
                                   static_cast<SIZE_T>(size));
  if (view == nullptr) {
    const DWORD error = GetLastError();
    if (size > std::numeric_limits<SIZE_T>::max() || error == ERROR_NOT_ENOUGH_MEMORY ||
        error == ERROR_COMMITMENT_LIMIT) {
      mapFailure_ = MapFailure::kNoAddressSpace;
    }
    CloseHandle(mapping);
    return false;
  }
  mapping_ = mapping;
  data_ = static_cast<std::uint8_t*>(view);
  size_ = size;
  mapFailure_ = MapFailure::kNone;
  return true;
}

void MappedFile::Unmap() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  if (mapping_ != nullptr) CloseHandle(static_cast<HANDLE>(mapping_));
  data_ = nullptr;
  mapping_ = nullptr;
  size_ = 0;
}

void MappedFile::Close() {
  Unmap();
  if (file_ != nullptr) CloseHandle(static_cast<HANDLE>(file_));
  file_ = nullptr;
}

bool MappedFile::isOpen() const { return file_ != nullptr; }

std::uint64_t MappedFile::FileSize() const {
  LARGE_INTEGER size;
  if (file_ == nullptr || !GetFileSizeEx(static_cast<HANDLE>(file_), &size) || size.QuadPart < 0)
    return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace quorvan::platform
