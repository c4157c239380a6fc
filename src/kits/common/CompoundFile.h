#pragma once
// Reads streams of a compound file (the storage container of Word 97-2003
// documents and of binary workbooks) held in memory: the header, the FAT with its DIFAT extension,
// the directory and the mini stream. Every sector number is checked against
// the file, every chain is followed at most once around (a chain that loops
// or runs longer than its stream needs is refused), and a stream is never
// read past the sectors its chain really holds. Only the root storage's own
// streams are looked up: the streams of embedded objects are not the
// document's. Borrows the file bytes, which must outlive the reader. One
// reader per thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kits/common/Bytes.h"
#include "kits/common/KitError.h"

namespace quorvan::kits {

class CompoundFile {
 public:
  explicit CompoundFile(Bytes file) : file_(file) {}

  static bool LooksLikeCompoundFile(Bytes bytes) {
    return bytes.StartsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  }

  // Reads the header, the FAT, the directory and the mini FAT.
  KitError Open();

  // True when the root storage holds a stream of that name (ASCII names).
  bool HasStream(std::string_view name) const;
  // The whole stream into out; KitStep::CfbStreamMissing when there is none.
  KitError ReadStream(std::string_view name, std::string& out) const;

 private:
  struct Entry {
    std::u16string name;
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };

  // The sectors of the chain from start, checked: each below validSectors,
  // none twice. wanted > 0: exactly that many (a shorter chain fails);
  // wanted == 0: up to the end-of-chain mark.
  KitError Chain(const std::vector<std::uint32_t>& fat, std::uint32_t start,
                 std::uint64_t validSectors, std::uint64_t wanted,
                 std::vector<std::uint32_t>& sectors) const;
  // Bytes of a chain of regular sectors (FAT) or of mini sectors (mini FAT,
  // inside the mini stream), cut to size; size 0 reads the whole chain.
  KitError ReadChain(std::uint32_t start, std::uint64_t size, std::string& out) const;
  KitError ReadMiniChain(std::uint32_t start, std::uint64_t size, std::string& out) const;
  const Entry* FindInRoot(std::string_view name) const;

  Bytes file_;
  std::uint32_t sectorSize_ = 512;
  std::uint64_t sectorCount_ = 0;  // whole sectors after the header
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> miniFat_;
  std::vector<Entry> entries_;
  std::string miniStream_;
};

}  // namespace quorvan::kits
