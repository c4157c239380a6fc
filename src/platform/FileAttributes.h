#pragma once
// Setting the attribute bits a directory search reports (DirectorySearch.h).
// Windows: SetFileAttributesA. POSIX has no such bits (hidden is a leading
// '.', there are no system entries): returns false.

#include <cstdint>
#include <string>

namespace quorvan::platform {

bool SetFileAttributeFlags(const std::string& windowsPath, std::uint32_t attributes);

}  // namespace quorvan::platform
