#include "platform/FileOps.h"

#include <windows.h>

namespace quorvan::platform {

bool RenameOver(const std::string& fromWindowsPath, const std::string& toWindowsPath) {
  // A reader that has `to` open (a search starting at this moment) refuses the
  // replacement until it lets go; wait for it a little.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExA(fromWindowsPath.c_str(), toWindowsPath.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
        error != ERROR_LOCK_VIOLATION) {
      return false;
    }
    Sleep(20);
  }
  return false;
}

bool RemoveFile(const std::string& windowsPath) { return DeleteFileA(windowsPath.c_str()) != 0; }

bool IdentityOf(const std::string& windowsPath, FileIdentity* identity) {
  if (identity == nullptr) return false;
  // No access is asked for: reading the identity must work on any file or
  // folder the walk can list. Backup semantics opens folders.
  HANDLE handle =
      CreateFileA(windowsPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!ok) return false;
  identity->device = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IsOnKernelFileSystem(const std::string&) { return false; }

}  // namespace quorvan::platform
