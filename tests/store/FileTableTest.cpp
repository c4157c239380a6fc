/*
 * Tests FileTable, which gives out document ids in order, keeps records in blocks of 500 and
 * NUL-terminated paths in name blocks of 25,000 bytes, and finds both again by id. A record's
 * nameOffset counts across name blocks, so name block 1 starts at 25,000. Save writes whole blocks
 * to catalog/FileMap.bin and FileNames.bin. Load reads them back, clamping used fields and
 * refusing records whose id or path does not check out. LoadForSearching reads the same files in
 * place; each of its Lookups must answer as Load's would, and it refuses Add.
 */
#include "store/FileTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "common/TestEnv.h"
#include "store/BlockBytes.h"

namespace quorvan {
namespace {

using namespace std::string_view_literals;
using test::BlockBytes;
using test::PutText;
using test::PutU32;

// Each saved file holds whole blocks, so its size is a multiple of these.
constexpr std::size_t kRecordBytes = sizeof(FileMapBlock);
constexpr std::size_t kNameBytes = sizeof(FileNamesBlock);

// With the NUL these paths take 18 to 20 bytes for ids below 750, so 750 of them fit in one name
// block.
std::string PathOf(int i) {
  return std::string("C:\\docs\\file").append(std::to_string(i)).append(".txt");
}

// An ASSERT inside a void helper returns only from the helper, so the calling test keeps running
// after a failed Add.
void AddDocuments(FileTable& table, int count) {
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(table.Add(PathOf(i).c_str(), nullptr, nullptr), result::Ok);
}

// Lookup can return a record and still leave the path null, so the two failures give different
// strings.
std::string LookupPath(FileTable& table, std::uint32_t id) {
  const char* path = nullptr;
  if (table.Lookup(id, &path) == nullptr) return "<no record>";
  return path ? path : "<no path>";
}

TEST(FileTableTest, AddGivesIdsInOrderAndStoresThePath) {
  FileTable table;
  FileMapRecord* record = nullptr;
  const char* stored = nullptr;
  ASSERT_EQ(table.Add("C:\\a.txt", &record, &stored), result::Ok);
  ASSERT_NE(record, nullptr);
  // Add returns pointers into the blocks themselves: slot 0 of record block 0, and the start of
  // name block 0's text.
  EXPECT_EQ(record, &table.RecordBlock(0).records[0]);
  EXPECT_EQ(record->documentId, 0u);
  EXPECT_EQ(record->wordCount, 0u);
  EXPECT_EQ(record->nameOffset, 0u);
  EXPECT_STREQ(record->excerpt, "");
  EXPECT_STREQ(stored, "C:\\a.txt");
  EXPECT_EQ(stored, table.NameBlock(0).text);

  ASSERT_EQ(table.Add("D:\\b.html", &record, &stored), result::Ok);
  EXPECT_EQ(record->documentId, 1u);
  // "C:\a.txt" is 8 characters plus its NUL, so the second path starts at 9.
  EXPECT_EQ(record->nameOffset, 9u);
  EXPECT_EQ(table.count(), 2u);
  const char* path = nullptr;
  EXPECT_EQ(table.Lookup(1, &path), record);
  EXPECT_EQ(path, stored);
  EXPECT_EQ(table.Lookup(0, nullptr), &table.RecordBlock(0).records[0]);
}

TEST(FileTableTest, LookupBeyondTheCountGivesNothing) {
  FileTable table;
  AddDocuments(table, 3);
  const char* path = "stale";
  // A miss still writes null to the path out-parameter, replacing "stale".
  EXPECT_EQ(table.Lookup(3, &path), nullptr);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(table.Lookup(0xFFFFFFFFu, nullptr), nullptr);
}

TEST(FileTableTest, TheFiveHundredFirstDocumentStartsASecondRecordBlock) {
  FileTable table;
  AddDocuments(table, 500);
  EXPECT_EQ(table.RecordBlockCount(), 1u);
  FileMapRecord* record = nullptr;
  // Block 0 holds ids 0 to 499, so document 500 makes this Add allocate record block 1 and take
  // its slot 0.
  ASSERT_EQ(table.Add("C:\\x", &record, nullptr), result::Ok);
  ASSERT_EQ(table.RecordBlockCount(), 2u);
  EXPECT_EQ(record, &table.RecordBlock(1).records[0]);
  EXPECT_EQ(record->documentId, 500u);
  EXPECT_EQ(table.RecordBlock(0).used, 500u);
  EXPECT_EQ(table.RecordBlock(1).used, 1u);
  EXPECT_EQ(LookupPath(table, 499), PathOf(499));
}

TEST(FileTableTest, PathsGoToTheFirstNameBlockWithRoom) {
  // A path of n bytes fits a block whose used is at most 24,999 - n.
  const struct {
    std::size_t first;
    std::size_t second;
    std::uint32_t secondOffset;
  } cases[] = {{24999, 1, 25000}, {24997, 1, 24998}, {24998, 1, 25000}};
  for (const auto& c : cases) {
    FileTable table;
    ASSERT_EQ(table.Add(std::string(c.first, 'a').c_str(), nullptr, nullptr), result::Ok);
    FileMapRecord* record = nullptr;
    ASSERT_EQ(table.Add(std::string(c.second, 'b').c_str(), &record, nullptr), result::Ok);
    EXPECT_EQ(record->nameOffset, c.secondOffset) << c.first;
  }
  // A shorter path added later lands in the earlier block that still has room.
  FileTable table;
  ASSERT_EQ(table.Add(std::string(24989, 'a').c_str(), nullptr, nullptr), result::Ok);
  FileMapRecord* longer = nullptr;
  // Block 0's used is now 24,990, and 101 bytes do not fit, so this path opens name block 1 at
  // 25,000.
  ASSERT_EQ(table.Add(std::string(100, 'b').c_str(), &longer, nullptr), result::Ok);
  FileMapRecord* shorter = nullptr;
  // "C:\x" needs 5 bytes and 24,990 + 5 is at most 25,000, so it goes back into block 0 and does
  // not follow the longer path.
  ASSERT_EQ(table.Add("C:\\x", &shorter, nullptr), result::Ok);
  EXPECT_EQ(longer->nameOffset, 25000u);
  EXPECT_EQ(shorter->nameOffset, 24990u);
}

TEST(FileTableTest, RefusesPathsTooLongForANameBlock) {
  FileTable table;
  FileMapRecord stale{};
  FileMapRecord* record = &stale;
  const char* stored = "stale";
  // 25,001 bytes exceed a whole name block, so no block could ever take this path: Add refuses it
  // and sets both out-parameters to null.
  EXPECT_EQ(table.Add(std::string(25000, 'p').c_str(), &record, &stored), result::OutOfMemory);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(stored, nullptr);
  EXPECT_EQ(table.Add(nullptr, nullptr, nullptr), result::NotReady);
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.RecordBlockCount(), 0u);
  // Neither refusal left a block or a record behind.
  EXPECT_EQ(table.NameBlockCount(), 0u);
}

TEST(FileTableFileTest, SevenHundredFiftyDocumentsSurviveASaveAndLoad) {
  test::TestEnv env;
  env.UseCatalogFolder();
  {
    FileTable saved;
    AddDocuments(saved, 750);
    ASSERT_EQ(saved.Save(env.CatalogFolder()), result::Ok);
    // 750 records fill block 0 and 250 slots of block 1, and only whole blocks are written, so the
    // file is two blocks long.
    EXPECT_EQ(env.FileSize("catalog/FileMap.bin"), 2 * kRecordBytes);
  }
  FileTable loaded;
  loaded.Load(env.CatalogFolder());
  EXPECT_EQ(loaded.count(), 750u);
  // The last record block comes up empty after loading, and so does the last name block.
  ASSERT_EQ(loaded.RecordBlockCount(), 3u);
  EXPECT_EQ(loaded.RecordBlock(0).used, 500u);
  EXPECT_EQ(loaded.RecordBlock(1).used, 250u);
  EXPECT_EQ(loaded.RecordBlock(2).used, 0u);
  EXPECT_EQ(loaded.NameBlock(loaded.NameBlockCount() - 1).used, 0u);
  EXPECT_EQ(LookupPath(loaded, 0), PathOf(0));
  EXPECT_EQ(LookupPath(loaded, 749), PathOf(749));

  FileMapRecord* record = nullptr;
  const char* stored = nullptr;
  ASSERT_EQ(loaded.Add("C:\\new.txt", &record, &stored), result::Ok);
  EXPECT_EQ(record->documentId, 750u);
  // The new record goes into the first record block with room, slot 250 of block 1, and not into
  // the empty third block.
  EXPECT_EQ(record, &loaded.RecordBlock(1).records[250]);
  // The 750 paths use 14,890 bytes of block 0, and "C:\new.txt" adds 11, so it fits there and ends
  // at the new used mark.
  EXPECT_EQ(record->nameOffset, loaded.NameBlock(0).used - 11);  // first fit: block 0
  EXPECT_STREQ(stored, "C:\\new.txt");
}

TEST(FileTableFileTest, SavedBlocksMatchTheLayoutByteForByte) {
  test::TestEnv env;
  env.UseCatalogFolder();
  FileTable table;
  FileMapRecord* first = nullptr;
  ASSERT_EQ(table.Add("C:\\a.txt", &first, nullptr), result::Ok);
  ASSERT_EQ(table.Add("D:\\docs\\b.html", nullptr, nullptr), result::Ok);
  first->wordCount = 0x0A0B0C0D;
  std::strcpy(first->excerpt, "hello world");
  ASSERT_EQ(table.Save(env.CatalogFolder()), result::Ok);

  // A record block is a 4-byte used field followed by 216-byte records: id at 0, wordCount at 4, a
  // 204-byte excerpt at 8 and nameOffset at 212.
  std::string records = BlockBytes(kRecordBytes, 2);
  PutU32(records, 4 + 4, 0x0A0B0C0D);
  records.replace(4 + 8, 11, "hello world");
  PutU32(records, 4 + 212, 0);
  // Record 1 carries id 1, and nameOffset 9 points just past "C:\a.txt" and its NUL.
  PutU32(records, 4 + 216, 1);
  PutU32(records, 4 + 216 + 212, 9);
  // The two paths with their NULs take 9 + 15 = 24 bytes, which is the name block's used.
  std::string names = BlockBytes(kNameBytes, 24);
  PutText(names, 0, "C:\\a.txt\0D:\\docs\\b.html\0"sv);
  EXPECT_TRUE(env.ReadFile("catalog/FileMap.bin") == records);
  EXPECT_TRUE(env.ReadFile("catalog/FileNames.bin") == names);
}

TEST(FileTableFileTest, MissingFilesLoadEmptyAndAnEmptyTableSavesEmptyFiles) {
  test::TestEnv env;
  env.UseCatalogFolder();
  FileTable table;
  AddDocuments(table, 2);
  // When neither file exists, Load empties the table and drops the two documents added before.
  table.Load(env.CatalogFolder());
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.Lookup(0, nullptr), nullptr);
  ASSERT_EQ(table.Save(env.CatalogFolder()), result::Ok);
  EXPECT_TRUE(env.Exists("catalog/FileMap.bin"));
  // An empty table writes zero-length files, not a single empty block.
  EXPECT_EQ(env.FileSize("catalog/FileMap.bin"), 0u);
  EXPECT_TRUE(env.Exists("catalog/FileNames.bin"));
  EXPECT_EQ(env.FileSize("catalog/FileNames.bin"), 0u);
}

