#include "platform/FileOps.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace quorvan::platform {

bool RenameOver(const std::string& fromWindowsPath, const std::string& toWindowsPath) {
  return std::rename(NativePath(fromWindowsPath).c_str(), NativePath(toWindowsPath).c_str()) == 0;
}

bool RemoveFile(const std::string& windowsPath) {
  return ::unlink(NativePath(windowsPath).c_str()) == 0;
}

bool IdentityOf(const std::string& windowsPath, FileIdentity* identity) {
  struct stat st;
  if (identity == nullptr || ::stat(NativePath(windowsPath).c_str(), &st) != 0) return false;
  identity->device = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

}  // namespace quorvan::platform
