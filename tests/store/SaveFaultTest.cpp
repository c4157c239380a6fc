// Catalog::Save and WordIndex::Flush meeting refused writes, a full disk and
// failing maps, through the test file system (common/FaultyFiles.h): the
// failure is reported, and the catalog on disk is the one saved before.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "common/FaultyFiles.h"
#include "common/TestEnv.h"
#include "store/Catalog.h"

namespace quorvan {
namespace {

const char* const kCatalogFiles[] = {"WordMap.bin",   "WordPos.bin", "DictRoot.bin",
                                     "DictWords.bin", "FileMap.bin", "FileNames.bin"};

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

  // Starts a build of one document holding `word` `count` times.
  void Fill(Catalog& catalog, const char* word, std::uint32_t count) {
    ASSERT_EQ(catalog.Init(false), result::Ok);
    FileMapRecord* record = nullptr;
    ASSERT_EQ(catalog.fileTable()->Add("C:\\docs\\a.txt", &record, nullptr), result::Ok);
    DictEntry* entry = catalog.dictionary()->FindOrInsert(word, HashWord(word), true);
    ASSERT_NE(entry, nullptr);
    std::uint32_t* slots = nullptr;
    ASSERT_NE(catalog.wordIndex()->AddOccurrences(0, entry->chainHead, count, &slots), nullptr);
    for (std::uint32_t i = 0; i < count; ++i) slots[i] = i;
    entry->occurrenceCount = count;
  }

  // The files of the catalog folder, staging files included.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> contents;
    for (const char* name : kCatalogFiles) {
      for (const std::string& file : {std::string(name), std::string(name) + kStagingSuffix}) {
        if (env_.Exists("catalog/" + file)) contents[file] = env_.ReadFile("catalog/" + file);
      }
    }
    return contents;
  }

  // Saves the catalog every case starts from: "alpha" twice. (Files are read
  // once no catalog object holds them: Windows lets nobody read a held file.)
  std::map<std::string, std::string> SaveFirstCatalog() {
    {
      Catalog first;
      Fill(first, "alpha", 2);
      EXPECT_EQ(first.Save(), result::Ok);
    }
    return Folder();
  }

  test::TestEnv env_;
};

// Save appends DictRoot.bin, DictWords.bin, FileMap.bin and FileNames.bin one
// block each, in this order, then flushes the word index.
TEST_F(SaveFaultTest, AFailedSaveReportsItAndLeavesTheCatalogAsItWas) {
  const auto before = SaveFirstCatalog();
  ASSERT_EQ(before.size(), 6u);
  ASSERT_EQ(CountOf(before.at("WordPos.bin")), 2u);
  struct Case {
    const char* what;
    std::function<void(test::FaultyFiles&, WordIndex&)> fault;
  };
  const Case cases[] = {
      {"dictionary entries refused", [](test::FaultyFiles& f, WordIndex&) { f.FailAppend(1); }},
      {"file names refused", [](test::FaultyFiles& f, WordIndex&) { f.FailAppend(4); }},
      {"disk full inside the word texts",
       [](test::FaultyFiles& f, WordIndex&) { f.LimitRoom(sizeof(DictRootBlock) + 1000); }},
      {"disk full when the word index must grow",
       [](test::FaultyFiles& f, WordIndex& index) {
         f.LimitRoom(0);
         // 1 MB of positions holds 262143 slots: the fifth record of 65535
         // needs the file to grow, and cannot; the pair closes.
         std::uint32_t head = kNoRecord;
         std::uint32_t* slots = nullptr;
         for (int i = 0; i < 4; ++i) index.AddOccurrences(0, head, 65535, &slots);
         EXPECT_EQ(index.AddOccurrences(0, head, 65535, &slots), nullptr);
         EXPECT_EQ(index.wordPosSize(), 0u);
         f.LimitRoom(UINT64_MAX);  // the block files have room
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      test::FaultyFiles files;  // before the catalog makes its files
      Catalog catalog;
      Fill(catalog, "beta", 3);
      c.fault(files, *catalog.wordIndex());
      EXPECT_EQ(catalog.Save(), result::WriteFailed);
      EXPECT_EQ(files.appends(), 4);  // every block was attempted
    }
    EXPECT_EQ(Folder(), before);  // and the staging files are gone
  }
}

TEST_F(SaveFaultTest, FlushWhoseViewDoesNotMapAgainHasWrittenEverythingAndTheNewCatalogIsSaved) {
  SaveFirstCatalog();
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    {
      test::FaultyFiles files;
      Catalog catalog;
      Fill(catalog, "beta", 3);
      files.FailMap(nth);
      // The data reached the files before the view was to be mapped again.
      EXPECT_EQ(catalog.Save(), result::Ok);
      EXPECT_EQ(catalog.wordIndex()->wordPosSize(), 0u);
    }
    const auto saved = Folder();
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(CountOf(saved.at("WordMap.bin")), 1u);
    const std::string& pos = saved.at("WordPos.bin");
    EXPECT_EQ(CountOf(pos), 3u);
    EXPECT_EQ(pos.substr(4, 12), std::string("\0\0\0\0\1\0\0\0\2\0\0\0", 12));
  }
}

TEST_F(SaveFaultTest, ABuildThatCannotStartOrIsGivenUpLeavesTheCatalogAsItWas) {
  const auto before = SaveFirstCatalog();
  {
    test::FaultyFiles files;
    files.FailMap(2);  // the staging WordPos.bin
    Catalog catalog;
    EXPECT_EQ(catalog.Init(false), result::CatalogUnavailable);
    EXPECT_FALSE(catalog.initialised());
    EXPECT_EQ(catalog.Save(), result::NotInitialised);
  }
  EXPECT_EQ(Folder(), before);
  {
    Catalog abandoned;
    Fill(abandoned, "beta", 3);
  }
  EXPECT_EQ(Folder(), before);
  // A build that died left its staging files; the next build starts afresh.
  env_.WriteFile("catalog/DictRoot.bin.new", "left by a build that died");
  {
    Catalog next;
    Fill(next, "gamma", 1);
    ASSERT_EQ(next.Save(), result::Ok);
  }
  const auto saved = Folder();
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(CountOf(saved.at("WordPos.bin")), 1u);
  EXPECT_NE(saved.at("DictWords.bin").find("gamma"), std::string::npos);
}

}  // namespace
}  // namespace quorvan
