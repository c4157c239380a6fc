/*
 * Reads the millisecond tick count and the current UTC time as a 64-bit FILETIME.
 */
#include "platform/Clock.h"

#include <windows.h>

namespace quorvan::platform {

std::uint32_t TickCount() { return GetTickCount(); }

std::uint64_t CurrentFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace quorvan::platform
