/*
 * Runs Dictionary insertions while a FailAllocationsFrom guard makes allocations fail, from the
 * given size, for as long as it lives. Each failed insertion returns null and leaves the blocks,
 * used counts and buckets as they were. The same word inserts normally once the guard is gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/FailingAllocation.h"
#include "store/Dictionary.h"

#include "common/FailingAllocation.inc"

namespace quorvan {
namespace {

DictEntry* Insert(Dictionary& dictionary, const std::string& word) {
  return dictionary.FindOrInsert(word.c_str(), HashWord(word.c_str()), true);
}

DictEntry* InsertFailingFrom(Dictionary& dictionary, const std::string& word, std::size_t bytes) {
  // The guard fails allocations only until this helper returns.
  test::FailAllocationsFrom failing(bytes);
  return Insert(dictionary, word);
}

TEST(DictionaryOutOfMemoryTest, NoBlockMeansNoEntry) {
  Dictionary dictionary;
  // The first word needs both a root block and a word block. With the word block refused, neither
  // block is kept.
  EXPECT_EQ(InsertFailingFrom(dictionary, "first", sizeof(DictWordsBlock)), nullptr);
  EXPECT_EQ(dictionary.RootBlockCount(), 0u);
  EXPECT_EQ(dictionary.WordBlockCount(), 0u);
  EXPECT_TRUE(dictionary.Bucket(HashWord("first")).empty());
  ASSERT_NE(Insert(dictionary, "first"), nullptr);

  // Block 0 is full: the next word needs a word block that cannot be had; the
  // root block has room but takes no entry.
  ASSERT_NE(Insert(dictionary, std::string(99993, 'f')), nullptr);
  // "first" takes 6 bytes and the long word 99,994, so block 0 is full at 100,000. "second" needs
  // a new word block, and the root block's used stays 2.
  EXPECT_EQ(InsertFailingFrom(dictionary, "second", sizeof(DictWordsBlock)), nullptr);
  EXPECT_EQ(dictionary.RootBlock(0).used, 2u);
  EXPECT_EQ(dictionary.WordBlockCount(), 1u);
  EXPECT_EQ(dictionary.WordBlock(0).used, 100000u);
  EXPECT_TRUE(dictionary.Bucket(HashWord("second")).empty());
}

TEST(DictionaryOutOfMemoryTest, AFullRootBlockWithoutASuccessorTakesNoText) {
  Dictionary dictionary;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_NE(Insert(dictionary, std::string("w").append(std::to_string(i))), nullptr);
  }
  const std::uint32_t wordsUsed = dictionary.WordBlock(0).used;
  // 10,000 entries fill root block 0, so "extra" needs a second root block. When that block cannot
  // be had, no text has been stored either.
  EXPECT_EQ(InsertFailingFrom(dictionary, "extra", sizeof(DictRootBlock)), nullptr);
  EXPECT_EQ(dictionary.RootBlockCount(), 1u);
  EXPECT_EQ(dictionary.WordBlock(0).used, wordsUsed);
  EXPECT_NE(Insert(dictionary, "extra"), nullptr);
}

TEST(DictionaryOutOfMemoryTest, AFailedBucketGrowthIsCaughtAndAddsNothing) {
  Dictionary dictionary;
  ASSERT_NE(Insert(dictionary, "a"), nullptr);  // both blocks exist now
  // "b" goes to an empty bucket, whose list must allocate.
  EXPECT_EQ(InsertFailingFrom(dictionary, "b", 1), nullptr);
  EXPECT_EQ(dictionary.RootBlock(0).used, 1u);
  EXPECT_EQ(dictionary.WordBlock(0).used, 2u);
  EXPECT_TRUE(dictionary.Bucket(HashWord("b")).empty());
}

}  // namespace
}  // namespace quorvan
