#pragma once
// The one byte-order codec: little-endian fields read from and written to byte
// buffers, whatever the host's order. The catalog files, the word-processor
// kit's blocks, the control's saved state and every binary format the kits
// read store their numbers this way. Free functions; any thread.

#include <cstdint>

namespace quorvan {

// Reads the N-byte little-endian unsigned number at `bytes`.
template <typename T>
inline T LoadLe(const void* bytes) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  T value = 0;
  for (unsigned i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
  return value;
}
inline std::uint16_t LoadLe16(const void* bytes) { return LoadLe<std::uint16_t>(bytes); }
inline std::uint32_t LoadLe32(const void* bytes) { return LoadLe<std::uint32_t>(bytes); }
inline std::uint64_t LoadLe64(const void* bytes) { return LoadLe<std::uint64_t>(bytes); }

// Writes `value` little-endian at `bytes` (sizeof(T) bytes).
template <typename T>
inline void StoreLe(void* bytes, T value) {
  auto* p = static_cast<unsigned char*>(bytes);
  for (unsigned i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline void StoreLe16(void* bytes, std::uint16_t value) { StoreLe(bytes, value); }
inline void StoreLe32(void* bytes, std::uint32_t value) { StoreLe(bytes, value); }

}  // namespace quorvan
