/*
 * Sets a file's Windows attribute flags by path and reports whether the system accepted them.
 */
#include "platform/FileAttributes.h"

#include <windows.h>

namespace quorvan::platform {

bool SetFileAttributeFlags(const std::string& windowsPath, std::uint32_t attributes) {
  return SetFileAttributesA(windowsPath.c_str(), attributes) != 0;
}

}  // namespace quorvan::platform
