#include "platform/Paths.h"

namespace quorvan::platform {

// fopen on the mapped native path; a null mode yields null.
std::FILE* OpenFile(const std::string& windowsPath, const char* mode) {
  if (mode == nullptr) return nullptr;
  return std::fopen(NativePath(windowsPath).c_str(), mode);
}

}  // namespace quorvan::platform
