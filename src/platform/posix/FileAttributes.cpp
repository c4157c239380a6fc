/*
 * On POSIX, setting attribute flags fails for any path.
 */
#include "platform/FileAttributes.h"

namespace quorvan::platform {

bool SetFileAttributeFlags(const std::string&, std::uint32_t) { return false; }

}  // namespace quorvan::platform