TEST(FileTableFileTest, SaveIntoAMissingFolderIsNotReadyEvenWhenEmpty) {
  test::TestEnv env;
  const std::string missing = env.Path("missing\\");
  FileTable table;
  // An empty table still gets NotReady for a missing folder, just like a table with documents.
  EXPECT_EQ(table.Save(missing), result::NotReady);
  AddDocuments(table, 1);
  EXPECT_EQ(table.Save(missing), result::NotReady);
}

// Damaged catalogs.
class DamagedFileTableTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.UseCatalogFolder(); }

  // A record block with `used`, holding records for ids first .. first+count-1
  // (each carrying its id), all naming offset `nameOffset`.
  static std::string Records(std::uint32_t used, std::uint32_t first, std::uint32_t count,
                             std::uint32_t nameOffset = 0) {
    std::string block = BlockBytes(kRecordBytes, used);
    for (std::uint32_t k = 0; k < count; ++k) {
      // Each record starts 4 + 216 × k bytes in; its id goes at 0 and its name offset at 212.
      PutU32(block, 4 + 216 * k, first + k);
      PutU32(block, 4 + 216 * k + 212, nameOffset);
    }
    return block;
  }

  static std::string Names(std::uint32_t used, std::string_view texts) {
    std::string block = BlockBytes(kNameBytes, used);
    PutText(block, 0, texts);
    return block;
  }

  void Write(const std::string& records, const std::string& names) {
    env_.WriteFile("catalog/FileMap.bin", records);
    env_.WriteFile("catalog/FileNames.bin", names);
  }

  test::TestEnv env_;
  FileTable table_;
};

