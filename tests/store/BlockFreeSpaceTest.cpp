/*
 * Checks BlockFreeSpace against a plain scan. A seeded random mix of appended blocks, shrinking
 * free counts and look-ups must always agree with the first block a scan finds. The second test
 * places texts into ten-byte blocks through TextPlacement. It expects the same offsets whether the
 * free-space index is kept or given up after rebuilding it from loaded blocks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "store/BlockFreeSpace.h"
#include "store/CatalogBlocks.h"

namespace quorvan::store_detail {
namespace {

// The answer the index must give: the first block with room, by a scan.
std::size_t ScanFirst(const std::vector<std::uint32_t>& free, std::uint32_t room) {
  for (std::size_t i = 0; i < free.size(); ++i) {
    if (free[i] >= room) return i;
  }
  return BlockFreeSpace::kNone;
}

TEST(BlockFreeSpaceTest, FindsTheBlockAScanFindsThroughAppendsAndShrinkingBlocks) {
  // The fixed seed makes any failing step reproducible.
  std::mt19937 random(7);
  BlockFreeSpace index;
  std::vector<std::uint32_t> free;
  EXPECT_EQ(index.FirstWithRoom(1), BlockFreeSpace::kNone);
  for (int step = 0; step < 20000; ++step) {
    const std::uint32_t choice = random() % 10;
    // About one step in ten appends a block, and a step always appends while there are none yet.
    if (choice == 0 || free.empty()) {
      const std::uint32_t room = random() % 1001;
      ASSERT_TRUE(index.ReserveOneMore());
      index.Append(room);
      free.push_back(room);
    } else if (choice < 6) {
      const std::size_t block = random() % free.size();
      // Free space only shrinks, by a random amount from 0 to the whole. A block at zero stays at
      // zero.
      free[block] -= free[block] == 0 ? 0 : random() % (free[block] + 1);
      index.Set(block, free[block]);
    } else {
      // Requests run from 1 to 1000 bytes, so no zero-byte request is checked.
      const std::uint32_t room = 1 + random() % 1000;
      ASSERT_EQ(index.FirstWithRoom(room), ScanFirst(free, room)) << "step " << step;
    }
  }
  // A given-up index reports itself unusable and refuses reservations until Clear makes it empty
  // and usable again.
  index.GiveUp();
  EXPECT_FALSE(index.usable());
  EXPECT_FALSE(index.ReserveOneMore());
  index.Clear();
  EXPECT_TRUE(index.usable());
  EXPECT_EQ(index.FirstWithRoom(1), BlockFreeSpace::kNone);
}

constexpr std::uint32_t kNoOffset = 0xFFFFFFFFu;  // a refused text

struct TinyBlock {
  // With ten-byte blocks, an offset reads as block × 10 plus the position in the block.
  static constexpr std::uint32_t kCapacity = 10;
  std::uint32_t used;
  char text[kCapacity];
};

// Places texts of the given lengths; returns their offsets.
std::vector<std::uint32_t> Place(BlockList<TinyBlock>& blocks, BlockFreeSpace& free,
                                 const std::vector<std::size_t>& lengths) {
  std::vector<std::uint32_t> offsets;
  for (std::size_t length : lengths) {
    const std::string text(length, 'x');
    TextPlacement<TinyBlock> placement;
    if (!placement.Prepare(blocks, free, length)) {
      offsets.push_back(kNoOffset);
      continue;
    }
    // When the placement needs a new block, room for it is reserved ahead of Commit.
    if (placement.NeedsNewBlock()) blocks.reserve(blocks.size() + 1);
    offsets.push_back(placement.Commit(blocks, free, text.c_str(), length, nullptr));
  }
  return offsets;
}

TEST(BlockFreeSpaceTest, PlacementIsTheSameWithTheIndexGivenUpAfterALoad) {
  // Loaded blocks (used 9, 3, 10, 0) and then texts of mixed lengths: each
  // goes to the first block with room for it and its NUL, or a new block.
  const std::uint32_t loadedUsed[] = {9, 3, 10, 0};
  const std::vector<std::size_t> lengths = {5, 0, 6, 1, 9, 10, 2, 3, 0, 4, 8};
  // Tracing the first three: 5 bytes plus NUL does not fit block 0 (1 free) but fits block 1 at 3,
  // giving 13. The empty word's NUL takes block 0's last byte, giving 9. Then 6+1 fits neither
  // block 1 (now 1 free) nor full block 2, so it goes to block 3 at 30. A length of 10 needs 11
  // bytes and is refused.
  const std::vector<std::uint32_t> expected = {13, 9, 30, 37, 40, kNoOffset, 50, 53, 19, 60, 70};
  for (const bool givenUp : {false, true}) {
    BlockList<TinyBlock> blocks;
    for (std::uint32_t used : loadedUsed) {
      blocks.push_back(NewBlock<TinyBlock>());
      blocks.back()->used = used;
    }
    BlockFreeSpace free;
    // The index is rebuilt from the loaded used fields before any placement.
    RebuildFreeSpace(blocks, free);
    if (givenUp) free.GiveUp();
    EXPECT_EQ(Place(blocks, free, lengths), expected) << "index given up: " << givenUp;
  }
}

}  // namespace
}  // namespace quorvan::store_detail
