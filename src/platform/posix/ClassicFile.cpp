#include "platform/ClassicFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace quorvan::platform {

std::uint32_t OpenClassicFile(const std::string& windowsPath, int* errorNumber) {
  const int fd = ::open(NativePath(windowsPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errorNumber != nullptr) *errorNumber = errno;
    return kNoClassicFile;
  }
  return static_cast<std::uint32_t>(fd);
}

long long ReadClassicFile(std::uint32_t handle, void* buffer, std::size_t size) {
  if (handle > 0x7FFFFFFFu) return -1;
  // An interrupted read fails rather than starts again: a read is only
  // interrupted to end it (platform/CallInterrupter.h).
  return ::read(static_cast<int>(handle), buffer, size);
}

void CloseClassicFile(std::uint32_t handle) {
  if (handle <= 0x7FFFFFFFu) ::close(static_cast<int>(handle));
}

}  // namespace quorvan::platform