TEST_F(DamagedFileTableTest, AShortUsedFieldBeforeTheLastBlockCannotHideRecords) {
  // Block 0 says 100 but holds 500 records; block 1 holds 250.
  Write(Records(100, 0, 500) + Records(250, 500, 250), Names(6, "a.txt\0"sv));
  // Only the last block's used is read as written. Every block before it counts as full, so ids
  // 100 to 499 stay reachable and count is 500 + 250.
  table_.Load(env_.CatalogFolder());
  EXPECT_EQ(table_.count(), 750u);
  EXPECT_EQ(table_.RecordBlock(0).used, 500u);
  EXPECT_EQ(LookupPath(table_, 300), "a.txt");
  FileMapRecord* record = nullptr;
  ASSERT_EQ(table_.Add("b.txt", &record, nullptr), result::Ok);
  EXPECT_EQ(record->documentId, 750u);
  EXPECT_EQ(table_.Lookup(300, nullptr)->documentId, 300u);
  EXPECT_EQ(table_.Lookup(100, nullptr)->documentId, 100u);
}

TEST_F(DamagedFileTableTest, UsedFieldsBeyondCapacityAreClamped) {
  // 3 real records, a used field of 9999; a name block claiming too much.
  Write(Records(9999, 0, 3), Names(0xFFFFFFFFu, "a.txt\0"sv));
  table_.Load(env_.CatalogFolder());
  // The used field of 9,999 is clamped to 500, so count is 500 even though only 3 slots hold
  // records.
  EXPECT_EQ(table_.count(), 500u);
  EXPECT_EQ(LookupPath(table_, 2), "a.txt");
  // Zeroed slots carry id 0, not their own: no record.
  EXPECT_EQ(table_.Lookup(3, nullptr), nullptr);
  EXPECT_EQ(table_.Lookup(499, nullptr), nullptr);
  // The used field of 0xFFFFFFFF is clamped to the block's capacity, so name block 0 counts as
  // full.
  EXPECT_EQ(table_.NameBlock(0).used, FileNamesBlock::kCapacity);
  FileMapRecord* record = nullptr;
  ASSERT_EQ(table_.Add("b.txt", &record, nullptr), result::Ok);
  EXPECT_EQ(record->documentId, 500u);
  // After clamping, both blocks are full, so the new document takes id 500 in a new record block
  // and its path starts name block 1 at 25,000.
  EXPECT_EQ(record->nameOffset, 25000u);
}

