#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "common/CatalogHolder.h"
#include "common/OneWordDocument.h"
#include "common/TestEnv.h"
#include "core/EngineCore.h"

namespace quorvan {
namespace {

constexpr std::uint64_t kMB = 1048576;
const char* const kCatalogFiles[] = {"WordMap.bin",   "WordPos.bin", "DictRoot.bin",
                                     "DictWords.bin", "FileMap.bin", "FileNames.bin"};
const char* const kSavedFiles[] = {"DictRoot.bin", "DictWords.bin", "FileMap.bin", "FileNames.bin"};

class EngineCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.UseCatalogFolder();
    env_.SetSetting("WordMap", "init", "1");
    env_.SetSetting("WordPos", "init", "1");
  }

  std::map<std::string, std::string> CatalogContents() const {
    std::map<std::string, std::string> contents;
    for (const char* name : kCatalogFiles) {
      const std::string file = std::string("catalog/") + name;
      if (env_.Exists(file)) contents[name] = env_.ReadFile(file);
    }
    return contents;
  }

  // Builds and saves a catalog of one document holding the word "apple" once.
  void BuildCatalog() {
    EngineCore core;
    ASSERT_EQ(core.Init(false), result::Ok);
    test::AddOneWordDocument(core, "Q:\\a.txt", "apple", 1);
    ASSERT_EQ(core.Save(), result::Ok);
  }

  test::TestEnv env_;
};

TEST_F(EngineCoreTest, SaveIsRefusedUnlessInitialisedForBuilding) {
  EngineCore core;
  EXPECT_FALSE(core.initialised());
  EXPECT_EQ(core.Save(), result::NotInitialised);
  EXPECT_TRUE(CatalogContents().empty());

  // No word index yet: searching creates the pair afresh, but saves nothing.
  ASSERT_EQ(core.Init(true), result::Ok);
  EXPECT_TRUE(core.initialised());
  EXPECT_TRUE(core.openedForSearching());
  EXPECT_EQ(core.Save(), result::NotInitialised);
  for (const char* name : kSavedFiles) EXPECT_FALSE(env_.Exists(std::string("catalog/") + name));
}

TEST_F(EngineCoreTest, SaveWithNothingIndexedWritesEmptyStoresAndAnEmptyWordIndex) {
  {
    EngineCore core;
    ASSERT_EQ(core.Init(false), result::Ok);
    EXPECT_FALSE(core.openedForSearching());
    EXPECT_EQ(core.Save(), result::Ok);
  }
  const auto contents = CatalogContents();
  ASSERT_EQ(contents.size(), 6u);
  for (const char* name : kSavedFiles) EXPECT_EQ(contents.at(name), "") << name;
  EXPECT_EQ(contents.at("WordMap.bin"), std::string(kMB, '\0'));
  EXPECT_EQ(contents.at("WordPos.bin"), std::string(kMB, '\0'));
}

// A saved catalog opens for searching in any number of engines, none of which
// may save it or change it, while no engine may build it meanwhile.
TEST_F(EngineCoreTest, SavedCatalogIsSearchedByManyAndLeftUnchanged) {
  BuildCatalog();
  const auto saved = CatalogContents();
  ASSERT_EQ(saved.size(), 6u);
  {
    EngineCore first;
    EngineCore second;
    ASSERT_EQ(first.Init(true), result::Ok);
    ASSERT_EQ(second.Init(true), result::Ok);
    EXPECT_TRUE(second.wordIndex()->isReadOnly());
    DictEntry* entry = second.dictionary()->FindOrInsert("APPLE", HashWord("APPLE"), false);
    ASSERT_NE(entry, nullptr);
    const WordMapRecord* record = second.wordIndex()->GetRecord(entry->chainHead);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->documentId, 0u);
    EXPECT_EQ(record->previousRecord, kNoRecord);
    EXPECT_NE(second.fileTable()->Lookup(0, nullptr), nullptr);
    EXPECT_EQ(first.Save(), result::NotInitialised);

    EngineCore builder;
    EXPECT_EQ(builder.Init(false), result::CatalogUnavailable);
    EXPECT_FALSE(builder.initialised());
    EXPECT_EQ(builder.Save(), result::NotInitialised);
  }
  EXPECT_EQ(CatalogContents(), saved);
}

