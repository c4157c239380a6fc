/*
 * Checks that when FileTable::Add cannot allocate the record block or name block it needs, it
 * returns OutOfMemory and changes nothing: no record or block is left behind, and the next
 * successful Add takes the next id in order.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/FailingAllocation.h"
#include "store/FileTable.h"

namespace quorvan {
namespace {

Result AddFailingFrom(FileTable& table, const char* path, std::size_t bytes,
                      FileMapRecord** record) {
  // The guard lives only for this one Add, so Adds made outside the helper allocate normally.
  test::FailAllocationsFrom failing(bytes);
  return table.Add(path, record, nullptr);
}

TEST(FileTableOutOfMemoryTest, NoBlockMeansNoDocument) {
  FileTable table;
  FileMapRecord* record = nullptr;
  EXPECT_EQ(AddFailingFrom(table, "C:\\a", sizeof(FileNamesBlock), &record), result::OutOfMemory);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.RecordBlockCount(), 0u);
  EXPECT_EQ(table.NameBlockCount(), 0u);

  // A full record block and a full name block: each missing block refuses.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(table.Add("C:\\a", nullptr, nullptr), result::Ok);
  EXPECT_EQ(AddFailingFrom(table, "C:\\b", sizeof(FileMapBlock), nullptr), result::OutOfMemory);
  // The 500 earlier paths of "C:\a" take 5 bytes each with their NUL, 2,500 in all; this path of
  // 22,499 characters plus its NUL brings name block 0 to exactly 25,000, and as document 500 it
  // opens record block 1.
  ASSERT_EQ(table.Add(std::string(24999 - 2500, 'n').c_str(), nullptr, nullptr), result::Ok);
  EXPECT_EQ(table.NameBlock(0).used, 25000u);
  EXPECT_EQ(AddFailingFrom(table, "C:\\b", sizeof(FileNamesBlock), nullptr), result::OutOfMemory);
  EXPECT_EQ(table.count(), 501u);
  EXPECT_EQ(table.RecordBlock(1).used, 1u);
  EXPECT_EQ(table.NameBlockCount(), 1u);
  EXPECT_EQ(table.Lookup(501, nullptr), nullptr);
  ASSERT_EQ(table.Add("C:\\b", &record, nullptr), result::Ok);
  EXPECT_EQ(record->documentId, 501u);
}

}  // namespace
}  // namespace quorvan