TEST_F(DamagedFileTableTest, AnExcerptWithoutItsNulIsCutToItsLongestLength) {
  std::string records = Records(1, 0, 1);
  // This fills the whole 204-byte excerpt field and leaves no NUL.
  records.replace(4 + 8, 204, std::string(204, 'x'));
  Write(records, Names(6, "a.txt\0"sv));
  table_.Load(env_.CatalogFolder());
  const FileMapRecord* record = table_.Lookup(0, nullptr);
  ASSERT_NE(record, nullptr);
  // Load keeps the first kExcerptLength bytes and ends them with a NUL.
  EXPECT_EQ(std::string(record->excerpt), std::string(kExcerptLength, 'x'));
}

TEST_F(DamagedFileTableTest, RecordsWithAnotherIdAreRefused) {
  std::string records = Records(3, 0, 3);
  PutU32(records, 4 + 216, 7);  // record 1 says id 7
  Write(records, Names(6, "a.txt\0"sv));
  table_.Load(env_.CatalogFolder());
  // A refused record still counts: count stays 3, the later ids still resolve, and only Lookup(1)
  // finds nothing.
  EXPECT_EQ(table_.count(), 3u);
  EXPECT_EQ(table_.Lookup(1, nullptr), nullptr);
  EXPECT_EQ(LookupPath(table_, 2), "a.txt");
}

