#pragma once
// Reads members of a ZIP archive held in memory (the container of DOCX, ODT,
// XLSX and ODS documents). Open reads the central directory; Extract returns
// one member's bytes, stored or deflated (zlib raw inflate), with its CRC-32
// checked. Every offset and size is checked against the archive; a member's
// declared size and the bytes it really inflates to are both held to the
// caller's ceiling, so a small archive cannot make the reader allocate without
// limit. ZIP64, spanned archives, encrypted members and methods other than
// stored and deflate are refused with a KitStep::ZipUnsupported error.
// Borrows the archive bytes, which must outlive the reader. Not shared
// between threads while Open runs; after it, const members are safe to call
// from several threads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"

namespace quorvan::kits {

struct ZipEntry {
  std::string name;  // as stored (the kits' formats use UTF-8 names)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflate
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint32_t localHeaderOffset = 0;
};

class ZipReader {
 public:
  static constexpr std::uint64_t kDefaultMemberCeiling = 256ull << 20;  // 256 MiB

  explicit ZipReader(Bytes archive, std::uint64_t memberCeiling = kDefaultMemberCeiling)
      : archive_(archive), ceiling_(memberCeiling) {}

  // True when the bytes begin like a ZIP archive (a local header, or the end
  // record of an empty one). A cheap test for format detection.
  static bool LooksLikeZip(Bytes bytes);

  // Reads the end record and the central directory. Fails on any record that
  // does not lie inside the archive or does not carry its signature.
  KitError Open();

  const std::vector<ZipEntry>& Entries() const { return entries_; }
  // The first member of that exact name, or nullptr.
  const ZipEntry* Find(std::string_view name) const;

  // The member's bytes into out (replaced). Fails, with out cleared, when the
  // member lies outside the archive, exceeds the ceiling (declared or actual),
  // inflates to another size than declared, or fails its CRC-32.
  KitError Extract(const ZipEntry& entry, std::string& out) const;
  // Extract by name; KitStep::ZipMemberMissing when there is no such member.
  KitError Extract(std::string_view name, std::string& out) const;

 private:
  KitError Inflate(Bytes compressed, std::uint32_t expected, std::string& out) const;

  Bytes archive_;
  std::uint64_t ceiling_;
  std::vector<ZipEntry> entries_;
};

}  // namespace quorvan::kits
