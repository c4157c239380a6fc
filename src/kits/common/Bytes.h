#pragma once
// A read-only view of a document's bytes with bounds-checked little-endian
// field reads: every read states the offset and width it needs and fails
// instead of reading past the end. The kits read every binary structure
// (ZIP records, compound-file sectors, Word records) through it. Value type;
// borrows the bytes, which must outlive it; any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/LittleEndian.h"

namespace quorvan::kits {

class Bytes {
 public:
  constexpr Bytes() = default;
  constexpr explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  Bytes(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data), size) {}

  std::size_t Size() const { return data_.size(); }
  const std::uint8_t* Data() const { return data_.data(); }
  std::span<const std::uint8_t> Span() const { return data_; }

  // True when [offset, offset + length) lies inside the bytes; never overflows.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  // The sub-range, or an empty view when it does not lie inside (check Has first).
  Bytes Slice(std::uint64_t offset, std::uint64_t length) const {
    if (!Has(offset, length)) return Bytes();
    return Bytes(data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
  }

  // Little-endian fields; false (value untouched) when out of range.
  bool U8(std::uint64_t offset, std::uint8_t& value) const { return Read(offset, value); }
  bool U16(std::uint64_t offset, std::uint16_t& value) const { return Read(offset, value); }
  bool U32(std::uint64_t offset, std::uint32_t& value) const { return Read(offset, value); }
  bool U64(std::uint64_t offset, std::uint64_t& value) const { return Read(offset, value); }

  bool StartsWith(std::string_view prefix, std::uint64_t offset = 0) const {
    if (!Has(offset, prefix.size())) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (data_[offset + i] != static_cast<std::uint8_t>(prefix[i])) return false;
    }
    return true;
  }

 private:
  template <typename T>
  bool Read(std::uint64_t offset, T& value) const {
    if (!Has(offset, sizeof(T))) return false;
    value = LoadLe<T>(data_.data() + offset);
    return true;
  }

  std::span<const std::uint8_t> data_;
};

}  // namespace quorvan::kits
