/*
 * Windows path helpers: paths stay as given, drives come from the system and cannot be remapped,
 * and there is no prefix folder.
 */
#include "platform/Paths.h"

#include <windows.h>

namespace quorvan::platform {

std::string NativePath(const std::string& windowsPath) { return windowsPath; }

std::vector<DriveMapping> ListDrives() {
  std::vector<DriveMapping> drives;
  const DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    const char letter = static_cast<char>('a' + i);
    drives.push_back(DriveMapping{letter, std::string(1, static_cast<char>('A' + i)) + ":\\"});
  }
  return drives;
}

Status MapDrive(char, const std::string&) {
  return Status::Error("drives are mapped by the system on Windows");
}

std::string PrefixFolder() { return std::string(); }

bool SeekFile(std::FILE* file, std::int64_t offset, int origin) {
  return ::_fseeki64(file, offset, origin) == 0;
}

}  // namespace quorvan::platform
