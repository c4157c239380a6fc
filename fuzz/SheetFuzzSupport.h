#pragma once
// Support for the workbook fuzz targets: ceilings small enough that every
// input runs fast and reaches the ceiling checks, and a stored (uncompressed)
// ZIP built around the fuzzed parts, so that mutations reach the XML readers
// instead of dying at the container's checksums.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kits/sheets/SheetLimits.h"

namespace quorvan::kits {

inline SheetLimits SheetFuzzLimits() {
  SheetLimits limits;
  limits.maxFileBytes = 4u << 20;
  limits.maxMemberBytes = 1u << 20;
  limits.maxPartsBytes = 4u << 20;
  limits.maxCells = 100000;
  limits.maxTextBytes = 1u << 20;
  limits.maxSheets = 64;
  limits.maxXmlDepth = 100;
  return limits;
}

inline std::string StoredZip(const std::vector<std::pair<std::string, std::string_view>>& members) {
  std::string out, directory;
  const auto put16 = [](std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  const auto put32 = [&](std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
  };
  for (const auto& [name, content] : members) {
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(
        0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t size = static_cast<std::uint32_t>(content.size());
    put32(out, 0x04034b50);
    for (unsigned v : {20u, 0u, 0u, 0u, 0u}) put16(out, v);
    put32(out, crc), put32(out, size), put32(out, size);
    put16(out, static_cast<unsigned>(name.size())), put16(out, 0);
    out += name;
    out.append(content.data(), content.size());
    put32(directory, 0x02014b50);
    for (unsigned v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, crc), put32(directory, size), put32(directory, size);
    for (unsigned v : {static_cast<unsigned>(name.size()), 0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, 0), put32(directory, offset);
    directory += name;
  }
  const std::uint32_t start = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0);
  put16(out, static_cast<unsigned>(members.size())),
      put16(out, static_cast<unsigned>(members.size()));
  put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, start);
  put16(out, 0);
  return out;
}

}  // namespace quorvan::kits
