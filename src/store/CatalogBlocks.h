#pragma once
// Block handling shared by the dictionary and the file table. Both keep lists
// of fixed-size blocks { u32 used; payload } that are also their unit of file
// input and output, and both pack NUL-terminated texts into text blocks
// addressed by a global offset (block number x capacity + position).
//
// Everything read from a catalog file is outside input, so this is where it is
// bounded: a loaded used field is clamped to the block's capacity, and a text
// exists only when it starts inside its block's used area and its NUL lies
// inside that area too. New texts are placed at a block's used mark, so they
// can never overwrite a text that resolves.
//
// Nothing here throws: blocks come from new (std::nothrow) and list growth
// catches std::bad_alloc.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/Result.h"
#include "store/BlockFreeSpace.h"
#include "store/CatalogFile.h"

namespace quorvan::store_detail {

template <class Block>
using BlockList = std::vector<std::unique_ptr<Block>>;

// A zero-filled block, or null when no memory can be had. Zero filling keeps
// the bytes beyond used (stored with the block) free of stale memory.
template <class Block>
std::unique_ptr<Block> NewBlock() {
  return std::unique_ptr<Block>(new (std::nothrow) Block());
}

// Makes sure one more element can be appended without allocating.
template <class T>
bool ReserveOneMore(std::vector<T>& list) {
  if (list.size() < list.capacity()) return true;
  try {
    list.reserve(list.empty() ? 4 : list.size() * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Text blocks addressable by a u32 global offset, every position of the last
// one included and 0xFFFFFFFF (the "no text" mark) left out.
template <class Block>
inline constexpr std::size_t kMaxTextBlocks = 0xFFFFFFFFu / Block::kCapacity;

// The text at `position` of a text block, or null when it does not start
// and end inside the block's used part.
template <class Block>
const char* TextInBlock(const Block& block, std::uint32_t position) {
  const std::uint32_t used = std::min(block.used, Block::kCapacity);
  if (position >= used) return nullptr;
  const char* text = block.text + position;
  return std::memchr(text, 0, used - position) != nullptr ? text : nullptr;
}

// The text at a global offset, or null when it does not resolve.
template <class Block>
const char* ResolveText(const BlockList<Block>& blocks, std::uint32_t offset) {
  const std::size_t index = offset / Block::kCapacity;
  if (index >= blocks.size()) return nullptr;
  return TextInBlock(*blocks[index], offset % Block::kCapacity);
}

// The first block with room for `length` bytes and a NUL (used <= capacity - 1
// - length); blocks.size() when a new block must be appended.
template <class Block>
std::size_t FirstFit(const BlockList<Block>& blocks, std::size_t length) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i]->used + length < Block::kCapacity) return i;
  }
  return blocks.size();
}

// Makes `free` describe `blocks` as they are (after a load); it gives itself
// up when its memory cannot be had.
template <class Block>
void RebuildFreeSpace(const BlockList<Block>& blocks, BlockFreeSpace& free) {
  free.Clear();
  for (const std::unique_ptr<Block>& block : blocks) {
    if (!free.ReserveOneMore()) return;
    free.Append(Block::kCapacity - std::min(block->used, Block::kCapacity));
  }
}

// Where a text goes: an existing block (the first with room, found through
// `free` when it is usable, else by a scan), or a new one to append on Commit.
// Prepare does all that can fail; Commit cannot fail. `free` must describe
// `blocks` (RebuildFreeSpace, then only changes made through Commit).
template <class Block>
class TextPlacement {
 public:
  bool Prepare(const BlockList<Block>& blocks, BlockFreeSpace& free, std::size_t length) {
    if (length >= Block::kCapacity) return false;
    if (free.usable()) {
      const std::size_t first = free.FirstWithRoom(static_cast<std::uint32_t>(length + 1));
      index_ = first == BlockFreeSpace::kNone ? blocks.size() : first;
    } else {
      index_ = FirstFit(blocks, length);
    }
    if (index_ < blocks.size()) return true;
    if (index_ >= kMaxTextBlocks<Block>) return false;
    fresh_ = NewBlock<Block>();
    if (fresh_ == nullptr) return false;
    free.ReserveOneMore();  // without room the index gives itself up: scans serve then
    return true;
  }
  // Needs ReserveOneMore(blocks) to have succeeded when a block is appended.
  bool NeedsNewBlock() const { return fresh_ != nullptr; }

