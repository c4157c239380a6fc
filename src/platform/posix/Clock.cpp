/*
 * Time services built on std::chrono: a steady millisecond counter cut to 32 bits, and the system
 * clock given as a Windows file time.
 */
#include "platform/Clock.h"

#include <chrono>

namespace quorvan::platform {

std::uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps after 2^32 ms, about 49.7 days.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint64_t CurrentFileTime() {
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto units =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(now);
  // The Unix epoch itself gives 116444736000000000, and each later second adds 10000000.
  return kUnixEpoch + static_cast<std::uint64_t>(units.count());
}

}  // namespace quorvan::platform