TEST_F(DamagedFileTableTest, UnresolvedPathsStayUnresolvedAfterNewPathsAreAdded) {
  // Name offsets: 0 (good); 6, at the used mark ("b.txt" lies in the free
  // part); 25002, in a text whose NUL lies beyond its block's used; 90000,
  // beyond every block.
  std::string records = Records(4, 0, 4);
  PutU32(records, 4 + 216 * 1 + 212, 6);
  PutU32(records, 4 + 216 * 2 + 212, 25000 + 2);
  PutU32(records, 4 + 216 * 3 + 212, 90000);
  std::string names = Names(6, "a.txt\0b.txt\0"sv);
  std::string second = Names(4, "cdefgh\0"sv);  // NUL beyond used
  Write(records, names + second);
  table_.Load(env_.CatalogFolder());
  EXPECT_EQ(LookupPath(table_, 0), "a.txt");
  for (std::uint32_t id = 1; id < 4; ++id) EXPECT_EQ(LookupPath(table_, id), "<no path>") << id;

  FileMapRecord* record = nullptr;
  ASSERT_EQ(table_.Add("new.txt", &record, nullptr), result::Ok);
  // The new path lands at offset 6, exactly where record 1 points, yet record 1 still has no path:
  // a path is judged once, at Load, and its offset is not read again later.
  EXPECT_EQ(record->nameOffset, 6u);
  EXPECT_EQ(LookupPath(table_, 1), "<no path>");
  EXPECT_EQ(LookupPath(table_, 4), "new.txt");
}

TEST_F(DamagedFileTableTest, AShortFileLosesItsPartialBlock) {
  Write(Records(500, 0, 500) + Records(10, 500, 10).substr(0, 5000), Names(6, "a.txt\0"sv));
  table_.Load(env_.CatalogFolder());
  // Only whole blocks are read, so the 10 records in the truncated second block are lost and count
  // stops at 500.
  EXPECT_EQ(table_.count(), 500u);
  ASSERT_EQ(table_.RecordBlockCount(), 2u);
  EXPECT_EQ(table_.RecordBlock(1).used, 0u);
  EXPECT_EQ(table_.RecordBlock(1).records[0].documentId, 0u);  // no bytes of the lost block
  EXPECT_EQ(table_.Lookup(500, nullptr), nullptr);
}

TEST_F(DamagedFileTableTest, AnEmptiedNameBlockIsSavedToKeepLaterOffsets) {
  std::string records = Records(2, 0, 2, 0);
  // Record 1 points at the start of name block 1.
  PutU32(records, 4 + 216 + 212, 25000);
  // Name block 0 claims used 0, so "a.txt" lies in free space and record 0 gets no path.
  Write(records, Names(0, "a.txt\0"sv) + Names(6, "b.txt\0"sv));
  table_.Load(env_.CatalogFolder());
  EXPECT_EQ(LookupPath(table_, 0), "<no path>");
  EXPECT_EQ(LookupPath(table_, 1), "b.txt");
  // Save must write name block 0 even though it is empty. Otherwise block 1 would become the first
  // block, and offset 25,000 would no longer lead to "b.txt".
  ASSERT_EQ(table_.Save(env_.CatalogFolder()), result::Ok);
  FileTable reloaded;
  reloaded.Load(env_.CatalogFolder());
  EXPECT_EQ(LookupPath(reloaded, 1), "b.txt");
}