  // Copies the text and its NUL; returns its global offset.
  std::uint32_t Commit(BlockList<Block>& blocks, BlockFreeSpace& free, const char* text,
                       std::size_t length, const char** stored) {
    if (fresh_) {
      blocks.push_back(std::move(fresh_));
      free.Append(Block::kCapacity);
    }
    Block& block = *blocks[index_];
    char* target = block.text + block.used;
    std::memcpy(target, text, length + 1);
    const auto offset = static_cast<std::uint32_t>(index_ * Block::kCapacity + block.used);
    block.used += static_cast<std::uint32_t>(length + 1);
    free.Set(index_, Block::kCapacity - block.used);
    if (stored) *stored = target;
    return offset;
  }

 private:
  std::size_t index_ = 0;
  std::unique_ptr<Block> fresh_;
};

// Appends blocks read from file `name` of catalog folder `folder` until a read fails or
// `maxBlocks` is reached. The block of the failed read stays, zero-filled, so
// a complete load ends in one empty block. Missing or short files are no error.
template <class Block>
void LoadBlocks(const std::string& folder, const char* name, BlockList<Block>& blocks,
                std::size_t maxBlocks) {
  CatalogFile file(folder);
  file.OpenExisting(name);
  while (blocks.size() < maxBlocks) {
    std::unique_ptr<Block> block = NewBlock<Block>();
    if (!block || !ReserveOneMore(blocks)) return;
    Block* target = block.get();
    blocks.push_back(std::move(block));
    if (file.ReadBlock(target, sizeof(Block)) != result::Ok) {
      std::memset(static_cast<void*>(target), 0, sizeof(Block));
      return;
    }
    target->used = std::min(target->used, Block::kCapacity);
  }
}

// Which empty blocks a save leaves out. Entries and records are reached by
// position inside the used part only, so any empty block may go; but a text
// list's later blocks are addressed by block number, so an empty block before
// a non-empty one must be stored to keep their offsets.
enum class EmptyBlocks { LeaveOut, KeepInner };

// Creates catalog file `name` and appends the blocks whole, in list order.
// Ok; NotReady when the file cannot be created (even with nothing to write);
// otherwise the first failed append. Every block is attempted.
template <class Block>
[[nodiscard]] Result SaveBlocks(CatalogFile& file, const std::string& name,
                                const BlockList<Block>& blocks, EmptyBlocks empties) {
  Result outcome = file.Create(name.c_str()) ? result::Ok : result::NotReady;
  std::size_t end = blocks.size();
  while (end > 0 && blocks[end - 1]->used == 0) --end;
  for (std::size_t i = 0; i < end; ++i) {
    if (blocks[i]->used == 0 && empties == EmptyBlocks::LeaveOut) continue;
    const Result r = file.AppendBlock(blocks[i].get(), sizeof(Block));
    if (outcome == result::Ok) outcome = r;
  }
  return outcome;
}

// Saves a store's two files into catalog folder `folder`, each through its
// own CatalogFile, under their names followed by `suffix`: the first failure
// of the first file, else of the second.
template <class FirstBlock, class SecondBlock>
[[nodiscard]] Result SaveFilePair(const std::string& folder, const char* suffix,
                                  const char* firstName, const BlockList<FirstBlock>& firstBlocks,
                                  EmptyBlocks firstEmpties, const char* secondName,
                                  const BlockList<SecondBlock>& secondBlocks,
                                  EmptyBlocks secondEmpties) {
  CatalogFile firstFile(folder);
  CatalogFile secondFile(folder);
  const Result first =
      SaveBlocks(firstFile, std::string(firstName) + suffix, firstBlocks, firstEmpties);
  const Result second =
      SaveBlocks(secondFile, std::string(secondName) + suffix, secondBlocks, secondEmpties);
  return first != result::Ok ? first : second;
}

}  // namespace quorvan::store_detail
