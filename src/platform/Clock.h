#pragma once
// Time services.

#include <cstdint>

namespace quorvan::platform {

// Milliseconds since an arbitrary start, wrapping modulo 2^32 (GetTickCount).
std::uint32_t TickCount();

// The current time in UTC as 100-ns intervals since 1601-01-01 (a file time).
std::uint64_t CurrentFileTime();

}  // namespace quorvan::platform
