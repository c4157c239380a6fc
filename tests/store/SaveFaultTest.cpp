// Catalog::Save and WordIndex::Flush meeting refused writes, a full disk and
// failing maps, through the test file system (common/FaultyFiles.h).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/FaultyFiles.h"
#include "common/TestEnv.h"
#include "store/Catalog.h"

namespace quorvan {
namespace {

constexpr std::uint64_t kMB = 1048576;

std::uint32_t CountOf(const std::string& bytes) {
  std::uint32_t value = 0;
  if (bytes.size() >= 4) std::memcpy(&value, bytes.data(), 4);
  return value;
}

class SaveFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.UseCatalogFolder();
    env_.SetSetting("WordMap", "init", "1");
    env_.SetSetting("WordPos", "init", "1");
  }

  // A catalog opened for building with one document holding "alpha" twice.
  void Fill(Catalog& catalog) {
    ASSERT_EQ(catalog.Init(false), result::Ok);
    FileMapRecord* record = nullptr;
    ASSERT_EQ(catalog.fileTable()->Add("C:\\docs\\a.txt", &record, nullptr), result::Ok);
    DictEntry* entry = catalog.dictionary()->FindOrInsert("alpha", HashWord("alpha"), true);
    ASSERT_NE(entry, nullptr);
    std::uint32_t* slots = nullptr;
    ASSERT_NE(catalog.wordIndex()->AddOccurrences(0, entry->chainHead, 2, &slots), nullptr);
    slots[0] = 0;
    slots[1] = 5;
    entry->occurrenceCount = 2;
  }

  std::string Read(const char* name) const { return env_.ReadFile(std::string("catalog/") + name); }

  test::TestEnv env_;
};

// Save appends DictRoot.bin, DictWords.bin, FileMap.bin and FileNames.bin one
// block each, in this order, then flushes the word index.
TEST_F(SaveFaultTest, RefusedWritesAndAFullDiskAreReportedAndEveryOtherFileIsWritten) {
  struct Case {
    const char* what;
    std::function<void(test::FaultyFiles&)> arm;
    const char* damaged;       // the file the fault cuts short
    std::uint64_t damagedSize;  // what it holds afterwards
  };
  const Case cases[] = {
      {"dictionary entries refused", [](test::FaultyFiles& f) { f.FailAppend(1); }, "DictRoot.bin", 0},
      {"file names refused", [](test::FaultyFiles& f) { f.FailAppend(4); }, "FileNames.bin", 0},
      {"disk full inside the word texts",
       [](test::FaultyFiles& f) { f.LimitRoom(sizeof(DictRootBlock) + 1000); }, "DictWords.bin",
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FaultyFiles files;  // before the catalog makes its files
    Catalog catalog;
    Fill(catalog);
    c.arm(files);
    EXPECT_EQ(catalog.Save(), result::WriteFailed);
    EXPECT_EQ(files.appends(), 4);  // every block was attempted
    EXPECT_EQ(env_.FileSize(std::string("catalog/") + c.damaged), c.damagedSize);
    // The word index was flushed all the same: its counts are on disk.
    EXPECT_EQ(CountOf(Read("WordMap.bin")), 1u);
    EXPECT_EQ(CountOf(Read("WordPos.bin")), 2u);
  }
}

TEST_F(SaveFaultTest, FlushWhoseViewDoesNotMapAgainHasWrittenEverythingAndClosesThePair) {
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    test::FaultyFiles files;  // before the catalog makes its files
    Catalog catalog;
    Fill(catalog);
    files.FailMap(nth);
    // The data reached the files before the view was to be mapped again.
    EXPECT_EQ(catalog.Save(), result::Ok);
    EXPECT_EQ(catalog.wordIndex()->wordMapSize(), 0u);
    EXPECT_EQ(catalog.wordIndex()->wordPosSize(), 0u);
    std::uint32_t head = kNoRecord;
    std::uint32_t* slots = nullptr;
    EXPECT_EQ(catalog.wordIndex()->AddOccurrences(1, head, 1, &slots), nullptr);
    const std::string map = Read("WordMap.bin");
    EXPECT_EQ(map.size(), kMB);
    EXPECT_EQ(CountOf(map), 1u);
    const std::string pos = Read("WordPos.bin");
    EXPECT_EQ(CountOf(pos), 2u);
    EXPECT_EQ(pos.substr(4, 8), std::string("\0\0\0\0\5\0\0\0", 8));
  }
}

TEST_F(SaveFaultTest, WordIndexThatCannotGrowOnAFullDiskClosesWithWhatItStored) {
  test::FaultyFiles files;
  Catalog catalog;
  Fill(catalog);
  files.LimitRoom(0);
  WordIndex& index = *catalog.wordIndex();
  std::uint32_t head = kNoRecord;
  std::uint32_t* slots = nullptr;
  // 1 MB of positions holds 262143 slots: four full records fit beside the
  // first two slots, a fifth needs the file to grow.
  for (int i = 0; i < 4; ++i) ASSERT_NE(index.AddOccurrences(1, head, 65535, &slots), nullptr);
  EXPECT_EQ(index.AddOccurrences(1, head, 65535, &slots), nullptr);
  EXPECT_EQ(index.wordPosSize(), 0u);  // closed
  EXPECT_EQ(index.AddOccurrences(1, head, 1, &slots), nullptr);
  EXPECT_EQ(CountOf(Read("WordMap.bin")), 5u);
  EXPECT_EQ(CountOf(Read("WordPos.bin")), 2u + 4 * 65535);
}

TEST_F(SaveFaultTest, OpeningForBuildingFailsWhenTheFilesCannotBeMapped) {
  test::FaultyFiles files;
  files.LimitRoom(kMB);  // room for one of the two 1 MB files
  Catalog catalog;
  EXPECT_EQ(catalog.Init(false), result::CatalogUnavailable);
  EXPECT_FALSE(catalog.initialised());
  EXPECT_EQ(catalog.Save(), result::NotInitialised);
}

}  // namespace
}  // namespace quorvan
