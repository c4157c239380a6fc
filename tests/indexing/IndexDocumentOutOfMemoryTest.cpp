/*
 * Tests that an allocation failure while indexing the pending document gives that document up: no
 * word count, no word-index records, the filter closed once, the partial excerpt kept. Each test
 * then indexes a second document with allocations working again and expects it to succeed.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/FailingAllocation.h"
#include "indexing/EngineWithChunkFilter.h"

#include "common/FailingAllocation.inc"

namespace quorvan {
namespace {

using IndexDocumentOutOfMemoryTest = test::EngineWithChunkFilter;

TEST_F(IndexDocumentOutOfMemoryTest, NoDictionaryBlockGivesTheDocumentUp) {
  FileMapRecord* record = Register("alpha beta");
  std::int32_t indexed;
  {
    // Inside this scope allocations from the given size on fail, so the document's first word
    // cannot get a dictionary block. Only "alpha " reaches the excerpt before the failure.
    test::FailAllocationsFrom failing(sizeof(DictWordsBlock));
    indexed = core_.IndexDocument();
  }
  EXPECT_EQ(indexed, 0);
  EXPECT_EQ(record->wordCount, 0u);
  EXPECT_STREQ(record->excerpt, "alpha ") << "the excerpt built so far stays";
  EXPECT_EQ(filter_->closes, 1);
  EXPECT_EQ(core_.wordIndex()->recordCount(), 0u);

  FileMapRecord* next = Register("alpha beta");
  EXPECT_EQ(core_.IndexDocument(), 1);
  EXPECT_EQ(next->wordCount, 2u);
  EXPECT_EQ(core_.wordIndex()->recordCount(), 2u);
}

TEST_F(IndexDocumentOutOfMemoryTest, ScannerBufferThatCannotGrowGivesTheDocumentUp) {
  Register("warm");  // makes the dictionary's first blocks
  ASSERT_EQ(core_.IndexDocument(), 1);
  // A 40000-byte token needs the scanner's buffer doubled twice, to 65536 bytes.
  FileMapRecord* record = Register("lead " + std::string(40000, 'x') + " tail");
  std::int32_t indexed;
  {
    // The 40000-byte token grows the buffer from 16384 to 32768 and then to 65536 bytes. A
    // 60000-byte threshold lets the first doubling succeed and fails the second, after "lead"
    // already has its dictionary entry.
    test::FailAllocationsFrom failing(60000);
    indexed = core_.IndexDocument();
  }
  EXPECT_EQ(indexed, 0);
  EXPECT_EQ(record->wordCount, 0u);
  EXPECT_STREQ(record->excerpt, "lead ");
  EXPECT_EQ(filter_->closes, 2);
  EXPECT_EQ(core_.wordIndex()->recordCount(), 1u) << "nothing written for the given-up document";
  DictEntry* lead = core_.dictionary()->FindOrInsert("lead", HashWord("lead"), false);
  ASSERT_NE(lead, nullptr) << "entries made before the failure stay";
  EXPECT_EQ(lead->occurrenceCount, 1u);

  // With memory back, the same scanner indexes the next document from its start.
  FileMapRecord* next = Register("lead " + std::string(40000, 'x') + " tail");
  EXPECT_EQ(core_.IndexDocument(), 1);
  EXPECT_EQ(next->wordCount, 3u);
}

}  // namespace
}  // namespace quorvan
