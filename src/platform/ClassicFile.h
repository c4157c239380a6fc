#pragma once
// A document file opened for reading the classic way: named by a 32-bit
// handle that fits the word-processor protocol's parameter block, with the
// system's error number when it cannot be opened.
//
// Windows: OpenFile (OF_READ) and the error code of its OFSTRUCT; a path too
// long for that call's buffer (more than 127 characters) is opened with
// CreateFileA and GetLastError instead, so every path of up to 259
// characters opens. POSIX: open() on NativePath and errno.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvan::platform {

// Returned for a file that could not be opened.
inline constexpr std::uint32_t kNoClassicFile = 0xFFFFFFFFu;

// Opens `windowsPath` for reading. On failure returns kNoClassicFile and sets
// *errorNumber (when given) to the system's error number (2: not found).
std::uint32_t OpenClassicFile(const std::string& windowsPath, int* errorNumber);

// Reads up to `size` bytes; the count read, 0 at the end, -1 on an error.
long long ReadClassicFile(std::uint32_t handle, void* buffer, std::size_t size);

void CloseClassicFile(std::uint32_t handle);

}  // namespace quorvan::platform