TEST_F(EngineCoreTest, BuildingEngineExcludesEveryOther) {
  EngineCore builder;
  ASSERT_EQ(builder.Init(false), result::Ok);
  EngineCore other;
  EXPECT_EQ(other.Init(true), result::CatalogUnavailable);
  EXPECT_EQ(other.Init(false), result::CatalogUnavailable);
  EXPECT_FALSE(other.initialised());
  EXPECT_EQ(other.Save(), result::NotInitialised);
}

// The second Init lets go of the first one's files before opening them again,
// and starts from new, empty stores.
TEST_F(EngineCoreTest, InitTwiceInARow) {
  BuildCatalog();
  EngineCore core;
  ASSERT_EQ(core.Init(true), result::Ok);
  EXPECT_NE(core.dictionary()->FindOrInsert("apple", HashWord("apple"), false), nullptr);
  ASSERT_EQ(core.Init(true), result::Ok);
  EXPECT_NE(core.dictionary()->FindOrInsert("apple", HashWord("apple"), false), nullptr);
  ASSERT_EQ(core.Init(false), result::Ok);
  EXPECT_EQ(core.dictionary()->FindOrInsert("apple", HashWord("apple"), false), nullptr);
  EXPECT_EQ(core.fileTable()->count(), 0u);
  EXPECT_EQ(core.wordIndex()->recordCount(), 0u);
  ASSERT_EQ(core.Init(false), result::Ok);
  EXPECT_FALSE(core.wordIndex()->isReadOnly());
  ASSERT_EQ(core.Init(true), result::Ok);
  EXPECT_TRUE(core.wordIndex()->isReadOnly());
  // Both builds were given up without a save: the saved catalog is still there.
  EXPECT_EQ(core.wordIndex()->recordCount(), 1u);
  EXPECT_NE(core.dictionary()->FindOrInsert("apple", HashWord("apple"), false), nullptr);
}

// An Init that cannot open the word index leaves the engine uninitialised:
// its earlier stores are gone, so it must not save empty ones over a catalog.
TEST_F(EngineCoreTest, FailedInitLeavesTheEngineUninitialised) {
  env_.MakeFolder("other");
  EngineCore core;
  ASSERT_EQ(core.Init(false), result::Ok);
  ASSERT_EQ(core.Save(), result::Ok);

  env_.SetSetting("index", "Catalog", env_.Path("other/").c_str());
  EngineCore holder;
  ASSERT_EQ(holder.Init(true), result::Ok);
  EXPECT_EQ(core.Init(false), result::CatalogUnavailable);
  EXPECT_FALSE(core.initialised());
  EXPECT_EQ(core.Save(), result::NotInitialised);
  EXPECT_FALSE(env_.Exists("other/DictRoot.bin"));

  env_.SetSetting("index", "Catalog", env_.Path("missing/").c_str());
  EXPECT_EQ(core.Init(true), result::CatalogUnavailable);
  EXPECT_FALSE(core.initialised());
}

// The catalog holder as a second process on the test's settings.
class Holder : public test::CatalogHolder {
 public:
  Holder(test::TestEnv& env, bool load, const char* tag)
      : CatalogHolder(env, QUORVAN_CATALOG_HOLDER, load, tag) {}
};

TEST_F(EngineCoreTest, SharingRuleAcrossProcesses) {
  BuildCatalog();
  struct Case {
    bool firstLoads;   // the first holder searches (true) or builds (false)
    bool secondLoads;  // the same for the second holder
    Result second;
  };
  const Case cases[] = {
      {true, true, result::Ok},
      {true, false, result::CatalogUnavailable},
      {false, true, result::CatalogUnavailable},
      {false, false, result::CatalogUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firstLoads ? "search" : "build") + " then " +
                 (c.secondLoads ? "search" : "build"));
    // Another process holds the catalog; this one tries.
    {
      Holder other(env_, c.firstLoads, "holder");
      ASSERT_EQ(other.InitResult(), result::Ok);
      EngineCore core;
      EXPECT_EQ(core.Init(c.secondLoads), c.second);
      EXPECT_EQ(other.Release(), 0);
    }
    // This process holds the catalog; another one tries.
    {
      EngineCore core;
      ASSERT_EQ(core.Init(c.firstLoads), result::Ok);
      Holder other(env_, c.secondLoads, "holder");
      EXPECT_EQ(other.InitResult(), c.second);
      EXPECT_EQ(other.Release(), 0);
    }
  }
}

}  // namespace
}  // namespace quorvan