// Loaded for searching, the table reads the files in place and checks a
// record only when it is looked up; on each kind of damage above it must
// answer as a loaded one, record by record.
TEST_F(DamagedFileTableTest, LoadedForSearchingItAnswersAsLoaded) {
  std::string longExcerpt = Records(2, 0, 2);
  longExcerpt.replace(4 + 8, 204, std::string(204, 'x'));
  std::string otherId = Records(3, 0, 3);
  PutU32(otherId, 4 + 216, 7);
  std::string unresolved = Records(4, 0, 4);
  PutU32(unresolved, 4 + 216 * 1 + 212, 6);
  PutU32(unresolved, 4 + 216 * 2 + 212, 25000 + 2);
  PutU32(unresolved, 4 + 216 * 3 + 212, 90000);
  // The damages of the tests above, in order, then two empty files. In the emptied-name-block case
  // here, both records point at offset 25,000.
  const std::pair<std::string, std::string> damages[] = {
      {Records(100, 0, 500) + Records(250, 500, 250), Names(6, "a.txt\0"sv)},
      {Records(9999, 0, 3), Names(0xFFFFFFFFu, "a.txt\0"sv)},
      {longExcerpt, Names(6, "a.txt\0"sv)},
      {otherId, Names(6, "a.txt\0"sv)},
      {unresolved, Names(6, "a.txt\0b.txt\0"sv) + Names(4, "cdefgh\0"sv)},
      {Records(500, 0, 500) + Records(10, 500, 10).substr(0, 5000), Names(6, "a.txt\0"sv)},
      {Records(2, 0, 2, 25000), Names(0, "a.txt\0"sv) + Names(6, "b.txt\0"sv)},
      {"", ""},
  };
  const std::string folder = env_.UseCatalogFolder();
  for (std::size_t d = 0; d < std::size(damages); ++d) {
    Write(damages[d].first, damages[d].second);
    FileTable loaded;
    loaded.Load(env_.CatalogFolder());
    FileTable mapped;
    mapped.LoadForSearching(folder);
    // Reading in place copies nothing into record blocks.
    EXPECT_EQ(mapped.RecordBlockCount(), 0u) << "read in place, damage " << d;
    ASSERT_EQ(mapped.count(), loaded.count()) << "damage " << d;
    // Ids run one past count, so both tables must also agree that the first id beyond the end
    // finds nothing.
    for (std::uint32_t id = 0; id <= loaded.count(); ++id) {
      const char* expectedPath = nullptr;
      const char* foundPath = nullptr;
      const FileMapRecord* expected = loaded.Lookup(id, &expectedPath);
      const FileMapRecord* found = mapped.Lookup(id, &foundPath);
      ASSERT_EQ(found == nullptr, expected == nullptr) << "damage " << d << ", id " << id;
      ASSERT_EQ(foundPath == nullptr, expectedPath == nullptr) << "damage " << d << ", id " << id;
      if (foundPath != nullptr) {
        EXPECT_STREQ(foundPath, expectedPath);
      }
      if (found == nullptr) continue;
      EXPECT_EQ(found->wordCount, expected->wordCount);
      EXPECT_STREQ(found->excerpt, expected->excerpt) << "damage " << d << ", id " << id;
      // The in-place table checks a record only when it is looked up, but each look-up must still
      // return the same pointer.
      EXPECT_EQ(mapped.Lookup(id, nullptr), found) << "the same record at every look-up";
    }
    // A table loaded for searching refuses Add with NotReady.
    EXPECT_EQ(mapped.Add("c.txt", nullptr, nullptr), result::NotReady);
  }
}

}  // namespace
}  // namespace quorvan
