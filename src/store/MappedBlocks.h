#pragma once
// A catalog block file opened for searching: mapped read-only through the file
// system seam and read in place, never copied. The bounds that LoadBlocks
// (store/CatalogBlocks.h) applies once at load are applied here at each
// access instead, so a search reads the same blocks a load would have given:
// whole blocks only (a trailing partial block does not exist), at most
// `maxBlocks` of them, each block's `used` clamped to its capacity, a text
// only when it starts and ends (its NUL) inside its block's used part.
//
// Blocks are plain structures of u32 fields and bytes, and every block size
// is a multiple of 4, so each block of a mapping (page-aligned) is aligned.
//
// Thread notes: read-only after Open; any number of threads may read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "store/CatalogBlocks.h"

namespace quorvan::store_detail {

template <class Block>
class MappedBlocks {
 public:
  static_assert(sizeof(Block) % 4 == 0);

  // Maps the file at `windowsPath` (a missing or empty file has no blocks,
  // and nothing is created). False when the file exists but cannot be opened
  // or mapped; the caller then reads a copy the usual way.
  bool Open(const std::string& windowsPath, std::size_t maxBlocks) {
    Close();
    file_ = platform::Files().NewMappedFile();
    if (!file_) return false;
    if (!file_->Open(windowsPath, platform::MappedFile::Access::kReadExisting)) {
      const bool missing = file_->openFoundNoFile();
      Close();
      return missing;
    }
    const std::uint64_t size = file_->FileSize();
    if (size == 0) return true;
    if (!file_->Map(size)) {
      Close();
      return false;
    }
    data_ = file_->data();
    count_ = static_cast<std::size_t>(std::min<std::uint64_t>(size / sizeof(Block), maxBlocks));
    return true;
  }
  void Close() {
    file_.reset();
    data_ = nullptr;
    count_ = 0;
  }

  std::size_t size() const { return count_; }
  const Block& block(std::size_t i) const {
    return *reinterpret_cast<const Block*>(data_ + i * sizeof(Block));
  }
  std::uint32_t used(std::size_t i) const { return std::min(block(i).used, Block::kCapacity); }

  // The text at a global offset (text blocks only), or null as ResolveText.
  const char* Text(std::uint32_t offset) const {
    const std::size_t index = offset / Block::kCapacity;
    if (index >= count_) return nullptr;
    return TextInBlock(block(index), offset % Block::kCapacity);
  }

 private:
  std::unique_ptr<platform::MappedFile> file_;
  const std::uint8_t* data_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace quorvan::store_detail
