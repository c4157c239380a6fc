#pragma once
// An index of the free bytes of a list of text blocks, kept beside the list so
// that first fit ("the first block with room") is found in O(log n) steps
// instead of a scan from the first block, which made placing texts quadratic
// in the number of blocks. It yields exactly the block the scan would, so the
// stored files do not change.
//
// A complete binary tree over the blocks, each inner node holding the largest
// free count below it: the leftmost leaf with at least the asked-for room is
// reached by going left whenever the left subtree has it.
//
// The index is optional: when its memory cannot be had it gives itself up
// (usable() false) and its owner scans the blocks instead, until the next
// Clear. It holds numbers only; its owner tells it every change of a block's
// free bytes. Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace quorvan::store_detail {

class BlockFreeSpace {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  bool usable() const { return usable_; }
  std::size_t size() const { return count_; }

  // Forgets every block; usable again.
  void Clear() {
    std::vector<std::uint32_t>().swap(tree_);
    leaves_ = count_ = 0;
    usable_ = true;
  }

  // Gives the index up: until the next Clear the owner scans instead.
  void GiveUp() {
    std::vector<std::uint32_t>().swap(tree_);
    leaves_ = count_ = 0;
    usable_ = false;
  }

  // Makes sure one more block can be appended without allocating; gives the
  // index up (and returns false) when the memory cannot be had.
  bool ReserveOneMore() {
    if (!usable_) return false;
    if (count_ < leaves_) return true;
    const std::size_t leaves = leaves_ == 0 ? 4 : leaves_ * 2;
    std::vector<std::uint32_t> larger;
    try {
      larger.assign(2 * leaves, 0);
    } catch (const std::exception&) {
      GiveUp();
      return false;
    }
    for (std::size_t i = 0; i < count_; ++i) larger[leaves + i] = tree_[leaves_ + i];
    for (std::size_t node = leaves - 1; node > 0; --node) {
      larger[node] = Max(larger[2 * node], larger[2 * node + 1]);
    }
    tree_.swap(larger);
    leaves_ = leaves;
    return true;
  }

  // Appends a block with `free` bytes; needs ReserveOneMore to have succeeded.
  void Append(std::uint32_t free) {
    if (!usable_) return;
    ++count_;
    Set(count_ - 1, free);
  }

  // Block `index` (below size()) now has `free` bytes.
  void Set(std::size_t index, std::uint32_t free) {
    if (!usable_) return;
    std::size_t node = leaves_ + index;
    tree_[node] = free;
    for (node /= 2; node > 0; node /= 2) {
      const std::uint32_t larger = Max(tree_[2 * node], tree_[2 * node + 1]);
      if (tree_[node] == larger) break;  // nothing above changes either
      tree_[node] = larger;
    }
  }

  // The first block with at least `room` free bytes, or kNone. Only while usable.
  std::size_t FirstWithRoom(std::uint32_t room) const {
    if (count_ == 0 || tree_[1] < room) return kNone;
    std::size_t node = 1;
    while (node < leaves_) {
      node = tree_[2 * node] >= room ? 2 * node : 2 * node + 1;
    }
    return node - leaves_;
  }

 private:
  static std::uint32_t Max(std::uint32_t a, std::uint32_t b) { return a > b ? a : b; }

  // tree_[1] is the root; leaves at [leaves_, 2 * leaves_), unused ones 0.
  std::vector<std::uint32_t> tree_;
  std::size_t leaves_ = 0;
  std::size_t count_ = 0;
  bool usable_ = true;
};

}  // namespace quorvan::store_detail
